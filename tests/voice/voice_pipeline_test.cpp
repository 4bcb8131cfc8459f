// The real recognizer end to end: SDL's disk audio driver plays a spoken phrase into the
// capture, our detector cuts it, our encoder makes the FLAC and a loopback stand-in of the web
// speech service transcribes it, up to the command reaching the listener's callback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "core/i18n.h"
#include "core/runtime_settings.h"
#include "core/voice_commands.h"
#include "platform/recognizer/phrase_detector.h"
#include "platform/recognizer/web_speech_recognizer.h"
#include "tests/voice/fake_speech_server.h"
#include "tests/voice/flac_check.h"
#include "tests/voice/test_wait.h"

namespace vocarel {
namespace {

namespace fs = std::filesystem;
using testing::FakeSpeechServer;
using testing::wait_until;

// Reads headerless 16-bit samples. The bytes are copied as they are, so the host must be
// little-endian like the files sox writes here. An odd last byte is dropped by the division, and a
// file that cannot be opened gives an empty vector.
std::vector<std::int16_t> read_raw(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// Summed as double because the squares soon outgrow an int: a sample of -32768 squared is
// 1073741824, and two of those already exceed the 32-bit maximum.
double energy_sum(const std::vector<std::int16_t>& samples) {
  double sum = 0;
  for (const std::int16_t s : samples) sum += static_cast<double>(s) * s;
  return sum;
}

// Chooses the file SDL's disk driver plays as the microphone. The environment belongs to the whole
// process, so set it before the device is opened and while no worker is running.
void use_microphone_input(const fs::path& raw) { setenv("SDL_DISKAUDIOFILEIN", raw.c_str(), 1); }

// Passes every call to the real recognizer and counts how each one ended.
class ObservedRecognizer : public SpeechRecognizer {
 public:
  explicit ObservedRecognizer(std::shared_ptr<SpeechRecognizer> inner) : _inner(std::move(inner)) {}
  void use_default_microphone() override { _inner->use_default_microphone(); }
  void adjust_for_ambient_noise(int duration_ms) override { _inner->adjust_for_ambient_noise(duration_ms); }
  AudioClip listen(int start_timeout_ms, int phrase_limit_ms) override {
    // Counted on entry, so a count of two means that a second capture has begun, not that it has
    // ended.
    ++listens;
    try {
      return _inner->listen(start_timeout_ms, phrase_limit_ms);
    } catch (const WaitTimeoutError&) {
      ++wait_timeouts;
      // Rethrown as it was, so the listener handles the failure as if this wrapper were not there.
      throw;
    }
  }
  std::string recognize(const AudioClip& audio, const std::string& language) override {
    try {
      return _inner->recognize(audio, language);
    } catch (const RequestError&) {
      ++request_failures;
      throw;
    }
  }
  // Atomic because the worker counts while the test's thread polls.
  std::atomic<int> listens{0};
  std::atomic<int> wait_timeouts{0};
  std::atomic<int> request_failures{0};

 private:
  std::shared_ptr<SpeechRecognizer> _inner;
};

class VoicePipelineTest : public ::testing::Test {
 protected:
  // Makes the recordings once for all tests of the suite and points SDL at its disk driver before
  // any of them opens a device.
  static void SetUpTestSuite() {
    // The process id keeps test processes running at the same time out of each other's recordings.
    dir = fs::temp_directory_path() / ("vocarel_voice_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path wav = dir / "spoken.wav";
    // Speech alone, then with 1.5 s of room silence around it, as 16 kHz mono 16-bit samples.
    const std::string make = "espeak-ng -v pt-br -w '" + wav.string() + "' 'oi francisca' && sox '" +
                             wav.string() + "' -r 16000 -c 1 -b 16 -e signed-integer -L -t raw '" +
                             (dir / "speech.raw").string() + "' && sox '" + wav.string() +
                             "' -r 16000 -c 1 -b 16 -e signed-integer -L -t raw '" +
                             (dir / "phrase.raw").string() + "' pad 1.5 1.5";
    // The commands are chained with &&, so a failure of any of the three, or a missing tool, gives
    // a non-zero result here.
    ASSERT_EQ(std::system(make.c_str()), 0) << "espeak-ng and sox make the recording";
    // An empty file serves as silence: when its input runs out, the disk driver fills the buffers
    // with silence.
    std::ofstream(dir / "silence.raw", std::ios::binary).flush();

    setenv("SDL_AUDIODRIVER", "disk", 1);
    // Anything the driver plays goes to /dev/null instead of a file in the working directory.
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    // Eight times faster than real time: the detector counts audio, not wall-clock time.
    setenv("SDL_DISKAUDIODELAY", "8", 1);
    // An address inherited from the caller's environment must not leak into the tests; the one
    // that needs it sets its own.
    unsetenv(ENV_SPEECH_URL);
    set_language("en");  // the failure texts below are the English ones
  }
  static void TearDownTestSuite() {
    fs::remove_all(dir);
    // The language is global to the process, so it is set back to Portuguese for whatever runs
    // next.
    set_language("pt");
  }

  // Replaces the service address and leaves the other settings at their defaults.
  static RecognizerSettings settings_for(const std::string& url) {
    RecognizerSettings settings;
    settings.service.url = url;
    return settings;
  }

  static inline fs::path dir;
};

TEST_F(VoicePipelineTest, RecordedPhraseIsCutEncodedAndTranscribed) {
  use_microphone_input(dir / "phrase.raw");
  FakeSpeechServer server;
  server.answer_with(200, testing::speech_answer("oi francisca"));
  WebSpeechRecognizer recognizer(settings_for(server.url()));

  recognizer.use_default_microphone();
  // One second of calibration fits within the 1.5 s of silence before the speech, so the voice
  // does not raise the threshold.
  recognizer.adjust_for_ambient_noise(1000);
  EXPECT_LT(recognizer.energy_threshold(), 300) << "calibrated on the quiet lead-in";
  const AudioClip clip = recognizer.listen(5000, 6000);

  // The whole phrase, with no more than half a second of quiet on each side.
  const std::vector<std::int16_t> speech = read_raw(dir / "speech.raw");
  EXPECT_EQ(clip.sample_rate_hz, 16000);
  // Compares energy because the clip starts at an offset the test does not know, which rules out
  // comparing sample by sample. Losing a syllable at either end would push the sum below 99
  // percent.
  EXPECT_GE(energy_sum(clip.samples), 0.99 * energy_sum(speech));
  // At 16 kHz, 16000 samples are one second, half of it for each side. The further 2048 samples
  // allow 128 ms of slack.
  EXPECT_LE(clip.samples.size(), speech.size() + 16000 + 2 * 1024);

  EXPECT_EQ(recognizer.recognize(clip, "pt-BR"), "oi francisca");
  ASSERT_EQ(server.requests().size(), 1u);
  const testing::SpeechRequest request = server.requests()[0];
  EXPECT_EQ(request.content_type, "audio/x-flac; rate=16000");
  EXPECT_EQ(request.query.at("lang"), "pt-BR");
  EXPECT_EQ(request.query.at("key"), DEFAULT_SPEECH_API_KEY);
  const testing::DecodedFlac uploaded = testing::decode_flac(request.body);
  EXPECT_TRUE(uploaded.ok);
  EXPECT_EQ(uploaded.sample_rate_hz, 16000u);
  // FLAC is lossless, so the decoded upload must equal the captured clip sample for sample.
  EXPECT_EQ(uploaded.samples, clip.samples);
}

TEST_F(VoicePipelineTest, SilenceTimesOutAndARefusedRequestFails) {
  use_microphone_input(dir / "silence.raw");
  WebSpeechRecognizer recognizer(settings_for(testing::refused_url()));
  recognizer.adjust_for_ambient_noise(1000);
  // One second without speech must end in a time-out and not in an empty clip.
  EXPECT_THROW(recognizer.listen(1000, 6000), WaitTimeoutError);

  // The recognizer stays the same and keeps the threshold it calibrated on silence; just the input
  // changes, for the next time the device is opened.
  use_microphone_input(dir / "phrase.raw");
  const AudioClip clip = recognizer.listen(5000, 6000);
  EXPECT_THROW(recognizer.recognize(clip, "pt-BR"), RequestError);

  // No such file was made, so the driver cannot open its input.
  use_microphone_input(dir / "missing.raw");
  // A plain EXPECT_THROW would not let the message be examined. Only its opening words are
  // checked, because the cause after them comes from elsewhere.
  try {
    recognizer.adjust_for_ambient_noise(1000);
    ADD_FAILURE() << "opened a microphone that cannot exist";
  } catch (const MicrophoneError& e) {
    EXPECT_NE(std::string(e.what()).find("Could not open the microphone"), std::string::npos) << e.what();
  }
}

// The default settings, or the given address.
RecognizerSettings listener_settings(const std::string& url) {
  RecognizerSettings settings;
  // An empty address keeps the default one.
  if (!url.empty()) settings.service.url = url;
  return settings;
}

// A listener over the real recognizer that records its reports as text.
class ListenerRun {
 public:
  // The wrapper is shared between this object, which reads its counters, and the listener. The
  // local pointer is handed over at the end, so two owners are left, plus the worker while it
  // runs.
  explicit ListenerRun(const std::string& url) {
    auto observed = std::make_shared<ObservedRecognizer>(make_default_recognizer(listener_settings(url)));
    recognizer = observed;
    watched = observed;
    listener = std::make_unique<VoiceCommands>(
        [this](const std::string& id, const std::string& heard) { add("command " + id + " " + heard); },
        [this](VoiceStatus status, const std::string& detail) {
          // Gives "ouvindo" alone when there is no detail, and "erro" followed by a blank and the
          // text when there is.
          add(std::string(status_word(status)) + (detail.empty() ? "" : " " + detail));
        },
        "pt-BR", std::move(observed));
    listener->set_commands(VOICE_COMMANDS);
  }
  // Waits for the worker to end, so the next run may change the microphone's input.
  ~ListenerRun() {
    // Both known owners must go before the wait, or the weak pointer could never expire. The limit
    // is twice the usual one, as the worker may first have to finish a real capture. The callbacks
    // use the list and its mutex, so these must still exist until the worker has ended.
    listener.reset();
    recognizer.reset();
    EXPECT_TRUE(wait_until([&] { return watched.expired(); }, std::chrono::milliseconds(20000)));
  }
  std::vector<std::string> reports() {
    std::lock_guard lock(_mutex);
    return _reports;
  }
  std::shared_ptr<ObservedRecognizer> recognizer;
  std::weak_ptr<ObservedRecognizer> watched;
  std::unique_ptr<VoiceCommands> listener;

 private:
  void add(std::string report) {
    std::lock_guard lock(_mutex);
    _reports.push_back(std::move(report));
  }
  // Guards the reports, which come from the worker and from the thread that calls stop().
  std::mutex _mutex;
  std::vector<std::string> _reports;
};

TEST_F(VoicePipelineTest, SpokenCommandReachesTheListenersCallback) {
  use_microphone_input(dir / "phrase.raw");
  FakeSpeechServer server;
  server.answer_with(200, testing::speech_answer("oi francisca"));
  // Set before the settings are read in the block below, since the address reaches the listener
  // through them.
  setenv(ENV_SPEECH_URL, server.url().c_str(), 1);
  {
    ListenerRun run(read_runtime_settings({}).speech_url);  // as a whole-program run reads it
    run.listener->start();
    // Waits for at least two reports and checks just the first two: the phrase may be played again
    // at a later capture and add more.
    ASSERT_TRUE(wait_until([&] { return run.reports().size() >= 2; }, std::chrono::milliseconds(20000)));
    run.listener->stop();
    const std::vector<std::string> reports = run.reports();
    EXPECT_EQ(reports[0], "ouvindo");
    EXPECT_EQ(reports[1], "command greet oi francisca");
  }
  // The block above has ended the worker by now, so the environment is not changed under a running
  // thread.
  unsetenv(ENV_SPEECH_URL);
  EXPECT_TRUE(testing::decode_flac(server.requests().at(0).body).ok);
}

TEST_F(VoicePipelineTest, ListenerKeepsListeningThroughSilenceAndRefusedRequests) {
  use_microphone_input(dir / "silence.raw");
  {
    // Declared before the run, so the server is still there while the run's destructor waits for
    // the worker.
    FakeSpeechServer server;
    ListenerRun run(server.url());
    run.listener->start();
    // A second time-out shows that the worker came back to listening after the first.
    EXPECT_TRUE(
        wait_until([&] { return run.recognizer->wait_timeouts >= 2; }, std::chrono::milliseconds(20000)));
    run.listener->stop();
    EXPECT_EQ(run.reports(), (std::vector<std::string>{"ouvindo", "parado"}));
    // Silence never becomes a clip, so nothing may have been sent.
    EXPECT_TRUE(server.requests().empty());
  }

  use_microphone_input(dir / "phrase.raw");
  {
    ListenerRun run(testing::refused_url());
    run.listener->start();
    // One refused request and a second capture together show that the failure did not end the
    // worker.
    EXPECT_TRUE(
        wait_until([&] { return run.recognizer->request_failures >= 1 && run.recognizer->listens >= 2; },
                   std::chrono::milliseconds(20000)));
    run.listener->stop();
    // The refused request is said once, and listening goes on.
    const auto reports = run.reports();
    // Exactly three, even if the phrase was played and refused again before the stop, because the
    // same reason is said once.
    ASSERT_EQ(reports.size(), 3u) << ::testing::PrintToString(reports);
    EXPECT_EQ(reports[0], "ouvindo");
    // rfind with position 0 looks at the start alone, so this is a prefix test; the rest of the
    // text is the connection's own error.
    EXPECT_EQ(reports[1].rfind("erro Recognition connection failed: ", 0), 0u) << reports[1];
    EXPECT_EQ(reports[2], "parado");
  }
}

TEST_F(VoicePipelineTest, MicrophoneThatCannotOpenIsReportedOnce) {
  use_microphone_input(dir / "missing.raw");
  ListenerRun run(testing::refused_url());
  run.listener->start();
  // Two owners, the run's pointer and the listener's, mean that the worker has given up its share
  // and ended, so no further report can follow.
  ASSERT_TRUE(wait_until([&] { return run.watched.use_count() == 2; }, std::chrono::milliseconds(20000)));
  const std::vector<std::string> reports = run.reports();
  // A single report: the worker neither announced that it was listening nor tried the microphone
  // again.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("erro Could not open the microphone: ", 0), 0u) << reports[0];
}

}  // namespace
}  // namespace vocarel
