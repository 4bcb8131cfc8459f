#include "core/tts_engine.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/edge_engine.h"
#include "core/peak_limiter.h"

namespace vocarel {
namespace {

// ASCII lower-casing gives the same matches as full Unicode lower-casing here: every hint is
// ASCII, and the only non-ASCII letters whose lower case contains ASCII letters are the Kelvin
// sign (k, in no hint) and dotted capital I (i followed by a combining dot, which no hint has).
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

template <std::size_t N>
bool contains_any(const std::string& low, const std::array<std::string_view, N>& words) {
  for (const auto word : words)
    if (low.find(word) != std::string::npos) return true;
  return false;
}

// The female words are tested first: "female" contains "male".
std::string gender_from_name(std::string_view name) {
  const std::string low = ascii_lower(name);
  if (contains_any(low, FEMALE_VOICE_HINTS)) return "Feminina";
  if (contains_any(low, MALE_VOICE_HINTS)) return "Masculina";
  return "";
}

// Carries a local phrase from the synthesizer to its output as it is made: every piece gets
// the phrase's gain (volume x BOOST) through the look-ahead limiter, which keeps the peaks at
// or below PEAK_CEILING and holds back only its few milliseconds of look-ahead.
class LocalPhraseFeed : public PcmReceiver {
 public:
  LocalPhraseFeed(const OpenPhraseOutput& open, const std::atomic<bool>& stop, double gain)
      : _open(open), _stop(stop), _gain(gain) {}

  void start(int sample_rate, int channels) override {
    if (_output) return;
    _output = _open(PhraseFormat{PhraseEncoding::pcm16, sample_rate, channels, 1.0}, _stop);
    if (!_output) throw std::runtime_error("the audio output could not be opened");
    PeakLimiterShape shape = peak_limiter_shape(sample_rate);
    const auto interleaved = static_cast<std::size_t>(std::max(channels, 1));
    shape.lookahead_samples *= interleaved;  // a window of frames, every channel in it
    shape.release_samples *= interleaved;
    _limiter.emplace(_gain, PEAK_CEILING, shape);
  }

  bool samples(std::span<const std::int16_t> samples) override {
    if (_stop.load() || !_output) return false;
    _limited.clear();
    _limiter->process(samples, _limited);
    if (!_limited.empty()) _output->pcm(_limited);
    return !_stop.load();
  }

  // The limiter's look-ahead out, then the phrase heard to its end (or cut by a skip).
  void finish() {
    if (!_output || _stop.load()) return;
    _limited.clear();
    _limiter->finish(_limited);
    if (!_limited.empty()) _output->pcm(_limited);
    _output->finish();
  }

