// The real local synthesizer and the real audio output (SDL's disk driver stands in for the device).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/wav/wav_file.h"
#include "platform/audio/mp3_stream_decoder.h"
#include "platform/audio/sdl_mixer.h"
#include "platform/audio/speaker_output.h"
#include "platform/audio/tone_player.h"
#include "platform/audio/wav_player.h"
#include "platform/speech_synth/system_synthesizer.h"
#include "tests/speech/disk_audio.h"

namespace vocarel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

test::DiskAudio& disk() {
  static test::DiskAudio audio("platform_speech_test");
  return audio;
}

// Named after the process too, so two runs of the suite on one machine never share a file.
std::filesystem::path temp_file(const std::string& name) {
  return std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name);
}

double wav_seconds(const std::filesystem::path& file) {
  const auto audio = read_wav_file(file);
  return static_cast<double>(audio.frame_count()) / audio.frame_rate;
}

TEST(Espeak, ListsItsVoicesWithIdsNamesAndLanguages) {
  const auto voices = make_speech_synthesizer()->voices();
  ASSERT_GT(voices.size(), 10u);
  bool brazilian = false;
  for (const auto& v : voices) {
    EXPECT_FALSE(v.id.empty());
    EXPECT_FALSE(v.name.empty());
    if (v.id == "roa/pt-BR") {
      brazilian = true;
      EXPECT_EQ(v.name, "Portuguese (Brazil)");
      EXPECT_NE(std::find(v.languages.begin(), v.languages.end(), "pt-br"), v.languages.end());
    }
  }
  EXPECT_TRUE(brazilian);

  // The voices come from the system's shared espeak-ng, which Debian's security updates
  // reach, not from a copy linked into the program.
  std::ifstream maps("/proc/self/maps");
  const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  EXPECT_NE(mapped.find("/libespeak-ng.so.1"), std::string::npos);
}

TEST(Espeak, RendersSixteenBitWavAtTheRequestedRateAndVoice) {
  const auto file = temp_file("vocarel_espeak_test.wav");
  auto synth = make_speech_synthesizer();
  render_wav_file(*synth, "one two three four five six seven eight", file, 175, "");
  const auto audio = read_wav_file(file);
  EXPECT_EQ(audio.channels, 1);
  EXPECT_EQ(audio.sample_width_bytes, 2);
  EXPECT_EQ(audio.frame_rate, 22050);
  const double neutral = wav_seconds(file);
  EXPECT_GT(neutral, 1.0);

  render_wav_file(*synth, "one two three four five six seven eight", file, 350, "");
  EXPECT_LT(wav_seconds(file), neutral * 0.7);
  render_wav_file(*synth, "one two three four five six seven eight", file, 100, "");
  EXPECT_GT(wav_seconds(file), neutral * 1.4);
  // The rate and voice of one phrase do not leak into the next.
  render_wav_file(*synth, "um dois três", file, 175, "roa/pt-BR");
  render_wav_file(*make_speech_synthesizer(), "one two three four five six seven eight", file, 175, "");
  EXPECT_NEAR(wav_seconds(file), neutral, 0.01);

  render_wav_file(*synth, "", file, 175, "");  // empty text: a short, valid file
  EXPECT_LT(wav_seconds(file), 0.2);
  EXPECT_THROW(render_wav_file(*synth, "hello", file, 175, "no/such-voice"), std::runtime_error);
  // Chat text is never markup: tags are spoken or skipped as text, the file is still made.
  render_wav_file(*synth, "<speak><break time='10s'/></speak>", file, 175, "");
  EXPECT_LT(wav_seconds(file), 5.0);
}

// Counts what a rendering hands over, and declines the rest after `wanted` pieces.
struct PieceCounter : PcmReceiver {
  explicit PieceCounter(std::size_t wanted_pieces = SIZE_MAX) : wanted(wanted_pieces) {}
  void start(int rate, int channel_count) override {
    sample_rate = rate;
    channels = channel_count;
  }
  bool samples(std::span<const std::int16_t> piece) override {
    ++pieces;
    total += piece.size();
    return pieces < wanted;
  }
  std::size_t wanted, pieces = 0, total = 0;
  int sample_rate = 0, channels = 0;
};

TEST(Espeak, HandsTheSamplesOverInPiecesAndStopsWhenTheRestIsDeclined) {
  const std::string text = "one two three four five six seven eight";
  PieceCounter all;
  make_speech_synthesizer()->render(text, 175, "", all);
  EXPECT_EQ(all.sample_rate, 22050);
  EXPECT_EQ(all.channels, 1);
  EXPECT_GT(all.pieces, 10u);  // pieces of tens of milliseconds, of more than a second of speech
  PieceCounter first(1);
  make_speech_synthesizer()->render(text, 175, "", first);
  EXPECT_EQ(first.pieces, 1u);  // nothing more was made once the skip said no
  // A phrase with no sound still says its format first.
  PieceCounter empty;
  make_speech_synthesizer()->render("", 175, "", empty);
  EXPECT_EQ(empty.sample_rate, 22050);
}

