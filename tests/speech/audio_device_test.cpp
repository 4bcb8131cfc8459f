// The output device: sounds go to the chosen device and nowhere else, to the default while it
// is gone (with one note), and back to it when it returns. A private PulseAudio server with
// null sinks stands in for the sound cards, their monitors for the ears.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/output_route.h"
#include "platform/audio/sdl_mixer.h"
#include "platform/audio/speaker_output.h"
#include "platform/audio/tone_player.h"
#include "tests/speech/pulse_server.h"

namespace vocarel {
namespace {

using namespace std::chrono_literals;

TEST(OutputRoute, FollowsTheChosenDeviceAwayAndBackWithOneNoteEachWay) {
  OutputRoute route;
  using Note = OutputRouteNote;
  EXPECT_EQ(route.open_on({"Speakers"}).device, "") << "the default until one is chosen";
  EXPECT_EQ(route.lost(), Note::none) << "losing the default is no news of a choice";

  route.choose("Headset");
  auto opening = route.open_on({"Speakers", "Headset"});
  EXPECT_EQ(opening.device, "Headset");
  EXPECT_EQ(opening.note, Note::none);

  // Unplugged while open: one note, however many openings follow on the default.
  EXPECT_EQ(route.lost(), Note::fell_back);
  EXPECT_TRUE(route.falling_back());
  opening = route.open_on({"Speakers"});
  EXPECT_EQ(opening.device, "");
  EXPECT_EQ(opening.note, Note::none);
  EXPECT_FALSE(route.returns_with("Speakers"));
  EXPECT_TRUE(route.returns_with("Headset"));

  opening = route.open_on({"Speakers", "Headset"});
  EXPECT_EQ(opening.device, "Headset");
  EXPECT_EQ(opening.note, Note::returned);
  EXPECT_FALSE(route.returns_with("Headset")) << "back already";

  // Stored from another machine: absent at the first opening.
  route.choose("Cable Input");
  opening = route.open_on({"Speakers"});
  EXPECT_EQ(opening.device, "");
  EXPECT_EQ(opening.note, Note::fell_back);
  // Listed but refusing to open counts as absent too.
  route.choose("Broken");
  EXPECT_EQ(route.open_on({"Broken"}).device, "Broken");
  EXPECT_EQ(route.open_failed(), Note::fell_back);
  // A new choice forgets the old absence.
  route.choose("Speakers");
  EXPECT_FALSE(route.falling_back());
  EXPECT_EQ(route.open_on({"Speakers"}).note, Note::none);
}

// What the sound output tells, in order.
struct Notes {
  std::mutex mutex;
  std::vector<AudioOutputNote> heard;
  bool wait_for(std::size_t count, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      {
        std::lock_guard lock(mutex);
        if (heard.size() >= count) return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
};

// Frames in which the recording is louder than the monitor's rounding noise.
double sounding_seconds(const std::filesystem::path& recording, std::uintmax_t mark) {
  const auto samples = test::recorded_since(recording, mark);
  std::size_t frames = 0;
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2)
    frames += std::abs(samples[i]) > 64 || std::abs(samples[i + 1]) > 64;
  return static_cast<double>(frames) / 44100.0;
}

std::uintmax_t size_of(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  return ec ? 0 : size;
}

// A phrase longer than the tones: a sine at 22050 Hz, mono, as a local voice gives it.
std::vector<std::int16_t> sine_phrase(double seconds) {
  constexpr int RATE = 22050;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * RATE));
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] =
        static_cast<std::int16_t>(12000 * std::sin(2 * 3.14159265 * 440 * static_cast<double>(i) / RATE));
  return samples;
}

