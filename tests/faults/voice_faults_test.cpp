// The voice command listener over our real recognizer (phrase detector, FLAC, web speech
// client) while the web speech service fails: nothing is reported, the phrase is lost, the
// listener keeps listening, and the next phrase is understood once the service answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "core/i18n.h"
#include "core/voice_commands.h"
#include "platform/recognizer/web_speech_recognizer.h"
#include "tests/faults/fault_gate.h"
#include "tests/faults/fault_matrix.h"
#include "tests/faults/report_log.h"
#include "tests/voice/fake_speech_server.h"

namespace vocarel::testing {
namespace {

using namespace std::chrono_literals;

constexpr int RATE_HZ = 16000;
constexpr int SPEEDUP = 10;  // audio is delivered ten times faster than a microphone would

// A microphone in a quiet room where someone says a short phrase every 2.6 seconds: 1 s of
// faint noise, 0.6 s of a loud tone, 1 s of faint noise, over and over.
class RepeatingPhrase : public AudioSource {
 public:
  void find_device() override {}
  void open() override {}
  void close() override {}
  int sample_rate_hz() const override { return RATE_HZ; }
  std::vector<std::int16_t> read(std::size_t samples) override {
    std::vector<std::int16_t> out(samples);
    for (auto& sample : out) {
      const long at = _position++ % (RATE_HZ * 26 / 10);
      const bool speaking = at >= RATE_HZ && at < RATE_HZ * 16 / 10;
      sample = speaking ? static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440.0 * at / RATE_HZ))
                        : static_cast<std::int16_t>((at * 7919) % 61 - 30);
    }
    std::this_thread::sleep_for(
        std::chrono::microseconds(1'000'000LL * static_cast<long long>(samples) / RATE_HZ / SPEEDUP));
    return out;
  }

 private:
  long _position = 0;
};

// The real recognizer, with each failed transcription's message kept for the matrix.
class WatchedRecognizer : public SpeechRecognizer {
 public:
  explicit WatchedRecognizer(RecognizerSettings settings)
      : _inner(std::move(settings), std::make_unique<RepeatingPhrase>()) {}
  void use_default_microphone() override { _inner.use_default_microphone(); }
  void adjust_for_ambient_noise(int duration_ms) override { _inner.adjust_for_ambient_noise(duration_ms); }
  AudioClip listen(int start_timeout_ms, int phrase_limit_ms) override {
    return _inner.listen(start_timeout_ms, phrase_limit_ms);
  }
  std::string recognize(const AudioClip& audio, const std::string& language) override {
    try {
      return _inner.recognize(audio, language);
    } catch (const std::exception& e) {
      std::lock_guard lock(_mutex);
      _failures.emplace_back(e.what());
      throw;
    }
  }
  std::vector<std::string> failures() const {
    std::lock_guard lock(_mutex);
    return _failures;
  }

 private:
  WebSpeechRecognizer _inner;
  mutable std::mutex _mutex;
  std::vector<std::string> _failures;
};

bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

TEST(VoiceFaults, ServiceFaultsLoseThePhraseAreSaidOnceAndListeningGoesOn) {
  set_language("en");  // the failure texts below are the English ones
  struct Case {
    Fault fault;
    std::string expected_failure;  // the start of what the recognizer reported inside
  };
  const std::vector<Case> cases = {
      {Fault::refused, "Recognition connection failed: "},
      {Fault::stall, "Recognition connection failed: "},
      {Fault::http_403, "Recognition request failed: HTTP 403"},
      {Fault::http_429, "Recognition request failed: HTTP 429"},
      {Fault::http_503, "Recognition request failed: HTTP 503"},
      {Fault::garbage, "Recognition connection failed: "},
      {Fault::cut, "Recognition connection failed: "},
      {Fault::tls, "Recognition connection failed: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fault_name(c.fault));
    FakeSpeechServer service;
    service.answer_with(200, speech_answer("oi francisca"));
    FaultGate gate(port_of(service.url()), c.fault);
    // A cut inside the body: the answer announces its length, so the client knows it is short.
    gate.set_cut_after(8);

    RecognizerSettings settings;
    settings.service.url = gate.url(c.fault == Fault::tls ? "https" : "http") + "/speech-api/v2/recognize";
    // production: 10 s to connect, 15 s in all. The TLS case leaves a sanitizer build time
    // for its handshake, which would otherwise be told as a time-out, not as the certificate.
    settings.service.connect_timeout_ms = c.fault == Fault::tls ? 3000 : 300;
    settings.service.request_timeout_ms = c.fault == Fault::tls ? 3500 : 500;
    auto recognizer = std::make_shared<WatchedRecognizer>(settings);
    const std::weak_ptr<WatchedRecognizer> watched = recognizer;

    auto log = std::make_shared<ReportLog>();
    auto commands = std::make_shared<ReportLog>();  // (command id, heard text)
    VoiceTimings timings;
    timings.calibration_ms = 300;
    timings.start_timeout_ms = 3000;
    timings.phrase_limit_ms = 2000;
    timings.capture_failure_pause_ms = 50;
    auto listener = std::make_unique<VoiceCommands>(
        [commands](const std::string& id, const std::string& heard) { commands->add(id, heard); },
        [log](VoiceStatus status, const std::string& detail) {
          log->add(std::string(status_word(status)), detail);
        },
        "pt-BR", recognizer, timings);
    listener->set_commands(VOICE_COMMANDS);
    listener->start();

    // Two phrases lost to the fault, and the listener went on to capture a third.
    ASSERT_TRUE(wait_for([&] { return recognizer->failures().size() >= 2; }));
    const std::vector<std::string> failures = recognizer->failures();
    EXPECT_EQ(failures[0].rfind(c.expected_failure, 0), 0u) << failures[0];
    for (const std::string& failure : failures)
      EXPECT_EQ(failure.find(DEFAULT_SPEECH_API_KEY), std::string::npos)
          << "the key never shows: " << failure;
    // The failure is said once, however often it comes back, and listening goes on.
    EXPECT_EQ(log->reports(), (std::vector<Report>{{"ouvindo", ""}, {"erro", failures[0]}}));
    EXPECT_EQ(commands->size(), 0u);

    std::string afterwards;
    if (c.fault == Fault::tls) {
      const std::size_t lost = recognizer->failures().size();
      EXPECT_TRUE(wait_for([&] { return recognizer->failures().size() > lost; }));
      afterwards = "keeps capturing and sending each phrase";
    } else {
      gate.set_fault(Fault::none);
      ASSERT_TRUE(commands->wait_count("greet", 1));
      EXPECT_EQ(commands->reports().front(), (Report{"greet", "oi francisca"}));
      afterwards = "next phrase is understood once the service answers: greet";
    }
    listener->stop();
    std::vector<Report> expected = {{"ouvindo", ""}, {"erro", failures[0]}};
    if (c.fault != Fault::tls) expected.push_back({"ouvindo", ""});  // the service answered again
    expected.push_back({"parado", ""});
    EXPECT_EQ(log->reports(), expected);
    listener.reset();
    recognizer.reset();
    // The worker ends at its next look at the stop flag; until then it would send its phrases
    // to whatever listens on this port next.
    EXPECT_TRUE(wait_for([&] { return watched.expired(); }));
    record_row({"Voice commands (web speech)", fault_name(c.fault), "ouvindo, then erro once: " + failures[0],
                afterwards});
  }
  set_language("pt");
}

}  // namespace
}  // namespace vocarel::testing