TEST(Espeak, InstancesOnSeveralThreadsDoNotDisturbEachOther) {
  // espeak-ng varies its output slightly from run to run, so lengths are compared, not bytes.
  const auto reference = temp_file("vocarel_espeak_ref.wav");
  render_wav_file(*make_speech_synthesizer(), "the quick brown fox jumps over the lazy dog", reference, 175,
                  "");
  const double expected = wav_seconds(reference);
  std::vector<std::thread> threads;
  std::vector<double> lengths(4, 0.0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &lengths] {
      const auto file = temp_file("vocarel_espeak_thread_" + std::to_string(t) + ".wav");
      // Each thread uses its own rate, which another thread's phrase must not change.
      const int rate = t % 2 ? 350 : 175;
      for (int i = 0; i < 5; ++i)
        render_wav_file(*make_speech_synthesizer(), "the quick brown fox jumps over the lazy dog", file, rate,
                        "");
      lengths[t] = wav_seconds(file);
    });
  for (auto& t : threads) t.join();
  for (int t = 0; t < 4; t += 2) EXPECT_NEAR(lengths[t], expected, expected * 0.03) << t;
  for (int t = 1; t < 4; t += 2) EXPECT_LT(lengths[t], expected * 0.7) << t;
}

// Plays through the disk driver and returns (non-silent seconds captured, seconds the call took).
std::pair<double, double> capture(const std::function<void()>& play) {
  test::DiskAudio& audio = disk();
  const auto mark = audio.mark();
  const auto start = Clock::now();
  play();
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  std::this_thread::sleep_for(150ms);  // the driver writes its last buffers
  return {test::seconds(test::non_silent_frames(audio.since(mark))), took};
}

TEST(AudioOutput, WavAndMp3PlayToTheEndBeforeReturning) {
  disk();
  const auto wav = temp_file("vocarel_player_test.wav");
  std::vector<std::uint8_t> frames;
  for (int i = 0; i < 22050 * 3 / 10; ++i) {  // 0.3 s of a 500 Hz square wave
    const std::int16_t v = (i / 22) % 2 ? 8000 : -8000;
    frames.push_back(static_cast<std::uint8_t>(v & 0xFF));
    frames.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  write_wav_file(wav, make_pcm_wav(1, 2, 22050, frames));
  auto [sound, took] = capture([&] { play_wav_file(wav); });
  EXPECT_NEAR(sound, 0.3, 0.03);
  EXPECT_GE(took, 0.25);  // the last mixer buffer may still be on its way out

  const std::filesystem::path mp3 = VOCAREL_SPEECH_FIXTURES "/tone_440hz_500ms.mp3";
  std::tie(sound, took) = capture([&] { play_music_file(mp3, 1.0, 50); });
  EXPECT_NEAR(sound, 0.5, 0.08);
  EXPECT_GE(took, 0.45);
  // Volume 0 (and below) is silent but still takes the whole length.
  std::tie(sound, took) = capture([&] { play_music_file(mp3, -0.5, 50); });
  EXPECT_EQ(sound, 0.0);
  EXPECT_GE(took, 0.45);

  // A WAV without frames is a sound of no length, not a failure.
  const auto empty = temp_file("vocarel_player_empty.wav");
  write_wav_file(empty, make_pcm_wav(1, 2, 22050, {}));
  EXPECT_NO_THROW(play_wav_file(empty));

  EXPECT_THROW(play_music_file(temp_file("vocarel_no_such_file.mp3"), 1.0, 50), std::runtime_error);
  EXPECT_THROW(play_wav_file(temp_file("vocarel_no_such_file.wav")), std::runtime_error);
}

// 16-bit samples of a 500 Hz square wave at 22,050 Hz, mono.
std::vector<std::int16_t> square_wave(double seconds) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(22050 * seconds));
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 22) % 2 ? 8000 : -8000;
  return samples;
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(SpeakerOutput, APhraseGivenInPiecesIsHeardWholeAndASkipSilencesItAtOnce) {
  disk();
  const std::atomic<bool> running{false};
  const auto wave = square_wave(0.3);
  auto [sound, took] = capture([&] {
    auto output = open_speaker_output({PhraseEncoding::pcm16, 22050, 1, 1.0}, running);
    for (std::size_t at = 0; at < wave.size(); at += 441)  // 20 ms pieces, as espeak-ng gives them
      output->pcm(std::span(wave).subspan(at, std::min<std::size_t>(441, wave.size() - at)));
    output->finish();
  });
  EXPECT_NEAR(sound, 0.3, 0.03);
  EXPECT_GE(took, 0.25);  // the last mixer buffer may still be on its way out

  // A long phrase skipped 0.2 s in: finish returns at once and nothing more sounds.
  std::atomic<bool> stop{false};
  const auto long_wave = square_wave(3.0);
  std::tie(sound, took) = capture([&] {
    auto output = open_speaker_output({PhraseEncoding::pcm16, 22050, 1, 1.0}, stop);
    output->pcm(long_wave);
    std::thread skip([&stop] {
      std::this_thread::sleep_for(200ms);
      stop = true;
    });
    output->finish();
    skip.join();
  });
  EXPECT_LT(took, 0.3);
  EXPECT_GT(sound, 0.1);
  EXPECT_LT(sound, 0.3);

  // An output dropped without finish (the phrase's source failed) falls silent as well.
  std::tie(sound, took) = capture([&] {
    auto output = open_speaker_output({PhraseEncoding::pcm16, 22050, 1, 1.0}, running);
    output->pcm(long_wave);
    std::this_thread::sleep_for(100ms);
  });
  EXPECT_LT(sound, 0.2);
}