TEST(OutputDevice, PlaysOnTheChosenSinkFallsBackWhenItGoesAndReturnsWhenItIsBack) {
  if (!test::on_path("pulseaudio") || !test::on_path("parec"))
    GTEST_SKIP() << "no PulseAudio on this machine";
  test::PulseServer pulse("vocarel_audio_device");
  ASSERT_TRUE(pulse.ready()) << "the private sound server did not start";
  ASSERT_FALSE(pulse.add_sink("main_out", "Vocarel-Main").empty());
  std::string cable = pulse.add_sink("cable", "Vocarel-Cable");
  ASSERT_FALSE(cable.empty());
  ASSERT_TRUE(pulse.set_default("main_out"));
  const auto main_ears = pulse.record("main_out");
  auto cable_ears = pulse.record("cable");
  ::setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  set_mixer_idle_close_after(10s);  // one opening for the whole test unless a device moves it

  Notes notes;
  set_output_device_listener([&notes](const AudioOutputNote& note) {
    std::lock_guard lock(notes.mutex);
    notes.heard.push_back(note);
  });
  const auto devices = playback_devices();
  EXPECT_NE(std::find(devices.begin(), devices.end(), "Vocarel-Cable"), devices.end());
  EXPECT_NE(std::find(devices.begin(), devices.end(), "Vocarel-Main"), devices.end());

  // 1. On the chosen sink, and not on the default.
  set_output_device("Vocarel-Cable");
  const auto tones = make_tone_player();
  std::this_thread::sleep_for(300ms);  // the recorders are running
  auto main_mark = size_of(main_ears);
  auto cable_mark = size_of(cable_ears);
  ASSERT_TRUE(tones->beep(440, 400));
  std::this_thread::sleep_for(400ms);  // what the monitors still hold
  EXPECT_GT(sounding_seconds(cable_ears, cable_mark), 0.3);
  EXPECT_EQ(sounding_seconds(main_ears, main_mark), 0.0) << "heard on the default too";

  // 2. Unplugged in the middle of a phrase: one note, and the rest of it on the default.
  main_mark = size_of(main_ears);
  const auto started = std::chrono::steady_clock::now();
  std::thread playing([] {
    const std::atomic<bool> stop{false};
    const auto phrase = open_speaker_output(PhraseFormat{PhraseEncoding::pcm16, 22050, 1, 1.0}, stop);
    phrase->pcm(sine_phrase(2.0));
    phrase->finish();
  });
  std::this_thread::sleep_for(700ms);
  ASSERT_TRUE(pulse.remove_module(cable));
  ASSERT_TRUE(notes.wait_for(1, 3s)) << "no note of the device going";
  playing.join();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  {
    std::lock_guard lock(notes.mutex);
    EXPECT_TRUE(notes.heard[0].fell_back);
    EXPECT_EQ(notes.heard[0].device, "Vocarel-Cable");
  }
  std::this_thread::sleep_for(300ms);
  EXPECT_GT(sounding_seconds(main_ears, main_mark), 0.8) << "the rest of the phrase was lost";
  EXPECT_LT(took, 3.5) << "the phrase started over instead of going on";

  // 3. Plugged in again: back to it, with a note, and the default hears nothing more.
  cable = pulse.add_sink("cable", "Vocarel-Cable");
  ASSERT_FALSE(cable.empty());
  cable_ears = pulse.record("cable");
  ASSERT_TRUE(notes.wait_for(2, 3s)) << "no note of the device coming back";
  {
    std::lock_guard lock(notes.mutex);
    EXPECT_FALSE(notes.heard[1].fell_back);
  }
  std::this_thread::sleep_for(300ms);
  main_mark = size_of(main_ears);
  cable_mark = size_of(cable_ears);
  ASSERT_TRUE(tones->beep(660, 400));
  std::this_thread::sleep_for(400ms);
  EXPECT_GT(sounding_seconds(cable_ears, cable_mark), 0.3);
  EXPECT_EQ(sounding_seconds(main_ears, main_mark), 0.0);

  set_output_device_listener({});
  set_output_device("");
}

}  // namespace
}  // namespace vocarel
