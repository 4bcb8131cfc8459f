// The whole speech queue with its real pieces: espeak-ng, the WAV gain, the online client against
// a loopback service, and SDL2_mixer writing to its disk driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/wav/wav_file.h"
#include "core/tts_engine.h"
#include "tests/speech/disk_audio.h"
#include "tests/speech/fake_edge_server.h"
#include "tests/speech/real_speech_parts.h"

namespace vocarel {
namespace {

using namespace std::chrono_literals;

// Non-silent frames of the local phrase as the output will carry them: the rendered samples that
// are not zero, at the output rate.
double expected_local_seconds(const std::string& text) {
  const auto file = std::filesystem::temp_directory_path() / "vocarel_e2e_expected.wav";
  make_speech_synthesizer()->render_to_wav(text, file, 175, "");
  const auto audio = read_wav_file(file);
  std::size_t sound = 0;
  for (std::size_t i = 0; i + 1 < audio.frames.size(); i += 2)
    sound += (audio.frames[i] | audio.frames[i + 1]) != 0;
  return static_cast<double>(sound) / audio.frame_rate;
}

// The longest run of 10 ms windows that look like the fixture's 440 Hz tone at half scale: a steady
// peak near 16384 and about nine zero crossings per window. Returns (first frame, frame count).
std::pair<std::size_t, std::size_t> find_tone(const std::vector<std::int16_t>& samples) {
  constexpr std::size_t WINDOW = test::OUTPUT_RATE / 100;
  const std::size_t frames = samples.size() / test::OUTPUT_CHANNELS;
  std::pair<std::size_t, std::size_t> best{0, 0};
  std::size_t run_start = 0, run = 0;
  for (std::size_t w = 0; w + WINDOW <= frames; w += WINDOW) {
    int peak = 0, crossings = 0;
    for (std::size_t f = w; f < w + WINDOW; ++f) {
      const int left = samples[f * test::OUTPUT_CHANNELS];
      peak = std::max(peak, std::abs(left));
      if (f > w && (left >= 0) != (samples[(f - 1) * test::OUTPUT_CHANNELS] >= 0)) ++crossings;
    }
    const bool tone = peak > 14000 && peak < 19000 && crossings >= 7 && crossings <= 11;
    if (tone) {
      if (run == 0) run_start = w;
      run += WINDOW;
      if (run > best.second) best = {run_start, run};
    } else {
      run = 0;
    }
  }
  return best;
}

TEST(SpeechEngine, LocalAndOnlinePhrasesOfTwoNarratorsComeOutInQueueOrder) {
  test::DiskAudio disk("engine_e2e");
  test::FakeEdgeServer server(test::read_file_bytes(VOCAREL_SPEECH_FIXTURES "/tone_440hz_500ms.mp3"));

  const std::string first = "one two three", last = "four five six";
  const double local_seconds = expected_local_seconds(first) + expected_local_seconds(last);

  // The real pieces, with a count of finished playbacks so the test knows when the queue is done.
  auto parts = test::real_speech_parts(test::online_voice_at(server.url()));
  parts.tmp_dir = std::filesystem::temp_directory_path() / "vocarel_engine_e2e";
  std::filesystem::create_directories(parts.tmp_dir);
  struct Done {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> plays;
  };
  auto done = std::make_shared<Done>();
  const auto note = [done](std::string what) {
    std::lock_guard lock(done->mutex);
    done->plays.push_back(std::move(what));
    done->changed.notify_all();
  };
  parts.play_wav = [real = parts.play_wav, note](const std::filesystem::path& file) {
    real(file);
    note("wav");
  };
  parts.play_mp3 = [real = parts.play_mp3, note](const std::filesystem::path& file, double volume) {
    real(file, volume);
    note("mp3");
  };

  const auto mark = disk.mark();
  testing::internal::CaptureStdout();
  TTSEngine engine(parts);
  engine.configure("youtube", "edge:en-US-AriaNeural", 175, 1.0);
  engine.configure("broken", "edge:xx-XX-NobodyNeural", 175, 1.0);
  engine.speak("tiktok", first);  // never configured: default local voice
  engine.speak("youtube", "<&> and more");
  engine.speak("broken", "this voice does not exist");
  engine.speak("tiktok", last);
  {
    std::unique_lock lock(done->mutex);
    ASSERT_TRUE(done->changed.wait_for(lock, 30s, [&] { return done->plays.size() >= 3; }));
    EXPECT_EQ(done->plays, (std::vector<std::string>{"wav", "mp3", "wav"}));
  }
  std::this_thread::sleep_for(150ms);  // the driver writes its last buffers
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(out,
            "[TTS erro] no audio was received from the online voice service (is the voice name right?)\n");
  const auto samples = disk.since(mark);
  const auto [tone_start, tone_frames] = find_tone(samples);
  EXPECT_NEAR(test::seconds(tone_frames), 0.5, 0.08);
  const std::vector<std::int16_t> before(samples.begin(),
                                         samples.begin() + tone_start * test::OUTPUT_CHANNELS);
  const std::vector<std::int16_t> after(samples.begin() + (tone_start + tone_frames) * test::OUTPUT_CHANNELS,
                                        samples.end());
  const double before_s = test::seconds(test::non_silent_frames(before));
  const double after_s = test::seconds(test::non_silent_frames(after));
  EXPECT_GT(before_s, 0.3);  // the first local phrase, before the online one
  EXPECT_GT(after_s, 0.3);   // the last local phrase, after it
  EXPECT_NEAR(before_s + after_s, local_seconds + 0.04, local_seconds * 0.1);  // + the tone's fringes

  const auto received = server.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_NE(received[0].text_frames.at(1).find(">&lt;&amp;&gt; and more</prosody>"), std::string::npos);
}

}  // namespace
}  // namespace vocarel
