// Speech in the browser-source page: each phrase's audio offered to the page that OBS captures
// (so the voice is the source's own audio), the page's word that it has played it, and the
// queue's controls passed on to it at once. Shared by the speech worker, the overlay server's
// thread and the interface thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/phrase_output.h"
#include "core/speech_queue.h"

namespace vocarel {

struct PageSpeechOutputs {
  bool page = false;  // each phrase is offered to the page too
  bool local = true;  // and played here; off, the page is its only output
};

// What the pages are told, as an event of the overlay's stream.
struct PageSpeechEvent {
  enum class Kind { phrase, stop, clear, pause, resume };
  Kind kind = Kind::phrase;
  std::string id;       // the phrase's, for phrase and stop
  std::string mime;     // for phrase: "audio/wav" or "audio/mpeg"
  double volume = 1.0;  // for phrase: 0..1, what the page plays it at
};

struct PhraseAudio {
  std::string mime;
  std::string bytes;
};

struct PageSpeechTimings {
  // An offered phrase no page fetched is forgotten after this.
  std::chrono::milliseconds keep_unfetched{60000};
  // Beyond a phrase's length, how long a page that never reports its end is waited for.
  std::chrono::milliseconds report_grace{2000};
  std::chrono::milliseconds stop_poll{10};  // how soon a skip is noticed
};

class PageSpeech {
 public:
  // Hands an event to every connected page and returns whether one was connected; called
  // with no lock of PageSpeech held, from any thread.
  using Announcer = std::function<bool(const PageSpeechEvent&)>;

  explicit PageSpeech(PageSpeechTimings timings = {});

  void set_outputs(PageSpeechOutputs outputs);
  PageSpeechOutputs outputs() const;

  // The overlay server, while it runs.
  void attach(Announcer announcer);
  void detach();

  // An offered phrase's audio, served once: to the page that asks first (named by its own
  // random page id), and forgotten by the server from then on. Absent for an id never
  // offered, already served, stopped or expired.
  std::optional<PhraseAudio> take(std::string_view id, std::string_view page);
  // The page that took the phrase has played it to its end; false for any other.
  bool ended(std::string_view id, std::string_view page);

  // The queue's controls, passed on to the pages at once.
  void control(PageSpeechEvent::Kind kind);

  // Where a phrase went, for the speech debug log.
  struct Played {
    std::string where;  // "local", "page", "local+page" or "nowhere"
    std::string id;     // the page's phrase id, when offered
    std::string end;    // "local", "page" (its report), "length" (none came), "skip", "no_page"
  };
  // The speech worker: one whole phrase, where the outputs say; returns when it is over there.
  // play_here ends its playback on this machine (it returns early at stop); length is the
  // phrase's own. See page_aware_output for the outputs that call it.
  Played deliver(PhraseAudio audio, double volume, std::chrono::milliseconds length,
                 const std::atomic<bool>& stop, const std::function<void()>& play_here);

  // Hears of every phrase played while the page is an output; called on the speech worker.
  // Once set empty, it is called no more (a call under way has ended when this returns).
  void set_on_played(std::function<void(const Played&)> on_played);

 private:
  struct Offer {
    PhraseAudio audio;
    std::chrono::steady_clock::time_point offered_at;
    std::string taken_by;  // the page that fetched it; empty until then
    bool ended = false;
  };

  Announcer _announcer_copy() const;
  Played _tell(Played played);
  void _forget_expired();  // with _mutex held
  void _stop_offer(const std::string& id);

  const PageSpeechTimings _timings;
  mutable std::mutex _mutex;
  std::condition_variable _changed;
  PageSpeechOutputs _outputs;
  Announcer _announcer;
  std::mutex _on_played_mutex;  // apart: the callback runs while a phrase waits under _mutex
  std::function<void(const Played&)> _on_played;
  std::map<std::string, Offer, std::less<>> _offers;
  std::uint64_t _next_id = 1;
};

// Each phrase's output as the page's options say: the speakers' (here) alone while the page
// has no speech, the page's alone, or both. The page gets a phrase whole, once it is made: a
// local phrase as a WAV of its samples, an online one as its MP3.
OpenPhraseOutput page_aware_output(std::shared_ptr<PageSpeech> page, OpenPhraseOutput here);

// The speech queue with the page told of its controls: a skip, a clear and a pause reach the
// page as they reach the queue.
class PageAwareSpeechQueue : public SpeechQueue {
 public:
  PageAwareSpeechQueue(std::unique_ptr<SpeechQueue> queue, std::shared_ptr<PageSpeech> page);

  void configure(const std::string& narrator_key, std::optional<std::string> voice_id, int rate,
                 double volume) override;
  void speak(const std::string& narrator_key, const std::string& text) override;
  void skip_current() override;
  void clear_waiting() override;
  void set_paused(bool paused) override;
  void set_limits(SpeechLimits limits) override;
  SpeechQueueCounts counts() const override;
  void preview(const std::string& narrator_key, const std::string& text) override;

 private:
  std::unique_ptr<SpeechQueue> _queue;
  std::shared_ptr<PageSpeech> _page;
};

// "[hh:mm:ss] speech=<where> id=<id> end=<end>": the speech debug log's line for a phrase.
std::string page_speech_debug_line(std::string_view ts, const PageSpeech::Played& played);

}  // namespace vocarel
