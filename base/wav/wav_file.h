// Reading, amplifying and writing integer-PCM WAV files: the digital gain of local voices.
// Parsing never trusts the file: every chunk is bounds-checked and bad input is reported, not crashed on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vocarel {

struct WavAudio {
  int channels = 0;
  int sample_width_bytes = 0;  // 1 (unsigned) or 2, 3, 4 (signed, little-endian)
  int frame_rate = 0;
  // The "fmt " chunk body as found, written back unchanged so the rewritten file keeps every parameter.
  std::vector<std::uint8_t> format_chunk;
  std::vector<std::uint8_t> frames;  // interleaved samples, whole frames only

  std::size_t frame_count() const;
};

// A plain PCM description (format tag 1) for audio made by this program.
WavAudio make_pcm_wav(int channels, int sample_width_bytes, int frame_rate, std::vector<std::uint8_t> frames);

// Absent on anything that is not integer PCM of 1 to 4 bytes per sample; the reason goes to *error.
std::optional<WavAudio> parse_wav(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
std::vector<std::uint8_t> serialize_wav(const WavAudio& audio);

// Multiplies every sample by gain and clips it to the range of its width; 1-byte samples are
// unsigned and scaled around their midpoint 128.
void scale_samples(WavAudio& audio, double gain);

// The largest sample's distance from silence as a fraction of full scale (2^(8w-1), 128
// for unsigned bytes): 0 for silence or no samples, 1.0 for the most negative sample.
double peak_fraction(const WavAudio& audio);

// File forms of the above; both throw std::runtime_error with a message fit for the failure line.
WavAudio read_wav_file(const std::filesystem::path& path);
void write_wav_file(const std::filesystem::path& path, const WavAudio& audio);

}  // namespace vocarel