 private:
  const OpenPhraseOutput& _open;
  const std::atomic<bool>& _stop;
  const double _gain;
  std::unique_ptr<PhraseOutput> _output;
  std::optional<PeakLimiter> _limiter;
  std::vector<std::int16_t> _limited;
};

// Thrown through the online client when a skip makes the rest of its audio unwanted.
struct OnlinePhraseSkipped {};
// Thrown through the online client when the audio that arrived could not be played.
struct OnlineOutputFailed {
  std::string what;
};

}  // namespace

std::vector<Voice> list_voices(const SynthesizerFactory& make_synthesizer, std::string* error) {
  if (error) error->clear();
  std::vector<Voice> out;
  try {
    if (!make_synthesizer) throw std::runtime_error("no local speech synthesizer");
    const auto synthesizer = make_synthesizer();
    if (!synthesizer) throw std::runtime_error("the local speech synthesizer could not be opened");
    for (auto& v : synthesizer->voices()) {
      Voice voice{v.id, v.name, gender_from_name(v.name), std::nullopt};
      if (!v.languages.empty()) voice.languages = std::move(v.languages);
      out.push_back(std::move(voice));
    }
  } catch (const std::exception& e) {
    // Without local voices the online ones still work, so the catalogue is never empty.
    out.clear();
    if (error) *error = e.what();
  }
  for (auto& v : list_edge_voices()) out.push_back(std::move(v));
  return out;
}

TTSEngine::TTSEngine(Parts parts, SpeechFailureCallback on_failure)
    : _state(std::make_shared<State>(std::move(parts), std::move(on_failure))) {
  std::thread([state = _state] { state->_run(); }).detach();
}

void TTSEngine::configure(const std::string& narrator_key, std::optional<std::string> voice_id, int rate,
                          double volume) {
  NarratorRecord record{std::move(voice_id), rate, volume};
  std::lock_guard lock(_state->mutex);
  _state->_settings[narrator_key] = std::move(record);
}

void TTSEngine::speak(const std::string& narrator_key, const std::string& text) {
  {
    std::lock_guard lock(_state->mutex);
    _state->_queue.push_back(Request{narrator_key, text, _state->_now()});
    _state->_trim_to_limit();
  }
  _state->wake.notify_one();
}

void TTSEngine::preview(const std::string& narrator_key, const std::string& text) {
  {
    std::lock_guard lock(_state->mutex);
    _state->_preview = Request{narrator_key, text, _state->_now()};
    if (_state->_speaking) {
      _state->_stop_current.store(true);
      if (!_state->_speaking_preview) _state->_cut_for_preview = true;
    }
  }
  _state->wake.notify_one();
}

void TTSEngine::skip_current() {
  std::lock_guard lock(_state->mutex);
  if (_state->_speaking) _state->_stop_current.store(true);
}

void TTSEngine::clear_waiting() {
  std::lock_guard lock(_state->mutex);
  _state->_queue.clear();
}

void TTSEngine::speak_from(const std::string& narrator_key, const std::string& text,
                           const PhraseOrigin& origin) {
  {
    std::lock_guard lock(_state->mutex);
    _state->_queue.push_back(Request{narrator_key, text, _state->_now(), origin});
    _state->_trim_to_limit();
  }
  _state->wake.notify_one();
}

std::size_t TTSEngine::remove_waiting(const ChatDeletion& deletion) {
  std::lock_guard lock(_state->mutex);
  return std::erase_if(_state->_queue, [&](const Request& request) {
    return deletion.covers(request.origin.platform, request.origin.message_id, request.origin.sender);
  });
}

void TTSEngine::set_paused(bool paused) {
  {
    std::lock_guard lock(_state->mutex);
    _state->_paused = paused;
  }
  _state->wake.notify_one();
}

void TTSEngine::set_limits(SpeechLimits limits) {
  std::lock_guard lock(_state->mutex);
  _state->_limits = limits;
  _state->_trim_to_limit();
}

SpeechQueueCounts TTSEngine::counts() const {
  std::lock_guard lock(_state->mutex);
  return SpeechQueueCounts{_state->_queue.size(), _state->_too_old, _state->_overflow, _state->_paused};
}

std::chrono::steady_clock::time_point TTSEngine::State::_now() const {
  return parts.now ? parts.now() : std::chrono::steady_clock::now();
}

void TTSEngine::State::_trim_to_limit() {
  if (_limits.max_queue <= 0) return;
  while (_queue.size() > static_cast<std::size_t>(_limits.max_queue)) {
    _queue.pop_front();
    ++_overflow;
  }
}

void TTSEngine::State::_run() {
  for (;;) {
    Request request;
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, [this] { return _preview || (!_paused && !_queue.empty()); });
      _speaking_preview = _preview.has_value();
      if (_speaking_preview) {
        request = std::move(*_preview);
        _preview.reset();
      } else {
        request = std::move(_queue.front());
        _queue.pop_front();
        if (_limits.max_wait_s > 0 && _now() - request.queued_at > std::chrono::seconds(_limits.max_wait_s)) {
          ++_too_old;
          continue;
        }
      }
      // From here a skip applies to this phrase, and only to it.
      _stop_current.store(false);
      _cut_for_preview = false;
      _speaking = true;
    }
    try {
      _speak_now(request.narrator_key, request.text);
      _reported.clear();  // a failure seen again after this is news once more
    } catch (const SpeechFailure& e) {
      std::cout << "[TTS erro] " << e.what() << std::endl;
      _report_failure({e.kind(), e.what()});
    } catch (const std::exception& e) {
      std::cout << "[TTS erro] " << e.what() << std::endl;
      _report_failure({SpeechFailureKind::local, e.what()});
    } catch (...) {
      std::cout << "[TTS erro] unknown error" << std::endl;
      _report_failure({SpeechFailureKind::local, "unknown error"});
    }
    std::lock_guard lock(mutex);
    _speaking = false;
    // Cut short by a preview: said again, whole, as soon as the preview is done, and not
    // counted as waiting too long for having been cut.
    if (_cut_for_preview) {
      request.queued_at = _now();
      _queue.push_front(std::move(request));
      _cut_for_preview = false;
    }
  }
}

// Standard output is the null device in the windowed build, so the window must hear of it too;
// once per failure, so a dead network does not repeat itself with every phrase.
void TTSEngine::State::_report_failure(const SpeechFailureReport& report) {
  if (!on_failure || !_reported.insert(report).second) return;
  try {
    on_failure(report);
  } catch (...) {
    // The window's callback only queues a record; whatever it threw must not stop the speech.
  }
}