TEST(SpeakerOutput, AnMp3IsDecodedAsItArrivesAndStartsBeforeItIsWhole) {
  std::ifstream in(VOCAREL_SPEECH_FIXTURES "/tone_440hz_500ms.mp3", std::ios::binary);
  const std::string mp3{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_TRUE(mp3_stream_decoding_available());
  // Odd-sized pieces decode to exactly what the whole file does.
  const auto decode = [&mp3](std::size_t piece) {
    Mp3StreamDecoder decoder;
    std::vector<std::int16_t> out;
    int rate = 0, channels = 0;
    for (std::size_t at = 0; at < mp3.size(); at += piece)
      decoder.feed(bytes_of(mp3.substr(at, piece)), [&](int r, int c, std::span<const std::int16_t> samples) {
        rate = r;
        channels = c;
        out.insert(out.end(), samples.begin(), samples.end());
      });
    EXPECT_EQ(rate, 24000);
    EXPECT_EQ(channels, 1);
    return out;
  };
  const auto whole = decode(mp3.size());
  EXPECT_NEAR(static_cast<double>(whole.size()) / 24000, 0.5, 0.08);
  EXPECT_EQ(decode(7), whole);
  // Bytes that are no MP3 are skipped over as the decoder looks for a frame: nothing sounds.
  Mp3StreamDecoder noise;
  std::size_t noise_samples = 0;
  noise.feed(bytes_of(std::string(4000, '\x5a')),
             [&](int, int, std::span<const std::int16_t> samples) { noise_samples += samples.size(); });
  EXPECT_EQ(noise_samples, 0u);

  // Through the speakers: the first half sounds before the rest has come.
  test::DiskAudio& audio = disk();
  const std::atomic<bool> running{false};
  const auto mark = audio.mark();
  auto output = open_speaker_output({PhraseEncoding::mp3, 0, 0, 1.0}, running);
  for (std::size_t at = 0; at < mp3.size() / 2; at += 1000) output->mp3(bytes_of(mp3.substr(at, 1000)));
  std::this_thread::sleep_for(150ms);
  EXPECT_GT(test::seconds(test::non_silent_frames(audio.since(mark))), 0.05);
  for (std::size_t at = mp3.size() / 2; at < mp3.size(); at += 1000)
    output->mp3(bytes_of(mp3.substr(at, 1000)));
  output->finish();
  std::this_thread::sleep_for(150ms);
  EXPECT_NEAR(test::seconds(test::non_silent_frames(audio.since(mark))), 0.5, 0.08);

  // Without the decoder the MP3 sounds once whole, from memory, at its volume, and a skip ends it.
  auto [sound, took] = capture([&] {
    auto whole = open_speaker_output_playing_mp3_whole({PhraseEncoding::mp3, 0, 0, 1.0}, running);
    for (std::size_t at = 0; at < mp3.size(); at += 1000) whole->mp3(bytes_of(mp3.substr(at, 1000)));
    whole->finish();
  });
  EXPECT_NEAR(sound, 0.5, 0.08);
  EXPECT_GE(took, 0.45);
  std::atomic<bool> stop{false};
  std::tie(sound, took) = capture([&] {
    auto whole = open_speaker_output_playing_mp3_whole({PhraseEncoding::mp3, 0, 0, 1.0}, stop);
    whole->mp3(bytes_of(mp3));
    std::thread skip([&stop] {
      std::this_thread::sleep_for(100ms);
      stop = true;
    });
    whole->finish();
    skip.join();
  });
  EXPECT_LT(took, 0.3);
  EXPECT_LT(sound, 0.3);
}

TEST(AudioOutput, TonesBlockForTheirDurationAndRefuseWhatBeepRefuses) {
  disk();
  const auto player = make_tone_player();
  bool played = false;
  auto [sound, took] = capture([&] { played = player->beep(880, 200); });
  EXPECT_TRUE(played);
  EXPECT_NEAR(sound, 0.2, 0.03);
  // The mixer lets the channel go once it has mixed the tone's last samples, up to one of its
  // buffers (1024 frames, 23 ms at 44.1 kHz) before the device has played them.
  EXPECT_GE(took, 0.2 - 0.024);
  EXPECT_FALSE(player->beep(20, 100));
  EXPECT_FALSE(player->beep(40000, 100));
  EXPECT_TRUE(player->beep(440, 0));
}

}  // namespace
}  // namespace vocarel
