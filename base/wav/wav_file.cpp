/*
 * Takes a WAV file apart into its format chunk and raw sample bytes, changes or measures the
 * samples, and puts a file together again; other chunks are not carried over. parse_layout makes
 * the format checks and yields offsets; parse_wav then copies the frames, while read_wav_file
 * reuses its own buffer. Both writing paths share header_of, so a file has the same bytes whether
 * it is serialized in memory or written to disk. The sample functions rely on width and channel
 * count agreeing with the frames, which parsing ensures and a hand-built WavAudio must see to
 * itself.
 */
#include "base/wav/wav_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "base/files/private_file.h"

namespace vocarel {
namespace {

constexpr std::uint16_t FORMAT_PCM = 1;
// With this tag the real format sits in the subtype GUID further into the chunk; parse_layout
// reads it from there.
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
// Tail shared by the KSDATAFORMAT_SUBTYPE_* GUIDs; the first two bytes carry the format tag.
constexpr std::uint8_t SUBTYPE_GUID_TAIL[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::uint16_t read_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t read_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::string format_name(std::uint16_t tag) {
  switch (tag) {
    case 2:
      return "MS ADPCM";
    case 3:
      return "IEEE float";
    case 6:
      return "A-law";
    case 7:
      return "mu-law";
    case 0x11:
      return "IMA ADPCM";
    case 0x55:
      return "MPEG Layer III";
    default:
      return "format tag " + std::to_string(tag);
  }
}

// Round half away from zero after clipping, so the conversion back to an integer is always defined.
inline double clip_round(double value, double lo, double hi) {
  value = value < lo ? lo : (value > hi ? hi : value);
  // The callers' cast cuts off the fraction, so adding a half rounds: 2.5 becomes 3 and -2.5
  // becomes -3. At the 16-bit limit 32767.5 is cut back to 32767, still in range.
  return value + (value >= 0 ? 0.5 : -0.5);
}

// Scales little-endian signed samples of W bytes in place; the switch in scale_samples uses this
// general form for 3 and 4 bytes. 64-bit integers hold the 4-byte limits and the shift by 32
// without overflow.
template <int W>
void scale_signed(std::uint8_t* p, std::size_t count, double gain) {
  constexpr double lo = -static_cast<double>(std::int64_t{1} << (8 * W - 1));
  constexpr auto hi = static_cast<double>((std::int64_t{1} << (8 * W - 1)) - 1);
  for (std::size_t i = 0; i < count; ++i, p += W) {
    std::uint32_t raw = 0;
    for (int b = 0; b < W; ++b) raw |= static_cast<std::uint32_t>(p[b]) << (8 * b);
    // Sign-extend from the width's top bit.
    auto value = static_cast<std::int64_t>(raw);
    // Three bytes FF FF FF read as 16777215; taking off 16777216 gives -1.
    if (raw & (std::uint32_t{1} << (8 * W - 1))) value -= std::int64_t{1} << (8 * W);
    // Going through a signed integer first matters: converting a negative double straight to
    // unsigned is undefined, while the signed to unsigned step wraps and keeps the low bytes in
    // two's complement.
    const auto out = static_cast<std::uint32_t>(
        static_cast<std::int64_t>(clip_round(static_cast<double>(value) * gain, lo, hi)));
    for (int b = 0; b < W; ++b) p[b] = static_cast<std::uint8_t>(out >> (8 * b));
  }
}

// The width every synthesizer here produces, kept in a form the compiler can vectorise.
template <>
void scale_signed<2>(std::uint8_t* p, std::size_t count, double gain) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto value = static_cast<std::int16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    const auto out =
        static_cast<std::uint16_t>(static_cast<std::int32_t>(clip_round(value * gain, -32768.0, 32767.0)));
    p[2 * i] = static_cast<std::uint8_t>(out);
    p[2 * i + 1] = static_cast<std::uint8_t>(out >> 8);
  }
}

void scale_unsigned8(std::uint8_t* p, std::size_t count, double gain) {
  for (std::size_t i = 0; i < count; ++i) {
    // Byte 100 at gain 2 is -28 from the midpoint, becomes -56 and is stored as 72; byte 255 would
    // reach 254, is clipped to 127 and stays 255.
    const double centred = static_cast<double>(p[i]) - 128.0;
    p[i] = static_cast<std::uint8_t>(static_cast<int>(clip_round(centred * gain, -128.0, 127.0)) + 128);
  }
}

}  // namespace

