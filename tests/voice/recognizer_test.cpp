// Phrase detection over prepared audio, the FLAC encoder, the service's answer format and
// the recognizer's settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "platform/recognizer/flac_encoder.h"
#include "platform/recognizer/phrase_detector.h"
#include "platform/recognizer/recognizer_settings.h"
#include "platform/recognizer/speech_response.h"
#include "tests/voice/flac_check.h"

namespace vocarel {
namespace {

constexpr int CHUNK = 1024;

// Audio given in advance; past its end it reads as silence forever, like a quiet microphone.
class PreparedAudio : public AudioSource {
 public:
  PreparedAudio(std::vector<std::int16_t> samples, int rate_hz)
      : _samples(std::move(samples)), _rate_hz(rate_hz) {}
  void find_device() override {}
  void open() override {}
  void close() override {}
  int sample_rate_hz() const override { return _rate_hz; }
  std::vector<std::int16_t> read(std::size_t count) override {
    ++reads;
    std::vector<std::int16_t> out(count, 0);
    for (std::size_t i = 0; i < count && _position < _samples.size(); ++i) out[i] = _samples[_position++];
    return out;
  }
  int reads = 0;

 private:
  std::vector<std::int16_t> _samples;
  std::size_t _position = 0;
  int _rate_hz;
};

// Buffers of a square wave whose energy is exactly `level` (0 for silence).
std::vector<std::int16_t> level(int buffers, int amplitude) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(buffers) * CHUNK);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<std::int16_t>(i % 2 ? amplitude : -amplitude);
  return out;
}

std::vector<std::int16_t> join(std::initializer_list<std::vector<std::int16_t>> parts) {
  std::vector<std::int16_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The energy of each whole buffer of a clip.
std::vector<int> buffer_levels(const AudioClip& clip) {
  std::vector<int> out;
  for (std::size_t at = 0; at + CHUNK <= clip.samples.size(); at += CHUNK) {
    out.push_back(buffer_energy(std::span(clip.samples).subspan(at, CHUNK)));
  }
  return out;
}

TEST(PhraseDetector, BufferEnergyIsTheRootMeanSquareRoundedDown) {
  const std::vector<std::pair<std::vector<std::int16_t>, int>> cases = {
      {{}, 0}, {{0, 0}, 0}, {{3, 4}, 3}, {{-300, 300}, 300}, {{-32768}, 32768}, {{32767, -32768}, 32767}};
  for (const auto& [samples, expected] : cases) EXPECT_EQ(buffer_energy(samples), expected);
}

TEST(PhraseDetector, StartTimeoutCountsBuffersOfAudio) {
  for (const auto& [rate, reads] : {std::pair{16000, 78}, std::pair{44100, 215}, std::pair{48000, 234}}) {
    PreparedAudio silence({}, rate);
    PhraseDetector detector;
    EXPECT_THROW(detector.listen(silence, 5000, 6000), WaitTimeoutError);
    EXPECT_EQ(silence.reads, reads) << rate;
  }
}

TEST(PhraseDetector, PhraseIsCutAtTheTimeLimitWithItsPreRoll) {
  // Pre-roll buffers kept before the trigger, and phrase buffers within 6 s.
  for (const auto& [rate, pre_roll, phrase] : {std::tuple{16000, 8, 93}, std::tuple{48000, 24, 281}}) {
    PreparedAudio audio(join({level(40, 50), level(400, 3000)}), rate);
    PhraseDetector detector;
    const AudioClip clip = detector.listen(audio, 5000, 6000);
    EXPECT_EQ(clip.sample_rate_hz, rate);
    const std::vector<int> levels = buffer_levels(clip);
    ASSERT_EQ(levels.size(), static_cast<std::size_t>(pre_roll + phrase)) << rate;
    EXPECT_EQ(std::count(levels.begin(), levels.end(), 50), pre_roll - 1)
        << "quiet lead-in, then the trigger";
  }
}

TEST(PhraseDetector, PhraseEndsAfterThePauseKeepingHalfASecondOfSilence) {
  PreparedAudio audio(join({level(16, 50), level(47, 3000)}), 16000);
  PhraseDetector detector;
  const AudioClip clip = detector.listen(audio, 5000, 6000);
  std::vector<int> expected(7, 50);
  expected.insert(expected.end(), 47, 3000);  // three seconds of steady speech, none of it taken for silence
  expected.insert(expected.end(), 8, 0);
  EXPECT_EQ(buffer_levels(clip), expected);
  EXPECT_EQ(audio.reads, 16 + 47 + 14) << "the phrase ends after 14 quiet buffers";
}

TEST(PhraseDetector, ShortBurstIsDroppedAndTheTimeoutStillCountsFromTheCall) {
  PreparedAudio click(join({level(10, 0), level(2, 5000)}), 16000);
  PhraseDetector detector;
  EXPECT_THROW(detector.listen(click, 5000, 6000), WaitTimeoutError);
  EXPECT_EQ(click.reads, 78);

  PreparedAudio click_then_phrase(join({level(2, 5000), level(20, 0), level(10, 4000)}), 16000);
  const AudioClip clip = PhraseDetector().listen(click_then_phrase, 5000, 6000);
  const std::vector<int> levels = buffer_levels(clip);
  EXPECT_EQ(std::count(levels.begin(), levels.end(), 5000), 0) << "the click is not part of the phrase";
  EXPECT_EQ(std::count(levels.begin(), levels.end(), 4000), 10);
}

TEST(PhraseDetector, CalibrationReadsOneSecondAndSettlesOnTheRoomNoise) {
  PreparedAudio room(level(100, 100), 16000);
  PhraseDetector detector;
  detector.adjust_for_ambient_noise(room, 1000);
  EXPECT_EQ(room.reads, 15);
  EXPECT_NEAR(detector.energy_threshold(), 0.16 * 300 + 0.84 * 1.5 * 100, 1.5);
}

TEST(PhraseDetector, ThresholdFollowsTheNoiseWhileWaitingOnlyWhenDynamic) {
  // Calibrated in a loud room that then goes quiet: speech softer than the calibrated level is
  // heard only when the threshold keeps adapting.
  for (const bool dynamic : {true, false}) {
    DetectorSettings settings;
    settings.dynamic_energy_threshold = dynamic;
    PhraseDetector detector(settings);
    PreparedAudio loud_room(level(16, 1000), 16000);
    detector.adjust_for_ambient_noise(loud_room, 1000);
    ASSERT_GT(detector.energy_threshold(), 1000);

    PreparedAudio audio(join({level(40, 100), level(16, 800)}), 16000);
    if (dynamic) {
      EXPECT_EQ(buffer_levels(detector.listen(audio, 5000, 6000)).size(), 8u + 16 + 7);
    } else {
      EXPECT_THROW(detector.listen(audio, 5000, 6000), WaitTimeoutError);
    }
  }
}

TEST(FlacEncoder, ProducesACompleteFileThatDecodesToTheSameSamples) {
  for (const auto& [rate, count] : {std::pair{16000, 16001}, std::pair{48000, 4096}, std::pair{16000, 1}}) {
    AudioClip clip{{}, rate};
    for (int i = 0; i < count; ++i) {
      clip.samples.push_back(
          static_cast<std::int16_t>(12000 * std::sin(2 * std::numbers::pi * 440 * i / rate)));
    }
    const testing::DecodedFlac decoded = testing::decode_flac(encode_flac(clip));
    EXPECT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.sample_rate_hz, static_cast<unsigned>(rate));
    EXPECT_EQ(decoded.channels, 1u);
    EXPECT_EQ(decoded.bits_per_sample, 16u);
    EXPECT_EQ(decoded.total_samples, static_cast<std::uint64_t>(count)) << "header rewritten at the end";
    EXPECT_TRUE(decoded.checksum_present);
    EXPECT_EQ(decoded.samples, clip.samples);
  }
}

