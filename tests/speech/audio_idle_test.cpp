// The audio output closes once nothing has played for a while, so an idle program has no
// audio thread, and opens again for the next sound. SDL's dummy driver stands in for the
// device: unlike the disk driver (the other tests' recording), it is closed when idle.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/audio/sdl_mixer.h"
#include "platform/audio/tone_player.h"

namespace vocarel {
namespace {

using namespace std::chrono_literals;

// SDL names its playback thread "SDLAudioP<device>".
int sdl_audio_threads() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    count += name.rfind("SDLAudioP", 0) == 0;
  }
  return count;
}

bool closes_within(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (mixer_output_open()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(AudioIdle, TheOutputClosesWhenNothingPlaysAndOpensForTheNextSound) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  set_mixer_idle_close_after(150ms);
  const auto tones = make_tone_player();

  ASSERT_TRUE(tones->beep(440, 30));
  EXPECT_TRUE(mixer_output_open()) << "closed before its idle delay";
  EXPECT_EQ(sdl_audio_threads(), 1);
  ASSERT_TRUE(closes_within(3000ms));
  EXPECT_EQ(sdl_audio_threads(), 0) << "the audio thread outlived the output";

  {
    const MixerHold playing;  // a sound longer than the idle delay
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(mixer_output_open()) << "closed under a sound still playing";
    EXPECT_TRUE(tones->beep(660, 30)) << "a tone over a held output";
  }
  ASSERT_TRUE(closes_within(3000ms));

  EXPECT_TRUE(tones->beep(880, 30)) << "the output did not open again";
  EXPECT_TRUE(closes_within(3000ms));
}

}  // namespace
}  // namespace vocarel
