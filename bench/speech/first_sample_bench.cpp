// From a comment handed to the speech queue to its first audible sample at the audio device,
// for a local voice and for an online voice against a loopback stand-in of the service, each
// against its floor measured in the same round: the synthesizer's first piece of sound (local;
// target: at most 1.2 x the floor + 5 ms) and the arrival of the first audio frame (online;
// target: at most the floor + 20 ms).
//
// The device is SDL's disk driver writing to /dev/null with no pacing delay, so that the time a
// real device spends waiting for its next buffer period (up to one 1024-frame period, about
// 23 ms, the same for any player) is not counted; "audible" is the first sample that is not
// silence in the mixer's output, seen by a post-mix hook.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/tts_engine.h"
#include "platform/audio/mixer_api.h"
#include "platform/audio/sdl_mixer.h"
#include "tests/speech/fake_edge_server.h"
#include "tests/speech/real_speech_parts.h"

using namespace vocarel;
using Clock = std::chrono::steady_clock;

namespace {

const std::string PHRASE =
    "Maria disse: obrigado pelo presente, pessoal! Hoje a live vai até tarde, fiquem por aqui e chamem os "
    "amigos.";
constexpr const char* LOCAL_VOICE = "roa/pt-BR";
constexpr const char* ONLINE_VOICE = "edge:pt-BR-FranciscaNeural";
constexpr int RUNS = 25;

std::int64_t now_ns() { return Clock::now().time_since_epoch().count(); }

std::atomic<bool> armed{false};
std::atomic<std::int64_t> audible_ns{0};  // the first sample that is not silence, at the device
std::atomic<std::int64_t> floor_ns{0};    // the first sound made, or the first frame received
std::atomic<std::int64_t> made_ns{0};     // the whole phrase synthesized (local voice)

void on_mixed(void*, Uint8* stream, int len) {
  if (!armed.load()) return;
  const auto* samples = reinterpret_cast<const std::int16_t*>(stream);
  for (int i = 0; i < len / 2; ++i)
    if (samples[i] != 0) {
      audible_ns = now_ns();
      armed = false;
      return;
    }
}

void note_floor() {
  std::int64_t none = 0;
  floor_ns.compare_exchange_strong(none, now_ns());
}

// Passes the real synthesizer's samples on, noting when the first piece with sound came.
class FloorNotingReceiver : public PcmReceiver {
 public:
  explicit FloorNotingReceiver(PcmReceiver& inner) : _inner(inner) {}
  void start(int sample_rate, int channels) override { _inner.start(sample_rate, channels); }
  bool samples(std::span<const std::int16_t> samples) override {
    if (std::any_of(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; })) note_floor();
    return _inner.samples(samples);
  }

 private:
  PcmReceiver& _inner;
};

class FloorNotingSynthesizer : public SpeechSynthesizer {
 public:
  std::vector<SynthVoice> voices() override { return _real->voices(); }
  void render(const std::string& text, int rate_wpm, const std::string& voice_id,
              PcmReceiver& receiver) override {
    FloorNotingReceiver noting(receiver);
    _real->render(text, rate_wpm, voice_id, noting);
    made_ns = now_ns();
  }

 private:
  std::unique_ptr<SpeechSynthesizer> _real = make_speech_synthesizer();
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

double ms_between(std::int64_t start_ns, std::int64_t end_ns) {
  return static_cast<double>(end_ns - start_ns) / 1e6;
}

struct Done {
  std::mutex mutex;
  std::condition_variable cv;
  int count = 0;
};

struct Figures {
  std::vector<double> floor, audible, made;
};

// One phrase through the queue: the floor and the first audible sample, from speak().
void one_round(TTSEngine& engine, const std::string& narrator, Done& done, int expected, Figures& figures) {
  audible_ns = 0;
  floor_ns = 0;
  made_ns = 0;
  armed = true;
  const std::int64_t start = now_ns();
  engine.speak(narrator, PHRASE);
  std::unique_lock lock(done.mutex);
  done.cv.wait(lock, [&] { return done.count >= expected; });
  figures.floor.push_back(ms_between(start, floor_ns.load()));
  figures.audible.push_back(ms_between(start, audible_ns.load()));
  if (made_ns.load() != 0) figures.made.push_back(ms_between(start, made_ns.load()));
}

bool report(const char* what, const char* floor_name, const Figures& f, double factor, double slack_ms) {
  const double floor = median(f.floor), audible = median(f.audible);
  const double target = factor * floor + slack_ms;
  std::printf(
      "%s: %s median %.3f ms (p90 %.3f); first audible sample median %.3f ms (p90 %.3f); target <= %.3f ms\n",
      what, floor_name, floor, percentile(f.floor, 0.9), audible, percentile(f.audible, 0.9), target);
  return audible <= target;
}

}  // namespace

int main() {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  ::setenv("SDL_DISKAUDIODELAY", "0", 1);
  const MixerHold output;  // open for the whole run: the post-mix hook belongs to the open output
  mixer_api().SetPostMix(on_mixed, nullptr);

  test::FakeEdgeServer server(test::read_file_bytes(VOCAREL_SPEECH_FIXTURES "/tone_440hz_500ms.mp3"));
  auto parts = test::real_speech_parts(test::online_voice_at(server.url()));
  parts.online_fallback = false;
  parts.make_synthesizer = [] { return std::make_unique<FloorNotingSynthesizer>(); };
  parts.synth_online = [real = parts.synth_online](
                           const std::string& text, const std::string& voice_id, int rate,
                           const std::function<void(std::span<const std::uint8_t>)>& on_audio) {
    real(text, voice_id, rate, [&on_audio](std::span<const std::uint8_t> bytes) {
      note_floor();
      on_audio(bytes);
    });
  };
  auto done = std::make_shared<Done>();
  parts.open_output = test::noting_output(parts.open_output, [done](const PhraseFormat&) {
    std::lock_guard lock(done->mutex);
    ++done->count;
    done->cv.notify_all();
  });
  TTSEngine engine(parts);
  engine.configure("tiktok", LOCAL_VOICE, 175, 1.0);
  engine.configure("youtube", ONLINE_VOICE, 175, 1.0);

  // The two voices take turns, the one going first alternating round by round, so both see the
  // same machine conditions; one round of each first warms the caches and the decoder.
  Figures local, online, warm;
  int expected = 0;
  one_round(engine, "tiktok", *done, ++expected, warm);
  one_round(engine, "youtube", *done, ++expected, warm);
  for (int i = 0; i < RUNS; ++i) {
    if (i % 2 == 0) {
      one_round(engine, "tiktok", *done, ++expected, local);
      one_round(engine, "youtube", *done, ++expected, online);
    } else {
      one_round(engine, "youtube", *done, ++expected, online);
      one_round(engine, "tiktok", *done, ++expected, local);
    }
  }
  std::printf("comment -> first audible sample, %d rounds of each voice\n", RUNS);
  const bool local_ok = report("local voice", "synthesizer's first sound", local, 1.2, 5.0);
  // What a phrase waited for when it was synthesized whole before it was heard.
  std::printf(
      "local voice: whole phrase synthesized after %.3f ms (median): the first sample comes %.1f%% of "
      "the way into it\n",
      median(local.made), 100 * median(local.audible) / median(local.made));
  const bool online_ok = report("online voice", "first audio frame received", online, 1.0, 20.0);
  const bool ok = local_ok && online_ok;
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  std::fflush(stdout);
  std::_Exit(ok ? 0 : 1);  // the speech worker is detached and still waiting
}