std::size_t WavAudio::frame_count() const {
  const std::size_t frame_bytes =
      static_cast<std::size_t>(channels) * static_cast<std::size_t>(sample_width_bytes);
  // A default WavAudio has zero channels and width, so this guards the division; leftover bytes of
  // a partial frame are not counted.
  return frame_bytes == 0 ? 0 : frames.size() / frame_bytes;
}

WavAudio make_pcm_wav(int channels, int sample_width_bytes, int frame_rate,
                      std::vector<std::uint8_t> frames) {
  WavAudio audio;
  audio.channels = channels;
  audio.sample_width_bytes = sample_width_bytes;
  audio.frame_rate = frame_rate;
  // One channel of 2-byte samples at 24000 Hz gives a block of 2 bytes and a byte rate of 48000.
  // The caller has to pass values that match the frames, and whole blocks.
  const int block_align = channels * sample_width_bytes;
  put_u16(audio.format_chunk, FORMAT_PCM);
  put_u16(audio.format_chunk, static_cast<std::uint16_t>(channels));
  put_u32(audio.format_chunk, static_cast<std::uint32_t>(frame_rate));
  put_u32(audio.format_chunk, static_cast<std::uint32_t>(frame_rate * block_align));
  put_u16(audio.format_chunk, static_cast<std::uint16_t>(block_align));
  put_u16(audio.format_chunk, static_cast<std::uint16_t>(8 * sample_width_bytes));
  audio.frames = std::move(frames);
  return audio;
}

