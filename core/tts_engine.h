// The program's single speech output: one FIFO of (narrator, text) requests spoken one at a time
// by a background worker, with a voice record per narrator; and the voice catalogue.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/online_voice_fallback.h"
#include "core/phrase_output.h"
#include "core/speech_failure.h"
#include "core/speech_queue.h"
#include "core/synthesizer.h"
#include "core/voice_info.h"

namespace vocarel {

inline constexpr double BOOST = 3.0;  // digital gain of local voices at volume 1.0
// The loudest a local phrase's peak is made by the gain, as a fraction of full scale
// (about -1 dBFS): the look-ahead limiter turns loud syllables up less rather than clip them.
inline constexpr double PEAK_CEILING = 0.891;

inline constexpr std::array<std::string_view, 7> FEMALE_VOICE_HINTS = {
    "female", "maria", "zira", "helena", "heloisa", "camila", "luciana"};
inline constexpr std::array<std::string_view, 5> MALE_VOICE_HINTS = {"male", "daniel", "ricardo", "duncan",
                                                                     "guy"};

using SynthesizerFactory = std::function<std::unique_ptr<SpeechSynthesizer>()>;

// The catalogue: the local voices in the synthesizer's order, then the twelve online voices.
// A synthesizer that cannot be opened or listed still leaves the online voices; its failure
// message goes to *error (left empty on success) so the caller can show it.
std::vector<Voice> list_voices(const SynthesizerFactory& make_synthesizer, std::string* error = nullptr);

struct NarratorRecord {
  std::optional<std::string> voice_id;  // absent or empty: the default local voice
  int rate = NEUTRAL_RATE;              // words per minute
  double volume = 1.0;
};

class TTSEngine : public SpeechQueue {
 public:
  // What the engine speaks with; the composition root gives the real ones, tests fakes.
  struct Parts {
    SynthesizerFactory make_synthesizer;  // one new instance per local phrase
    // The online voice client: speaks text in the online voice voice_id (with PREFIX) at rate
    // (words per minute), handing the MP3 bytes of each audio frame to on_audio as it arrives,
    // and returns once the service has ended the turn. What on_audio throws is passed on.
    std::function<void(const std::string& text, const std::string& voice_id, int rate,
                       const std::function<void(std::span<const std::uint8_t>)>& on_audio)>
        synth_online;
    // Where each phrase is heard; opened on the worker when its first audio is ready.
    OpenPhraseOutput open_output;
    // Where a preview is heard instead, when given: a voice tried with a hear button is the
    // streamer's alone, even while the queue's phrases also go elsewhere.
    OpenPhraseOutput open_preview_output;
    // When a phrase was queued and when its turn comes; the steady clock unless a test gives one.
    std::function<std::chrono::steady_clock::time_point()> now;
    // A phrase whose online voice fails is spoken by a local voice of its language, and the
    // online voice rests before it is asked again; off, the phrase is dropped with its failure.
    bool online_fallback = true;
    OnlineVoiceFallbackTimings online_fallback_timings;
  };

  // on_failure hears of every distinct failure once, until a phrase is spoken again; the
  // "[TTS erro]" line on standard output is written for every failure all the same.
  explicit TTSEngine(Parts parts, SpeechFailureCallback on_failure = {});

  void configure(const std::string& narrator_key, std::optional<std::string> voice_id = std::nullopt,
                 int rate = NEUTRAL_RATE, double volume = 1.0) override;
  void speak(const std::string& narrator_key, const std::string& text) override;
  void preview(const std::string& narrator_key, const std::string& text) override;
  void skip_current() override;
  void clear_waiting() override;
  void speak_from(const std::string& narrator_key, const std::string& text,
                  const PhraseOrigin& origin) override;
  std::size_t remove_waiting(const ChatDeletion& deletion) override;
  void set_paused(bool paused) override;
  void set_limits(SpeechLimits limits) override;
  SpeechQueueCounts counts() const override;

 private:
  struct Request {
    std::string narrator_key;
    std::string text;
    std::chrono::steady_clock::time_point queued_at;
    PhraseOrigin origin{};  // the chat message read, for a moderator's deletion
  };

  // Everything the worker touches. The detached worker holds a shared_ptr to it, so it stays
  // valid however long the worker outlives the engine object.
  struct State {
    State(Parts p, SpeechFailureCallback failure_callback)
        : parts(std::move(p)),
          on_failure(std::move(failure_callback)),
          _fallback(parts.online_fallback, parts.online_fallback_timings) {}

    [[noreturn]] void _run();
    void _speak_now(const std::string& narrator_key, const std::string& text);
    void _speak_local(const std::string& text, const NarratorRecord& record);
    void _speak_online(const std::string& text, const NarratorRecord& record);
    // The local voice that stands in for an online one, or the default local voice.
    std::string _stand_in_for(const std::string& voice_id);
    void _report_failure(const SpeechFailureReport& report);
    std::chrono::steady_clock::time_point _now() const;
    // Drops the oldest waiting phrases beyond the bound; called with mutex held.
    void _trim_to_limit();

    const Parts parts;
    const SpeechFailureCallback on_failure;
    std::set<SpeechFailureReport> _reported;               // the worker's alone
    OnlineVoiceFallback _fallback;                         // the worker's alone
    std::optional<std::vector<SynthVoice>> _local_voices;  // read at the first stand-in
    mutable std::mutex mutex;                              // guards everything below but _stop_current
    std::condition_variable wake;
    std::deque<Request> _queue;
    // The output the phrase being spoken opens: the preview's own for a preview.
    const OpenPhraseOutput& _output_opener() const;
    std::optional<Request> _preview;  // taken before the queue, paused or not
    bool _speaking_preview = false;   // the phrase being spoken is a preview
    bool _cut_for_preview = false;    // the queue's phrase being spoken goes back to its front
    std::map<std::string, NarratorRecord> _settings;
    SpeechLimits _limits;
    bool _paused = false;
    bool _speaking = false;  // a phrase has left the queue and is not done yet
    std::uint64_t _too_old = 0;
    std::uint64_t _overflow = 0;
    // Set by a skip while a phrase is being spoken; cleared when the next phrase starts.
    std::atomic<bool> _stop_current{false};
  };

  std::shared_ptr<State> _state;
};

}  // namespace vocarel
