/*
 * Checks the WAV helpers by building small files in memory, running them through parsing, peak
 * measurement, scaling and writing, and reading single samples back. le_bytes and sample_at are
 * inverse helpers that turn integers into little-endian samples and back, so the tables can state
 * plain numbers. Headers are either made by make_pcm_wav and then patched at fixed offsets, or
 * assembled by extensible_wav for layouts the writer does not produce itself. The last test goes
 * through a real file in the temporary directory.
 */
#include "base/wav/wav_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

namespace vocarel {
namespace {

// Going through uint64_t gives a negative value its two's complement bytes: -7 at width 2 becomes
// F9 FF.
std::vector<std::uint8_t> le_bytes(std::int64_t value, int width) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < width; ++i)
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
  return out;
}

// The index counts samples across the channels, not frames, so in stereo frame 1 starts at index
// 2.
std::int64_t sample_at(const WavAudio& audio, std::size_t index) {
  const int w = audio.sample_width_bytes;
  std::uint64_t raw = 0;
  for (int b = 0; b < w; ++b) raw |= static_cast<std::uint64_t>(audio.frames[index * w + b]) << (8 * b);
  if (w == 1) return static_cast<std::int64_t>(raw);  // unsigned
  // Sign extension by hand: with the top bit of the width set, 2 to the power 8w is taken off.
  // Three bytes FF FF FF read as 16777215, and minus 16777216 that is -1. The shift is done in 64
  // bits because width 4 needs bit 32.
  if (raw & (std::uint64_t{1} << (8 * w - 1)))
    return static_cast<std::int64_t>(raw) - (std::int64_t{1} << (8 * w));
  return static_cast<std::int64_t>(raw);
}

// Both in and out are values as sample_at reads them, so for width 1 they run from 0 to 255 with
// silence at 128.
struct ScaleCase {
  int width;
  double gain;
  std::int64_t in;
  std::int64_t out;
};

TEST(WavPeak, TheLargestDistanceFromSilenceAsAFractionOfFullScale) {
  const struct {
    int width;
    std::vector<std::int64_t> samples;
    double peak;
  } cases[] = {
      {2, {}, 0.0},
      {2, {0, 0}, 0.0},
      {2, {1000, -16384, 12000}, 0.5},
      {2, {-32768}, 1.0},
      {2, {32767}, 32767.0 / 32768.0},
      {1, {128, 192, 100}, 0.5},  // unsigned around 128
      {1, {0}, 1.0},
      {3, {-(1 << 22)}, 0.5},
      {4, {std::int64_t{1} << 30}, 0.5},
  };
  // The peak covers the whole buffer, so the samples of a case are joined into one mono recording.
  for (const auto& c : cases) {
    std::vector<std::uint8_t> frames;
    for (const auto v : c.samples) {
      const auto bytes = le_bytes(v, c.width);
      frames.insert(frames.end(), bytes.begin(), bytes.end());
    }
    EXPECT_DOUBLE_EQ(peak_fraction(make_pcm_wav(1, c.width, 16000, frames)), c.peak) << c.width;
  }
}

// One-byte samples must be scaled as distances from 128: 138 is 10 above, 30 after the gain, so
// 158; 200 would become 344 and stops at 255. At width 4 a product such as 3,000,000,000 no longer
// fits 32 bits, so clipping has to happen before narrowing, or a loud sample would wrap to the
// other sign.
TEST(WavScale, SamplesAreMultipliedAndClippedToTheirWidth) {
  const ScaleCase cases[] = {
      // Local voice at volume 1.0 (gain 3).
      {2, 3.0, 12000, 32767},
      {2, 3.0, -12000, -32768},
      {2, 3.0, 1000, 3000},
      {2, 3.0, 0, 0},
      {2, 0.0, 32767, 0},  // volume 0: silence
      {2, 6.0, -32768, -32768},
      // 1-byte samples are unsigned around 128.
      {1, 3.0, 128, 128},
      {1, 3.0, 138, 158},
      {1, 3.0, 200, 255},
      {1, 3.0, 100, 44},
      {1, 3.0, 0, 0},
      {1, 0.0, 255, 128},
      {3, 3.0, 3'000'000, 8'388'607},
      {3, 3.0, -3'000'000, -8'388'608},
      {3, 3.0, -1000, -3000},
      {4, 3.0, 1'000'000'000, 2'147'483'647},
      {4, 3.0, -1'000'000'000, -2'147'483'648LL},
      {4, 3.0, -5, -15},
  };
  for (const auto& c : cases) {
    auto audio = make_pcm_wav(1, c.width, 22050, le_bytes(c.in, c.width));
    scale_samples(audio, c.gain);
    EXPECT_EQ(sample_at(audio, 0), c.out) << "width " << c.width << " gain " << c.gain << " in " << c.in;
  }
}

