// Captures what the program plays: SDL's disk audio driver writes the mixed output to a file
// (silence included, continuously once open), and these helpers read back parts of it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vocarel::test {

class DiskAudio {
 public:
  // Must run before the mixer is first opened in this process.
  explicit DiskAudio(const std::string& name)
      // The process id keeps two runs of the suite on one machine off each other's file.
      : _path(std::filesystem::temp_directory_path() /
              ("vocarel_" + name + "_" + std::to_string(::getpid()) + "_audio.raw")) {
    std::filesystem::remove(_path);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", _path.c_str(), 1);
  }

  // Where the recording stands now, in bytes.
  std::uintmax_t mark() const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(_path, ec);
    return ec ? 0 : size;
  }

  // The 16-bit samples written since a mark (the mixer's default format).
  std::vector<std::int16_t> since(std::uintmax_t mark) const {
    std::ifstream in(_path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(mark));
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                             (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    return samples;
  }

 private:
  std::filesystem::path _path;
};

inline constexpr int OUTPUT_RATE = 44100;  // SDL2_mixer's default output
inline constexpr int OUTPUT_CHANNELS = 2;

// Frames in which any channel is not exactly zero.
inline std::size_t non_silent_frames(const std::vector<std::int16_t>& samples) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + OUTPUT_CHANNELS <= samples.size(); i += OUTPUT_CHANNELS) {
    bool sound = false;
    for (int c = 0; c < OUTPUT_CHANNELS; ++c) sound |= samples[i + c] != 0;
    count += sound;
  }
  return count;
}

inline double seconds(std::size_t frames) { return static_cast<double>(frames) / OUTPUT_RATE; }

}  // namespace vocarel::test