namespace {

// Everything but the frames, plus where the whole frames lie in the bytes.
struct WavLayout {
  WavAudio audio;  // frames left empty
  std::size_t data_offset = 0;
  std::size_t data_size = 0;
};

std::optional<WavLayout> parse_layout(std::span<const std::uint8_t> bytes, std::string* error) {
  const auto fail = [error](std::string message) -> std::optional<WavLayout> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  // Twelve bytes hold the RIFF tag, a size and the WAVE tag; the size in between is not looked at,
  // so a wrong one does not refuse the file.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return fail("not a WAV file (no RIFF/WAVE header)");

  std::optional<std::span<const std::uint8_t>> fmt;
  std::optional<std::span<const std::uint8_t>> data;
  std::size_t pos = 12;
  // Walk the chunks; a size that runs past the end is cut to what is there, because streaming
  // writers leave placeholder sizes in the data chunk.
  while (pos + 8 <= bytes.size() && !(fmt && data)) {
    const std::uint8_t* head = bytes.data() + pos;
    const std::size_t declared = read_u32(head + 4);
    const std::size_t available = bytes.size() - pos - 8;
    const std::size_t size = std::min(declared, available);
    const auto body = bytes.subspan(pos + 8, size);
    if (std::memcmp(head, "fmt ", 4) == 0 && !fmt) fmt = body;
    if (std::memcmp(head, "data", 4) == 0 && !data) data = body;
    if (declared > available) break;
    // A 5-byte chunk moves pos by 8 + 5 + 1 = 14. When the last pad byte is missing, pos exceeds
    // the size by one, and the loop condition ends the walk.
    pos += 8 + size + (size & 1);  // chunks are padded to even sizes
  }
  if (!fmt) return fail("WAV file has no format chunk");
  if (fmt->size() < 16) return fail("WAV format chunk is too short");
  if (!data) return fail("WAV file has no data chunk");

  const std::uint8_t* f = fmt->data();
  std::uint16_t tag = read_u16(f);
  if (tag == FORMAT_EXTENSIBLE) {
    // The subtype GUID fills bytes 24 to 39: its first two bytes are the tag, the other 14 are
    // compared with the tail.
    if (fmt->size() < 40) return fail("WAV extensible format chunk is too short");
    if (std::memcmp(f + 26, SUBTYPE_GUID_TAIL, sizeof SUBTYPE_GUID_TAIL) != 0)
      return fail("unsupported WAV encoding (unknown extensible subtype)");
    tag = read_u16(f + 24);
  }
  if (tag != FORMAT_PCM)
    return fail("unsupported WAV encoding (" + format_name(tag) + "); only integer PCM can be amplified");

  const int channels = read_u16(f + 2);
  const auto frame_rate = read_u32(f + 4);
  const int block_align = read_u16(f + 12);
  const int bits = read_u16(f + 14);
  if (channels <= 0) return fail("WAV file declares no channels");
  if (frame_rate == 0 || frame_rate > 0x7FFFFFFF) return fail("WAV file declares an invalid frame rate");
  // Rounds up to the container size: 12 bits take 2 bytes, 20 bits take 3.
  const int width = (bits + 7) / 8;
  if (bits <= 0 || width > 4) return fail("unsupported WAV sample size of " + std::to_string(bits) + " bits");
  // Channels and width are at least 1 by now, so passing this test also means block_align is not
  // zero for the remainder taken below.
  if (block_align != channels * width) return fail("WAV block size does not match channels and sample size");

  WavLayout layout;
  layout.audio.channels = channels;
  layout.audio.sample_width_bytes = width;
  layout.audio.frame_rate = static_cast<int>(frame_rate);
  layout.audio.format_chunk.assign(fmt->begin(), fmt->end());
  layout.data_offset = static_cast<std::size_t>(data->data() - bytes.data());
  // Stereo 16-bit data of 10 bytes has blocks of 4, so 8 are kept and the broken last frame is
  // left out.
  layout.data_size = data->size() - data->size() % static_cast<std::size_t>(block_align);
  return layout;
}

// The header of a canonical file: RIFF, the format chunk as stored, the data chunk's head.
std::vector<std::uint8_t> header_of(const WavAudio& audio) {
  const std::size_t fmt_size = audio.format_chunk.size();
  const std::size_t data_size = audio.frames.size();
  std::vector<std::uint8_t> out;
  out.reserve(12 + 8 + fmt_size + 1 + 8);
  const auto tag = [&out](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
  };
  tag("RIFF");
  // The RIFF size counts what follows its own field, pad bytes included: a 16-byte format chunk
  // and 100 data bytes give 4 + 8 + 16 + 8 + 100 = 136, for a file of 144. The sizes of the single
  // chunks leave their pad byte out.
  put_u32(out,
          static_cast<std::uint32_t>(4 + 8 + fmt_size + (fmt_size & 1) + 8 + data_size + (data_size & 1)));
  tag("WAVE");
  tag("fmt ");
  put_u32(out, static_cast<std::uint32_t>(fmt_size));
  for (const auto b : audio.format_chunk) out.push_back(b);
  if (fmt_size & 1) out.push_back(0);
  tag("data");
  put_u32(out, static_cast<std::uint32_t>(data_size));
  return out;
}

}  // namespace

std::optional<WavAudio> parse_wav(std::span<const std::uint8_t> bytes, std::string* error) {
  auto layout = parse_layout(bytes, error);
  if (!layout) return std::nullopt;
  const auto data = bytes.subspan(layout->data_offset, layout->data_size);
  layout->audio.frames.assign(data.begin(), data.end());
  return std::move(layout->audio);
}

