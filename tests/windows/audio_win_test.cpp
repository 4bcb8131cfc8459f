// PlaySound and Beep: they play, or say that they could not. Wine may have no audio device,
// so either outcome passes; a silent failure or a hang does not.
#include <gtest/gtest.h>

#include <chrono>

#include "base/wav/wav_file.h"
#include "platform/audio/tone_player.h"
#include "platform/audio/wav_player.h"
#include "win_test_support.h"

namespace vocarel {
namespace {

using testing::ScratchFolder;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 0.2 s of a 440 Hz tone, 16-bit mono at 22050 Hz: the format the local voices render.
WavAudio tone_wav() {
  constexpr int RATE = 22050;
  std::vector<std::uint8_t> frames;
  for (int i = 0; i < RATE / 5; ++i) {
    const auto sample = static_cast<std::int16_t>(8000 * ((i / 25) % 2 ? 1 : -1));
    frames.push_back(static_cast<std::uint8_t>(sample & 0xFF));
    frames.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xFF));
  }
  return make_pcm_wav(1, 2, RATE, std::move(frames));
}

TEST(WindowsAudio, PlaySoundOfAGeneratedWavPlaysOrReportsTheFile) {
  ScratchFolder scratch;
  const fs::path folder = scratch / fs::path(u8"Jo\u00e3o");
  fs::create_directories(folder);
  const fs::path wav = folder / "_vocarel_tiktok.wav";
  WavAudio audio = tone_wav();
  scale_samples(audio, 3.0);  // the local path's gain, written back as the worker does
  write_wav_file(wav, audio);
  ASSERT_EQ(read_wav_file(wav).frame_count(), audio.frame_count());

  const auto started = Clock::now();
  try {
    play_wav_file(wav);
    // Synchronous: it returns only when the sound has ended.
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(150));
    std::printf("PlaySound played the WAV\n");
  } catch (const std::runtime_error& error) {
    std::printf("PlaySound failed: %s\n", error.what());
    const std::u8string name = wav.u8string();
    EXPECT_EQ(std::string(error.what()), "PlaySound could not play " + std::string(name.begin(), name.end()));
  }
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
}

TEST(WindowsAudio, BeepReturnsItsOutcome) {
  auto tones = make_beep_tone_player();
  EXPECT_TRUE(tones->beep(880, 0));  // nothing to play
  const auto started = Clock::now();
  const bool played = tones->beep(880, 120);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
  std::printf("Beep(880, 120) %s\n", played ? "played" : "failed");
}

}  // namespace
}  // namespace vocarel