void TTSEngine::State::_speak_now(const std::string& narrator_key, const std::string& text) {
  NarratorRecord record;  // the default record for a narrator never configured
  {
    std::lock_guard lock(mutex);
    if (const auto it = _settings.find(narrator_key); it != _settings.end()) record = it->second;
  }
  if (is_edge_voice(record.voice_id)) {
    _speak_online(text, record);
    return;
  }
  _speak_local(text, record);
}

void TTSEngine::State::_speak_online(const std::string& text, const NarratorRecord& record) {
  const bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
  const bool may_stand_in = _fallback.enabled() && !blank;
  if (!may_stand_in || _fallback.online_due(_now())) {
    std::optional<SpeechFailure> failure;
    std::unique_ptr<PhraseOutput> output;  // opened at the first audio frame
    const auto on_audio = [&](std::span<const std::uint8_t> bytes) {
      if (_stop_current.load()) throw OnlinePhraseSkipped{};
      try {
        if (!output) {
          output = _output_opener()(PhraseFormat{PhraseEncoding::mp3, 0, 0, record.volume}, _stop_current);
          if (!output) throw std::runtime_error("the audio output could not be opened");
        }
        output->mp3(bytes);
      } catch (const std::exception& e) {
        throw OnlineOutputFailed{e.what()};
      }
    };
    bool skipped = false;
    try {
      parts.synth_online(text, *record.voice_id, record.rate, on_audio);
    } catch (const OnlinePhraseSkipped&) {
      skipped = true;
    } catch (const OnlineOutputFailed& e) {
      // The service answered; it is the sound that failed, which no stand-in would mend.
      _fallback.online_spoke();
      throw SpeechFailure(SpeechFailureKind::online_other, e.what);
    } catch (const SpeechFailure& e) {
      failure = e;
    } catch (const std::exception& e) {
      failure = SpeechFailure(SpeechFailureKind::online_other, e.what());
    } catch (...) {
      failure = SpeechFailure(SpeechFailureKind::online_other, "unknown error");
    }
    if (!failure) {
      _fallback.online_spoke();
      if (skipped || !output || _stop_current.load()) return;  // skipped while it was arriving
      try {
        output->finish();
      } catch (const SpeechFailure&) {
        throw;
      } catch (const std::exception& e) {
        throw SpeechFailure(SpeechFailureKind::online_other, e.what());
      } catch (...) {
        throw SpeechFailure(SpeechFailureKind::online_other, "unknown error");
      }
      return;
    }
    output.reset();  // what had arrived falls silent; the stand-in speaks the phrase whole
    if (!may_stand_in || _stop_current.load()) throw *failure;
    std::cout << "[TTS erro] " << failure->what() << std::endl;
    // Once for each spell of failures: every phrase of it is spoken, so the usual
    // once-until-spoken rule would repeat it with each one.
    if (_fallback.online_failed(_now()) && on_failure) {
      try {
        on_failure(
            {SpeechFailureKind::online_standing_in, speech_failure_text({failure->kind(), failure->what()})});
      } catch (...) {
        // The window's callback only queues a record; the phrase is still to be spoken.
      }
    }
  }
  NarratorRecord stand_in = record;
  stand_in.voice_id = _stand_in_for(*record.voice_id);
  _speak_local(text, stand_in);
}

std::string TTSEngine::State::_stand_in_for(const std::string& voice_id) {
  if (!_local_voices) {
    _local_voices.emplace();
    try {
      if (const auto synthesizer = parts.make_synthesizer()) *_local_voices = synthesizer->voices();
    } catch (const std::exception&) {
      // Without the list the default local voice speaks; rendering will say what is wrong.
    }
  }
  return stand_in_voice(*_local_voices, edge_voice_name(voice_id)).value_or("");
}

// Only the worker writes _speaking_preview, and this runs on the worker.
const OpenPhraseOutput& TTSEngine::State::_output_opener() const {
  return _speaking_preview && parts.open_preview_output ? parts.open_preview_output : parts.open_output;
}

void TTSEngine::State::_speak_local(const std::string& text, const NarratorRecord& record) {
  LocalPhraseFeed feed(_output_opener(), _stop_current, record.volume * BOOST);
  {
    const auto synthesizer = parts.make_synthesizer();  // released before the phrase is heard out
    if (!synthesizer) throw std::runtime_error("the local speech synthesizer could not be opened");
    synthesizer->render(text, record.rate, record.voice_id.value_or(""), feed);
  }
  feed.finish();
}

}  // namespace vocarel