// Six samples in two channels make three frames. A loop running over the frame count instead of
// the sample count would leave the second half unscaled.
TEST(WavScale, EveryChannelIsScaledAndTheFrameCountKept) {
  std::vector<std::uint8_t> frames;
  for (std::int64_t v : {100, -200, 300, -400, 500, -600}) {
    const auto b = le_bytes(v, 2);
    frames.insert(frames.end(), b.begin(), b.end());
  }
  auto audio = make_pcm_wav(2, 2, 44100, frames);
  scale_samples(audio, 3.0);
  ASSERT_EQ(audio.frame_count(), 3u);
  const std::int64_t expected[] = {300, -600, 900, -1200, 1500, -1800};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(sample_at(audio, i), expected[i]);
}

// A WAV with an extensible format chunk, a LIST chunk of odd size before the data, and padding.
std::vector<std::uint8_t> extensible_wav(std::uint16_t subformat, std::uint16_t bits,
                                         std::vector<std::uint8_t> data) {
  auto put16 = [](std::vector<std::uint8_t>& v, std::uint16_t x) {
    v.push_back(x & 0xFF);
    v.push_back(x >> 8);
  };
  auto put32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back((x >> (8 * i)) & 0xFF);
  };
  std::vector<std::uint8_t> fmt;
  const std::uint16_t width = bits / 8, channels = 1;
  // The outer tag says just that the format is extensible; the real encoding is the subformat
  // written further down, which a parser has to look up there.
  put16(fmt, 0xFFFE);
  put16(fmt, channels);
  put32(fmt, 16000);
  put32(fmt, 16000 * width);
  put16(fmt, width);
  put16(fmt, bits);
  // The size of what follows in this chunk: 2 bytes of valid bits, 4 of channel mask and 16 of
  // subformat make 22, and the whole chunk 40.
  put16(fmt, 22);
  put16(fmt, bits);
  put32(fmt, 4);
  put16(fmt, subformat);
  const std::uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  fmt.insert(fmt.end(), tail, tail + 14);
  // The size after RIFF stays zero, so a successful parse of these bytes cannot depend on that
  // field.
  std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  put32(out, static_cast<std::uint32_t>(fmt.size()));
  out.insert(out.end(), fmt.begin(), fmt.end());
  // The pad byte is not counted in the size of 3. A reader that skipped exactly 3 bytes would look
  // for the data chunk one byte too early.
  const char list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};  // odd size, padded
  out.insert(out.end(), list, list + sizeof list);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// The two 24-bit samples are 1 and -1, so the gain of 3 must give 3 and -3. Comparing the format
// chunks shows that writing keeps the extensible header and does not reduce it to a plain one.
TEST(WavParse, ExtensiblePcmIsReadAcrossOtherChunksAndWrittenBackWithItsParameters) {
  const auto bytes = extensible_wav(1, 24, {0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF});
  std::string error;
  auto audio = parse_wav(bytes, &error);
  ASSERT_TRUE(audio) << error;
  EXPECT_EQ(audio->channels, 1);
  EXPECT_EQ(audio->sample_width_bytes, 3);
  EXPECT_EQ(audio->frame_rate, 16000);
  ASSERT_EQ(audio->frame_count(), 2u);
  scale_samples(*audio, 3.0);
  auto again = parse_wav(serialize_wav(*audio));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->format_chunk, audio->format_chunk);  // still extensible, same fields
  EXPECT_EQ(sample_at(*again, 0), 3);
  EXPECT_EQ(sample_at(*again, 1), -3);
}

