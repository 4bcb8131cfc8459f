// The speech queue with its real pieces (espeak-ng, SDL2_mixer on the disk driver, our online
// voice client) while the online voice service fails: the phrase is dropped with the
// "[TTS erro]" line, the queue goes on with the next phrase, and the service is used again as
// soon as it answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "core/edge_engine.h"
#include "core/tts_engine.h"
#include "platform/edge_tts/edge_tts_client.h"
#include "tests/faults/fault_gate.h"
#include "tests/faults/fault_matrix.h"
#include "tests/speech/fake_edge_server.h"
#include "tests/speech/real_speech_parts.h"

namespace vocarel::testing {
namespace {

using namespace std::chrono_literals;

constexpr int TIMEOUT_MS = 300;  // production: 10 s to connect, 60 s between frames
constexpr const char* ONLINE_VOICE = "edge:pt-BR-FranciscaNeural";
constexpr const char* SERVICE_PATH = "/consumer/speech/synthesize/readaloud/edge/v1";

// What the engine finished playing, in order.
struct Plays {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> done;

  void add(std::string what) {
    {
      std::lock_guard lock(mutex);
      done.push_back(std::move(what));
    }
    changed.notify_all();
  }
  bool wait(std::size_t count, std::chrono::milliseconds timeout = 20s) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return done.size() >= count; });
  }
  std::vector<std::string> list() {
    std::lock_guard lock(mutex);
    return done;
  }
};

// The real parts, with the online client pointed at url under scaled time-outs, and every
// finished playback noted.
TTSEngine::Parts engine_parts(const std::string& url, const std::shared_ptr<Plays>& plays) {
  auto parts = test::real_speech_parts();
  // The rows say what becomes of the phrase itself; the local stand-in has its own tests.
  parts.online_fallback = false;
  parts.synth_online = [url](const std::string& text, const std::string& voice_id, int rate,
                             const edge_tts::AudioCallback& on_audio) {
    edge_tts::EdgeTtsOptions options;
    options.service_url = url;
    options.timings.connect_timeout_ms = TIMEOUT_MS;
    options.timings.frame_gap_timeout_ms = TIMEOUT_MS;
    options.skew = std::make_shared<edge_tts::ClockSkew>();
    const std::string voice = is_edge_voice(voice_id) ? voice_id.substr(PREFIX.size()) : voice_id;
    edge_tts::EdgeTtsClient(options).stream(text, voice, _rate_to_percent(rate), on_audio);
  };
  parts.open_output = test::noting_output(parts.open_output, [plays](const PhraseFormat& format) {
    plays->add(format.encoding == PhraseEncoding::pcm16 ? "local" : "online");
  });
  return parts;
}

class SpeechFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Played to nowhere, about ten times faster than real time (a 1024-frame buffer every 2 ms).
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    ::setenv("SDL_DISKAUDIODELAY", "2", 1);
  }

  // Speaks a phrase in the online voice and then a local one; returns the line(s) the worker
  // wrote for the online one, once the local one has played.
  static std::string online_then_local(TTSEngine& engine, Plays& plays) {
    ::testing::internal::CaptureStdout();
    engine.speak("youtube", "online phrase");
    engine.speak("tiktok", "local phrase");
    const bool played = plays.wait(1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(played) << "the queue went on";
    return out;
  }

  std::string _mp3 = test::read_file_bytes(VOCAREL_SPEECH_FIXTURES "/tone_440hz_500ms.mp3");
};

TEST_F(SpeechFaults, ServiceFaultsDropThePhraseAndTheQueueGoesOn) {
  struct Case {
    Fault fault;
    std::string expected_line;  // without the trailing new line
  };
  const std::vector<Case> cases = {
      {Fault::refused, "[TTS erro] cannot connect to 127.0.0.1: Connection refused"},
      {Fault::stall, "[TTS erro] timed out connecting to the online voice service"},
      {Fault::http_403,
       "[TTS erro] the online voice service refused every token scheme (1, 2; HTTP 403); the browser version "
       "may be outdated"},
      {Fault::http_429, "[TTS erro] the online voice service refused the connection (HTTP 429)"},
      {Fault::http_503, "[TTS erro] the online voice service refused the connection (HTTP 503)"},
      {Fault::garbage, "[TTS erro] WebSocket upgrade failed: "},
      {Fault::cut, "[TTS erro] reading from the online voice service failed: "},
      {Fault::tls, "[TTS erro] TLS handshake with 127.0.0.1 failed: certificate verify failed"},
  };
  ASSERT_FALSE(_mp3.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(fault_name(c.fault));
    test::FakeEdgeServer service(_mp3);
    FaultGate gate(port_of(service.url()), c.fault);
    auto plays = std::make_shared<Plays>();
    TTSEngine engine(engine_parts(gate.url(c.fault == Fault::tls ? "wss" : "ws") + SERVICE_PATH, plays));
    engine.configure("youtube", ONLINE_VOICE, 175, 1.0);

    const std::string out = online_then_local(engine, *plays);
    EXPECT_EQ(out.rfind(c.expected_line, 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "one line for the one dropped phrase: " << out;
    EXPECT_EQ(plays->list(), std::vector<std::string>{"local"});

    std::string afterwards = "next phrase (local voice) plays";
    if (c.fault != Fault::tls) {
      gate.set_fault(Fault::none);
      engine.speak("youtube", "online again");
      ASSERT_TRUE(plays->wait(2));
      EXPECT_EQ(plays->list(), (std::vector<std::string>{"local", "online"}));
      afterwards += "; next online phrase plays once the service answers";
    }
    record_row({"Edge voice (TTSEngine)", fault_name(c.fault), out.substr(0, out.find('\n')), afterwards});
  }
}

// Faults in the middle of a turn, after the service accepted the request.
TEST_F(SpeechFaults, FaultsDuringATurnDropThePhraseAndTheQueueGoesOn) {
  struct Case {
    Fault fault;
    test::FakeEdgeServer::Behaviour behaviour;
    std::string expected_line;
  };
  const std::vector<Case> cases = {
      {Fault::stall, test::FakeEdgeServer::Behaviour::stall,
       "[TTS erro] timed out waiting for the online voice service to answer"},
      {Fault::cut, test::FakeEdgeServer::Behaviour::close_before_turn_end,
       "[TTS erro] the online voice service closed the connection before the speech was complete (code "
       "1000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fault_name(c.fault));
    test::FakeEdgeServer service(_mp3);
    service.set_behaviour(c.behaviour);
    auto plays = std::make_shared<Plays>();
    TTSEngine engine(engine_parts(service.url(), plays));
    engine.configure("youtube", ONLINE_VOICE, 175, 1.0);

    const std::string out = online_then_local(engine, *plays);
    EXPECT_EQ(out, c.expected_line + "\n");
    service.set_behaviour(test::FakeEdgeServer::Behaviour::speak);
    engine.speak("youtube", "online again");
    ASSERT_TRUE(plays->wait(2));
    EXPECT_EQ(plays->list(), (std::vector<std::string>{"local", "online"}));
    record_row({"Edge voice (mid-turn)", fault_name(c.fault), out.substr(0, out.find('\n')),
                "next phrase plays; next online phrase plays once the service answers"});
  }
}

}  // namespace
}  // namespace vocarel::testing