std::vector<std::uint8_t> serialize_wav(const WavAudio& audio) {
  std::vector<std::uint8_t> out = header_of(audio);
  out.insert(out.end(), audio.frames.begin(), audio.frames.end());
  if (audio.frames.size() & 1) out.push_back(0);
  return out;
}

void scale_samples(WavAudio& audio, double gain) {
  // Past 2^32 every non-zero sample of any width saturates anyway; bounding the gain keeps every
  // product finite (0 times an infinite gain would be NaN), and a NaN gain means silence.
  constexpr double MAX_GAIN = 4294967296.0;
  gain = gain != gain ? 0.0 : std::clamp(gain, -MAX_GAIN, MAX_GAIN);
  const std::size_t count = audio.frame_count() * static_cast<std::size_t>(audio.channels);
  std::uint8_t* p = audio.frames.data();
  switch (audio.sample_width_bytes) {
    case 1:
      scale_unsigned8(p, count, gain);
      break;
    case 2:
      scale_signed<2>(p, count, gain);
      break;
    case 3:
      scale_signed<3>(p, count, gain);
      break;
    case 4:
      scale_signed<4>(p, count, gain);
      break;
    default:
      throw std::runtime_error("unsupported WAV sample width of " + std::to_string(audio.sample_width_bytes) +
                               " bytes");
  }
}

double peak_fraction(const WavAudio& audio) {
  const std::size_t count = audio.frame_count() * static_cast<std::size_t>(audio.channels);
  const int width = audio.sample_width_bytes;
  // A width outside 1 to 4 counts as silence here, while scale_samples throws for it.
  if (width < 1 || width > 4 || count == 0) return 0.0;
  const std::uint8_t* p = audio.frames.data();
  // 64 bits, because the most negative 4-byte sample, -2^31, has no positive counterpart in 32.
  std::int64_t peak = 0;
  for (std::size_t i = 0; i < count; ++i, p += width) {
    std::int64_t value = 0;
    if (width == 1) {
      value = static_cast<std::int64_t>(*p) - 128;
    } else {
      std::uint32_t raw = 0;
      for (int b = 0; b < width; ++b) raw |= static_cast<std::uint32_t>(p[b]) << (8 * b);
      value = static_cast<std::int64_t>(raw);
      if (raw & (std::uint32_t{1} << (8 * width - 1))) value -= std::int64_t{1} << (8 * width);
    }
    peak = std::max(peak, value < 0 ? -value : value);
  }
  // The positive end is one step short of the negative one; full scale is the larger.
  return static_cast<double>(peak) / static_cast<double>(std::int64_t{1} << (8 * width - 1));
}

WavAudio read_wav_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  const std::streamoff size = in.tellg();
  if (size < 0) throw std::runtime_error("cannot read " + path.string());
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
    throw std::runtime_error("cannot read " + path.string());
  std::string error;
  auto layout = parse_layout(bytes, &error);
  if (!layout) throw std::runtime_error(path.string() + ": " + error);
  // The frames stay in the buffer they were read into: no second copy of a whole phrase.
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(layout->data_offset));
  // The front is erased first, so index 0 is the first sample and data_size cuts off a pad byte or
  // later chunks. The layout must hold offsets rather than spans for this, since erase moves the
  // bytes.
  bytes.resize(layout->data_size);
  layout->audio.frames = std::move(bytes);
  return std::move(layout->audio);
}

void write_wav_file(const std::filesystem::path& path, const WavAudio& audio) {
  // The pieces below are only views, so header, pad and audio must live until the write returns;
  // the pad piece has length 1 for odd data and 0 otherwise.
  const auto header = header_of(audio);
  const char pad = 0;
  // A file of the user's alone, never reached through a link: phrases are viewers' words.
  write_private_file(
      path, {std::string_view(reinterpret_cast<const char*>(header.data()), header.size()),
             std::string_view(reinterpret_cast<const char*>(audio.frames.data()), audio.frames.size()),
             std::string_view(&pad, audio.frames.size() & 1)});
}

}  // namespace vocarel
