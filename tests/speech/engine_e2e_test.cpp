// The whole speech queue with its real pieces: espeak-ng, the WAV gain, the online client against
// a loopback service, and SDL2_mixer writing to its disk driver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "base/wav/wav_file.h"
#include "core/online_voice_fallback.h"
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
  render_wav_file(*make_speech_synthesizer(), text, file, 175, "");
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

// One recording for the whole program: the disk driver's file is chosen when the mixer first opens.
test::DiskAudio& recording() {
  static test::DiskAudio audio("engine_e2e");
  return audio;
}

TEST(SpeechEngine, LocalAndOnlinePhrasesOfTwoNarratorsComeOutInQueueOrder) {
  test::DiskAudio& disk = recording();
  test::FakeEdgeServer server(test::read_file_bytes(VOCAREL_SPEECH_FIXTURES "/tone_440hz_500ms.mp3"));

  const std::string first = "one two three", last = "four five six";
  const double local_seconds = expected_local_seconds(first) + expected_local_seconds(last);

  // The real pieces, with a count of finished playbacks so the test knows when the queue is done.
  auto parts = test::real_speech_parts(test::online_voice_at(server.url()));
  parts.online_fallback = false;  // the phrase of the unknown voice is dropped, not stood in for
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
  parts.open_output = test::noting_output(parts.open_output, [note](const PhraseFormat& format) {
    note(format.encoding == PhraseEncoding::pcm16 ? "wav" : "mp3");
  });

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

TEST(SpeechEngine, ASkipCutsAStreamingPhraseAtOnceAndTheNextOneFollows) {
  test::DiskAudio& disk = recording();
  auto parts = test::real_speech_parts();
  auto finished = std::make_shared<std::atomic<int>>(0);
  parts.open_output =
      test::noting_output(parts.open_output, [finished](const PhraseFormat&) { ++*finished; });
  TTSEngine engine(parts);
  const auto sound_since = [&disk](std::uintmax_t mark) {
    return test::seconds(test::non_silent_frames(disk.since(mark)));
  };
  const auto wait_for = [](const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    return done();
  };

  // Some five seconds of speech, skipped once it is heard.
  auto mark = disk.mark();
  engine.speak("tiktok", "one two three four five six seven eight nine ten eleven twelve thirteen fourteen");
  ASSERT_TRUE(wait_for([&] { return sound_since(mark) > 0.2; }));
  const auto skipped_at = std::chrono::steady_clock::now();
  engine.skip_current();
  ASSERT_TRUE(wait_for([&] { return *finished >= 1; }));
  EXPECT_LT(std::chrono::steady_clock::now() - skipped_at, 100ms) << "the worker is free at once";
  std::this_thread::sleep_for(60ms);  // a buffer already handed to the device may still play out
  mark = disk.mark();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(sound_since(mark), 0.0) << "nothing of the skipped phrase sounds after the skip";

  // The next phrase is heard whole.
  const std::string next = "one two three";
  const double expected = expected_local_seconds(next);
  engine.speak("tiktok", next);
  ASSERT_TRUE(wait_for([&] { return *finished >= 2; }));
  std::this_thread::sleep_for(150ms);
  EXPECT_NEAR(sound_since(mark), expected, expected * 0.1 + 0.02);
}

// The system's synthesizer, noting the voice of each phrase it renders.
class VoiceNotingSynthesizer : public SpeechSynthesizer {
 public:
  explicit VoiceNotingSynthesizer(std::function<void(const std::string&)> note) : _note(std::move(note)) {}
  std::vector<SynthVoice> voices() override { return _real->voices(); }
  void render(const std::string& text, int rate_wpm, const std::string& voice_id,
              PcmReceiver& receiver) override {
    _real->render(text, rate_wpm, voice_id, receiver);
    _note(voice_id);
  }

 private:
  std::unique_ptr<SpeechSynthesizer> _real = make_speech_synthesizer();
  std::function<void(const std::string&)> _note;
};

TEST(SpeechEngine, AnUnreachableOnlineServiceIsStoodInForByALocalVoiceUntilItComesBack) {
  unsigned short port = 0;
  {
    test::FakeEdgeServer gone("");
    port = gone.port();  // closed once it is gone
  }
  auto online = test::online_voice_at("ws://127.0.0.1:" + std::to_string(port));
  online.skew = std::make_shared<edge_tts::ClockSkew>();
  online.schemes = std::make_shared<edge_tts::TokenSchemeMemory>();
  auto parts = test::real_speech_parts(online);

  struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> plays;  // "wav <voice>" or "mp3"
    std::string last_voice;
    std::vector<SpeechFailureReport> reports;
  };
  auto seen = std::make_shared<Seen>();
  parts.make_synthesizer = [seen]() -> std::unique_ptr<SpeechSynthesizer> {
    return std::make_unique<VoiceNotingSynthesizer>([seen](const std::string& voice) {
      std::lock_guard lock(seen->mutex);
      seen->last_voice = voice;
    });
  };
  const auto note = [seen](const std::string& what) {
    std::lock_guard lock(seen->mutex);
    seen->plays.push_back(what == "wav" ? "wav " + seen->last_voice : what);
    seen->changed.notify_all();
  };
  // Heard nowhere: the test is about which voice speaks.
  class Silent : public PhraseOutput {
   public:
    void pcm(std::span<const std::int16_t>) override {}
    void mp3(std::span<const std::uint8_t>) override {}
    void finish() override {}
  };
  parts.open_output = test::noting_output(
      [](const PhraseFormat&, const std::atomic<bool>&) { return std::make_unique<Silent>(); },
      [note](const PhraseFormat& format) { note(format.encoding == PhraseEncoding::pcm16 ? "wav" : "mp3"); });
  auto clock_s = std::make_shared<std::atomic<long long>>(0);
  parts.now = [start = std::chrono::steady_clock::now(), clock_s] {
    return start + std::chrono::seconds(clock_s->load());
  };
  const auto plays_after = [&](std::size_t count) {
    std::unique_lock lock(seen->mutex);
    EXPECT_TRUE(seen->changed.wait_for(lock, 3s, [&] { return seen->plays.size() >= count; }))
        << "phrase " << count << " was not heard within 3 s";
    return seen->plays;
  };

  // The voice that should stand in: the system's Brazilian Portuguese one.
  const auto stand_in = stand_in_voice(make_speech_synthesizer()->voices(), "pt-BR-FranciscaNeural");
  ASSERT_TRUE(stand_in) << "the system synthesizer has no pt-BR voice";

  testing::internal::CaptureStdout();
  TTSEngine engine(parts, [seen](const SpeechFailureReport& report) {
    std::lock_guard lock(seen->mutex);
    seen->reports.push_back(report);
  });
  engine.configure("tiktok", "edge:pt-BR-FranciscaNeural", 175, 1.0);
  engine.speak("tiktok", "Teste de voz");
  EXPECT_EQ(plays_after(1).back(), "wav " + *stand_in);
  engine.speak("tiktok", "Outra mensagem");
  EXPECT_EQ(plays_after(2).back(), "wav " + *stand_in);

  // The service is back; once the online voice's rest is over it speaks again.
  test::FakeEdgeServer back(test::read_file_bytes(VOCAREL_SPEECH_FIXTURES "/tone_440hz_500ms.mp3"), port);
  clock_s->fetch_add(61);
  engine.speak("tiktok", "De volta");
  EXPECT_EQ(plays_after(3).back(), "mp3");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(back.received().size(), 1u);

  std::lock_guard lock(seen->mutex);
  ASSERT_EQ(seen->reports.size(), 1u) << "the window hears of it once";
  EXPECT_EQ(seen->reports[0].kind, SpeechFailureKind::online_standing_in);
  EXPECT_NE(seen->reports[0].detail.find("cannot connect"), std::string::npos) << seen->reports[0].detail;
}

}  // namespace
}  // namespace vocarel