TEST(FlacEncoder, EmptyClipIsAValidFileAndNoRateIsAnError) {
  const testing::DecodedFlac decoded = testing::decode_flac(encode_flac(AudioClip{{}, 16000}));
  EXPECT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.total_samples, 0u);
  EXPECT_THROW(encode_flac(AudioClip{{1, 2}, 0}), RecognizerError);
}

TEST(SpeechResponse, FirstNonEmptyResultDecides) {
  const std::string typical =
      "{\"result\":[]}\n"
      "{\"result\":[{\"alternative\":[{\"transcript\":\"one two three\",\"confidence\":0.49585345},"
      "{\"transcript\":\"1 2\",\"confidence\":0.42899391}],\"final\":true}],\"result_index\":0}\n";
  struct Case {
    std::string body;
    SpeechAnswer kind;
    std::string transcript;
  };
  const std::vector<Case> cases = {
      {typical, SpeechAnswer::transcript, "one two three"},
      {"{\"result\":[]}\r\n\r\n  \n{\"result\":[{\"alternative\":[{\"transcript\":\"Olá "
       "Francisca\"}],\"final\":true}]}",
       SpeechAnswer::transcript, "Olá Francisca"},
      {typical + "{\"result\":[{\"alternative\":[{\"transcript\":\"later\"}]}]}\n", SpeechAnswer::transcript,
       "one two three"},
      {"{\"result\":[]}\n", SpeechAnswer::no_words, ""},
      {"", SpeechAnswer::no_words, ""},
      {"\n\n", SpeechAnswer::no_words, ""},
      {"{\"result\":[{\"final\":true}]}", SpeechAnswer::no_words, ""},
      {"{\"result\":[{\"alternative\":[]}]}", SpeechAnswer::no_words, ""},
      {"{\"result\":[{\"alternative\":[{\"confidence\":0.5}]}]}", SpeechAnswer::no_words, ""},
      {"{\"result\":[{\"alternative\":[{\"transcript\":\"  \"}]}]}", SpeechAnswer::no_words, ""},
      {"<html><body>automated queries</body></html>", SpeechAnswer::malformed, ""},
      {"{\"result\":[]}\n{\"result\":[{\"alternative\":[{\"transcript\":\"cut", SpeechAnswer::malformed, ""},
      {"{\"error\":\"quota\"}", SpeechAnswer::malformed, ""},
      {"{\"result\":{}}", SpeechAnswer::malformed, ""},
      {"[1,2]", SpeechAnswer::malformed, ""},
      {"{\"result\":[{\"alternative\":[{\"transcript\":7}]}]}", SpeechAnswer::malformed, ""},
  };
  for (const Case& c : cases) {
    const ParsedSpeech parsed = parse_speech_response(c.body);
    EXPECT_EQ(parsed.kind, c.kind) << c.body;
    EXPECT_EQ(parsed.transcript, c.transcript) << c.body;
  }
}

// The settings file's key and the environment's address are read by core/runtime_settings
// (tested there); without them the recognizer uses the public key and the https service.
TEST(RecognizerSettings, DefaultsAreThePublicKeyAndTheHttpsService) {
  EXPECT_EQ(RecognizerSettings{}.service.api_key, DEFAULT_SPEECH_API_KEY);
  EXPECT_EQ(std::string(DEFAULT_SPEECH_API_KEY), "AIzaSyBOti4mM-6x9WDnZIjIeyEU21OpBXqWBgw");
  EXPECT_EQ(RecognizerSettings{}.service.url, "https://www.google.com/speech-api/v2/recognize");
}

}  // namespace
}  // namespace vocarel
