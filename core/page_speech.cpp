/*
 * Gathers each phrase's audio, offers it whole to a browser page and holds the speech worker until
 * the phrase is over. page_aware_output opens a PagePhraseOutput, whose finish calls
 * PageSpeech::deliver; that stores an offer, announces its id and, when the page is the only
 * output, waits while take and ended mark the offer. Offers, outputs and announcer are shared
 * under _mutex, and _changed wakes the waiting worker. An offer is stored before it is announced,
 * so that a prompt fetch finds it.
 */
#include "core/page_speech.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "core/log_format.h"

namespace vocarel {
namespace {

// Turns bytes into playing time in PagePhraseOutput::finish (12000 bytes are 96000 bits, so 2000
// ms). It must follow any change of the requested format, or the wait for the page would be too
// short or too long.
constexpr long long ONLINE_VOICE_BITS_PER_SECOND = 48000;  // the MP3 format the client asks for

// Writes the lowest byte first, as WAV fields need on any host: 0x1234 over 2 bytes gives 0x34,
// then 0x12.
void put_le(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 16-bit PCM WAV of the phrase's samples, for the page's audio element.
std::string wav_of(const std::vector<std::int16_t>& samples, int rate, int channels) {
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out;
  out.reserve(44 + data_bytes);
  out += "RIFF";
  put_le(out, 36 + data_bytes, 4);
  out += "WAVEfmt ";
  put_le(out, 16, 4);
  put_le(out, 1, 2);  // PCM
  put_le(out, static_cast<std::uint32_t>(channels), 2);
  put_le(out, static_cast<std::uint32_t>(rate), 4);
  put_le(out, static_cast<std::uint32_t>(rate * channels * 2), 4);
  put_le(out, static_cast<std::uint32_t>(channels * 2), 2);
  put_le(out, 16, 2);
  out += "data";
  put_le(out, data_bytes, 4);
  for (const std::int16_t sample : samples) put_le(out, static_cast<std::uint16_t>(sample), 2);
  return out;
}

// Gathers a phrase for the page while the speakers (when they play too) get it as it comes.
class PagePhraseOutput : public PhraseOutput {
 public:
  PagePhraseOutput(std::shared_ptr<PageSpeech> page, const PhraseFormat& format,
                   const std::atomic<bool>& stop, std::unique_ptr<PhraseOutput> here)
      : _page(std::move(page)), _format(format), _stop(stop), _here(std::move(here)) {}

  void pcm(std::span<const std::int16_t> samples) override {
    _samples.insert(_samples.end(), samples.begin(), samples.end());
    if (_here) _here->pcm(samples);
  }
  void mp3(std::span<const std::uint8_t> bytes) override {
    _mp3.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (_here) _here->mp3(bytes);
  }
  void finish() override {
    PhraseAudio audio;
    std::chrono::milliseconds length{0};
    if (_format.encoding == PhraseEncoding::mp3) {
      length = std::chrono::milliseconds(static_cast<long long>(_mp3.size()) * 8 * 1000 /
                                         ONLINE_VOICE_BITS_PER_SECOND);
      audio = {"audio/mpeg", std::move(_mp3)};
    } else {
      // At least one channel, so the division below is never by zero. 44100 samples at 22050 Hz in
      // two channels last 1000 ms; a rate of 0 or less leaves the length at 0, and the wait is
      // then the grace alone.
      const int channels = std::max(_format.channels, 1);
      if (_format.sample_rate > 0)
        length = std::chrono::milliseconds(static_cast<long long>(_samples.size()) * 1000 /
                                           (static_cast<long long>(_format.sample_rate) * channels));
      audio = {"audio/wav", wav_of(_samples, _format.sample_rate, channels)};
    }
    // A local phrase's volume is in its samples already; an online one's is the page's to set.
    const double volume = _format.encoding == PhraseEncoding::mp3 ? _format.volume : 1.0;
    // Blocks until the phrase is over. Without speakers the callback does nothing, and an output
    // destroyed without finish has offered the page nothing.
    _page->deliver(std::move(audio), volume, length, _stop, [this] {
      if (_here) _here->finish();
    });
  }

 private:
  std::shared_ptr<PageSpeech> _page;
  PhraseFormat _format;
  const std::atomic<bool>& _stop;
  std::unique_ptr<PhraseOutput> _here;
  std::vector<std::int16_t> _samples;
  std::string _mp3;
};

}  // namespace

PageSpeech::PageSpeech(PageSpeechTimings timings) : _timings(timings) {}

void PageSpeech::set_outputs(PageSpeechOutputs outputs) {
  std::lock_guard lock(_mutex);
  _outputs = outputs;
}

PageSpeechOutputs PageSpeech::outputs() const {
  std::lock_guard lock(_mutex);
  return _outputs;
}

void PageSpeech::attach(Announcer announcer) {
  std::lock_guard lock(_mutex);
  _announcer = std::move(announcer);
}

void PageSpeech::detach() {
  {
    std::lock_guard lock(_mutex);
    _announcer = {};
    _offers.clear();  // no page can fetch them any more
  }
  // A deliver waiting on the page finds its offer gone and returns instead of sitting out the
  // deadline.
  _changed.notify_all();
}

void PageSpeech::set_on_played(std::function<void(const Played&)> on_played) {
  std::lock_guard lock(_on_played_mutex);
  _on_played = std::move(on_played);
}

// Holding this mutex through the call is what makes set_on_played wait for one under way, so the
// callback must not call set_on_played. deliver can also get here with _mutex held, so the
// callback must not use PageSpeech methods that lock it.
PageSpeech::Played PageSpeech::_tell(Played played) {
  std::lock_guard lock(_on_played_mutex);
  if (_on_played) _on_played(played);
  return played;
}

PageSpeech::Announcer PageSpeech::_announcer_copy() const {
  std::lock_guard lock(_mutex);
  return _announcer;
}

void PageSpeech::_forget_expired() {
  const auto now = std::chrono::steady_clock::now();
  std::erase_if(_offers, [&](const auto& entry) {
    const Offer& offer = entry.second;
    // Age removes only unfetched offers; a fetched one has to stay for ended to find it.
    return offer.taken_by.empty() && now - offer.offered_at >= _timings.keep_unfetched;
  });
}

std::optional<PhraseAudio> PageSpeech::take(std::string_view id, std::string_view page) {
  std::lock_guard lock(_mutex);
  _forget_expired();
  const auto it = _offers.find(id);
  // An empty page name is refused because an empty taken_by is what marks an offer as unfetched.
  if (page.empty() || it == _offers.end() || !it->second.taken_by.empty()) return std::nullopt;
  it->second.taken_by = std::string(page);
  // The bytes leave with the answer: nothing of the phrase stays to be served again.
  return std::exchange(it->second.audio, {});
}

bool PageSpeech::ended(std::string_view id, std::string_view page) {
  {
    std::lock_guard lock(_mutex);
    const auto it = _offers.find(id);
    if (page.empty() || it == _offers.end() || it->second.taken_by != page) return false;
    it->second.ended = true;
  }
  _changed.notify_all();
  return true;
}

void PageSpeech::control(PageSpeechEvent::Kind kind) {
  if (const Announcer announce = _announcer_copy()) announce({kind, {}, {}, 1.0});
}

// Call with _mutex released, as it takes the lock itself. Erasing before announcing means a page
// that asks for the phrase after the stop gets nothing.
void PageSpeech::_stop_offer(const std::string& id) {
  {
    std::lock_guard lock(_mutex);
    _offers.erase(id);
  }
  if (const Announcer announce = _announcer_copy()) announce({PageSpeechEvent::Kind::stop, id, {}, 1.0});
}

PageSpeech::Played PageSpeech::deliver(PhraseAudio audio, double volume, std::chrono::milliseconds length,
                                       const std::atomic<bool>& stop,
                                       const std::function<void()>& play_here) {
  PageSpeechOutputs outputs;
  Announcer announce;
  {
    std::lock_guard lock(_mutex);
    outputs = _outputs;
    announce = _announcer;
  }
  const auto tell = [this](Played played) { return _tell(std::move(played)); };
  // The page is off or not served: as before there was a page to speak on.
  if (!outputs.page) {
    // This path skips tell, so the on_played callback hears nothing of the phrase.
    play_here();
    return {"local", {}, "local"};
  }
  if (!announce) {
    if (outputs.local) play_here();
    return tell({outputs.local ? "local" : "nowhere", {}, outputs.local ? "local" : "no_page"});
  }

  std::string id;
  std::string mime;
  {
    std::lock_guard lock(_mutex);
    _forget_expired();
    // Ids count up from p1 instead of being reused, so a late report for an old phrase cannot end
    // a newer one.
    id = "p" + std::to_string(_next_id++);
    mime = audio.mime;
    _offers[id] = Offer{std::move(audio), std::chrono::steady_clock::now(), {}, false};
  }
  const bool heard = announce({PageSpeechEvent::Kind::phrase, id, mime, volume});

  if (outputs.local) {
    // Playback here paces the queue; the page plays alongside, and a skip cuts both.
    play_here();
    // play_here returns early on a skip as well as at the end, so the flag tells the two apart;
    // only a skip has to silence the page.
    if (stop.load()) {
      _stop_offer(id);
      return tell({"local+page", id, "skip"});
    }
    return tell({heard ? "local+page" : "local", id, "local"});
  }
  if (!heard) {
    std::lock_guard lock(_mutex);
    _offers.erase(id);
    return tell({"nowhere", id, "no_page"});
  }
  // The page alone: the next phrase waits for its end, or for the phrase's length and some
  // room for the fetch when it never says.
  const auto deadline = std::chrono::steady_clock::now() + length + _timings.report_grace;
  // The lock is held through each round's checks and let go inside wait_for, so no report slips in
  // between a check and the wait. With the default grace, a 3000 ms phrase is waited for about
  // 5000 ms.
  std::unique_lock lock(_mutex);
  for (;;) {
    const auto it = _offers.find(id);
    if (it == _offers.end()) return tell({"page", id, "length"});  // the server went away
    // Looked at before the skip flag and the deadline, so a phrase the page finished counts as
    // played even when a skip arrives in the same round.
    if (it->second.ended) {
      _offers.erase(it);
      return tell({"page", id, "page"});
    }
    if (stop.load()) {
      lock.unlock();
      _stop_offer(id);
      return tell({"page", id, "skip"});
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      lock.unlock();
      _stop_offer(id);
      return tell({"page", id, "length"});
    }
    // Setting the stop flag does not notify _changed, so the wait is cut into short polls; a
    // page's report or detach ends one sooner.
    _changed.wait_for(lock, _timings.stop_poll);
  }
}

OpenPhraseOutput page_aware_output(std::shared_ptr<PageSpeech> page, OpenPhraseOutput here) {
  return [page = std::move(page), here = std::move(here)](
             const PhraseFormat& format, const std::atomic<bool>& stop) -> std::unique_ptr<PhraseOutput> {
    const PageSpeechOutputs outputs = page->outputs();
    // The page has no speech: the speakers as before, with nothing gathered.
    if (!outputs.page) return here(format, stop);
    auto local = outputs.local ? here(format, stop) : nullptr;
    // Speakers that are wanted but give no output fail the whole phrase, so the page does not get
    // it either.
    if (outputs.local && !local) return nullptr;
    return std::make_unique<PagePhraseOutput>(page, format, stop, std::move(local));
  };
}

PageAwareSpeechQueue::PageAwareSpeechQueue(std::unique_ptr<SpeechQueue> queue,
                                           std::shared_ptr<PageSpeech> page)
    : _queue(std::move(queue)), _page(std::move(page)) {}

void PageAwareSpeechQueue::configure(const std::string& narrator_key, std::optional<std::string> voice_id,
                                     int rate, double volume) {
  _queue->configure(narrator_key, std::move(voice_id), rate, volume);
}

void PageAwareSpeechQueue::speak(const std::string& narrator_key, const std::string& text) {
  _queue->speak(narrator_key, text);
}

// The worker tells the page of a skipped phrase itself, once it sees the stop.
void PageAwareSpeechQueue::skip_current() { _queue->skip_current(); }

void PageAwareSpeechQueue::clear_waiting() {
  _queue->clear_waiting();
  // Goes to the pages with no id and leaves the offers alone, so a deliver under way keeps waiting
  // for its own phrase.
  _page->control(PageSpeechEvent::Kind::clear);
}

void PageAwareSpeechQueue::set_paused(bool paused) {
  _queue->set_paused(paused);
  _page->control(paused ? PageSpeechEvent::Kind::pause : PageSpeechEvent::Kind::resume);
}

void PageAwareSpeechQueue::set_limits(SpeechLimits limits) { _queue->set_limits(limits); }

SpeechQueueCounts PageAwareSpeechQueue::counts() const { return _queue->counts(); }

void PageAwareSpeechQueue::preview(const std::string& narrator_key, const std::string& text) {
  _queue->preview(narrator_key, text);
}

// The id is left out when the phrase was never offered: "speech=local end=local" with no server
// attached, against "speech=page id=p7 end=length" for a page that never reported.
std::string page_speech_debug_line(std::string_view ts, const PageSpeech::Played& played) {
  std::string line;
  line.append("[").append(ts).append("] speech=").append(played.where);
  if (!played.id.empty()) line.append(" id=").append(played.id);
  line.append(" end=").append(played.end);
  line.append(DEBUG_LOG_LINE_END);
  return line;
}

}  // namespace vocarel