TEST(WavParse, EncodingsThatAreNotIntegerPcmAreRefusedWithTheirName) {
  auto pcm16 = serialize_wav(make_pcm_wav(1, 2, 22050, {0, 0}));
  auto with_tag = [&](std::uint16_t tag) {
    auto copy = pcm16;
    // In the 44-byte header the format body starts at 20, after 12 bytes of RIFF header and 8 of
    // chunk header, and its first two bytes are the tag.
    copy[20] = tag & 0xFF;
    copy[21] = tag >> 8;
    return copy;
  };
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {with_tag(3), "IEEE float"},
      {with_tag(2), "MS ADPCM"},
      {with_tag(0x55), "MPEG Layer III"},
      {extensible_wav(3, 32, {0, 0, 0, 0}), "IEEE float"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_wav(c.bytes, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find("unsupported WAV encoding"), std::string::npos) << error;
  }
  // 40-bit samples have no integer type here.
  auto wide = pcm16;
  // Both fields change together: one channel of 40 bits takes 5 bytes, so the header agrees with
  // itself and the width alone is the ground for refusal.
  wide[32] = 5;   // block align
  wide[34] = 40;  // bits per sample
  std::string error;
  EXPECT_FALSE(parse_wav(wide, &error));
  EXPECT_NE(error.find("40 bits"), std::string::npos) << error;
}

// The valid file is 44 header bytes and 400 data bytes, with 4 bytes to a frame. Cut at 30 it ends
// inside the format body (20 to 36); cut at 36 that body is complete but no chunk follows. With
// 102 data bytes left, 25 frames use 100 and the odd 2 are dropped.
TEST(WavParse, DamagedFilesAreRefusedOrCutToWholeFramesNeverOverread) {
  const auto good = serialize_wav(make_pcm_wav(2, 2, 22050, std::vector<std::uint8_t>(400, 7)));
  EXPECT_FALSE(parse_wav({}));
  EXPECT_FALSE(parse_wav(std::vector<std::uint8_t>(good.begin(), good.begin() + 30)));  // fmt cut short
  EXPECT_FALSE(parse_wav(std::vector<std::uint8_t>(good.begin(), good.begin() + 36)));  // no data chunk
  // A data size running past the end (streaming writers leave such placeholders): what is
  // there counts, in whole frames.
  auto truncated = std::vector<std::uint8_t>(good.begin(), good.begin() + 44 + 102);
  auto audio = parse_wav(truncated);
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->frame_count(), 25u);
  // A huge chunk size before the format chunk.
  auto huge = good;
  // The format chunk is renamed and given the largest 32-bit size, so adding it to a 32-bit
  // position would wrap back into the file.
  std::memcpy(huge.data() + 12, "JUNK", 4);
  huge[16] = huge[17] = huge[18] = huge[19] = 0xFF;
  EXPECT_FALSE(parse_wav(huge));

  // Random damage to a valid file must never crash (run under the sanitizers too).
  std::mt19937 rng(42);
  // The fixed seed makes a failing round repeatable. Edits fall in the first 48 bytes, the header
  // and the first data frame, since damage to later samples could not mislead the parser. Whatever
  // still parses is also scaled, so that odd but accepted widths and sizes go through the sample
  // loop too.
  for (int i = 0; i < 20000; ++i) {
    auto bytes = good;
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) bytes[rng() % 48] = static_cast<std::uint8_t>(rng());
    bytes.resize(rng() % (bytes.size() + 1));
    if (auto parsed = parse_wav(bytes)) {
      EXPECT_LE(parsed->frames.size(), bytes.size());
      scale_samples(*parsed, 3.0);
    }
  }
}

TEST(WavFile, ReadScaleWriteRoundTripAndMissingFileMessage) {
  const auto path = std::filesystem::temp_directory_path() / "vocarel_wav_file_test.wav";
  write_wav_file(path, make_pcm_wav(1, 2, 22050, le_bytes(1000, 2)));
  auto audio = read_wav_file(path);
  scale_samples(audio, 3.0);
  write_wav_file(path, audio);
  EXPECT_EQ(sample_at(read_wav_file(path), 0), 3000);
  // Rewriting in place a file that was longer leaves no stale tail behind.
  write_wav_file(path, make_pcm_wav(1, 2, 22050, std::vector<std::uint8_t>(1000, 1)));
  // The file before this write held 1044 bytes; now 44 of header and 2 of data must remain.
  write_wav_file(path, make_pcm_wav(1, 2, 22050, le_bytes(-7, 2)));
  EXPECT_EQ(std::filesystem::file_size(path), 46u);
  EXPECT_EQ(read_wav_file(path).frame_count(), 1u);
  std::filesystem::remove(path);
  // The file has just been removed, so this read has to throw, and the message must name the path.
  try {
    read_wav_file(path);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos);
  }
}

}  // namespace
}  // namespace vocarel
