#include "core/tts_engine.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "base/wav/wav_file.h"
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

// A local phrase's gain (volume x BOOST) with its peaks kept at or below PEAK_CEILING: for
// 16-bit samples the look-ahead limiter lowers the gain only around the samples that would
// pass it, so the rest of the phrase keeps its loudness; other widths, which no synthesizer
// of ours makes, get peak_safe_gain for the whole phrase.
void apply_local_gain(WavAudio& audio, double gain) {
  if (audio.sample_width_bytes != 2 || audio.channels <= 0) {
    // Other widths come from no synthesizer we use; they keep one gain for the whole phrase.
    scale_samples(audio, peak_safe_gain(gain / BOOST, peak_fraction(audio)));
    return;
  }
  std::vector<std::int16_t> samples(audio.frames.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(audio.frames[2 * i] | (audio.frames[2 * i + 1] << 8));
  PeakLimiterShape shape = peak_limiter_shape(audio.frame_rate);
  const auto channels = static_cast<std::size_t>(audio.channels);
  shape.lookahead_samples *= channels;  // interleaved: a window of frames, every channel in it
  shape.release_samples *= channels;
  PeakLimiter limiter(gain, PEAK_CEILING, shape);
  std::vector<std::int16_t> limited;
  limiter.process(samples, limited);
  limiter.finish(limited);
  for (std::size_t i = 0; i < limited.size(); ++i) {
    const auto value = static_cast<std::uint16_t>(limited[i]);
    audio.frames[2 * i] = static_cast<std::uint8_t>(value & 0xFF);
    audio.frames[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
  }
}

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

double peak_safe_gain(double volume, double peak_fraction) {
  const double gain = volume * BOOST;
  if (!(peak_fraction > 0.0) || !(gain > 0.0)) return gain;
  return std::min(gain, PEAK_CEILING / peak_fraction);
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
    _speak_online(narrator_key, text, record);
    return;
  }
  _speak_local(narrator_key, text, record);
}

void TTSEngine::State::_speak_online(const std::string& narrator_key, const std::string& text,
                                     const NarratorRecord& record) {
  const bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
  const bool may_stand_in = _fallback.enabled() && !blank;
  if (!may_stand_in || _fallback.online_due(_now())) {
    const auto file = _tmp_dir / ("_vocarel_" + narrator_key + ".mp3");
    std::optional<SpeechFailure> failure;
    try {
      parts.synth_to_mp3(text, *record.voice_id, file, record.rate);
    } catch (const SpeechFailure& e) {
      failure = e;
    } catch (const std::exception& e) {
      failure = SpeechFailure(SpeechFailureKind::online_other, e.what());
    } catch (...) {
      failure = SpeechFailure(SpeechFailureKind::online_other, "unknown error");
    }
    if (!failure) {
      _fallback.online_spoke();
      if (_stop_current.load()) return;  // skipped while it was being rendered
      try {
        if (parts.play_mp3_until) {
          parts.play_mp3_until(file, record.volume, _stop_current);
        } else {
          parts.play_mp3(file, record.volume);
        }
      } catch (const SpeechFailure&) {
        throw;
      } catch (const std::exception& e) {
        throw SpeechFailure(SpeechFailureKind::online_other, e.what());
      } catch (...) {
        throw SpeechFailure(SpeechFailureKind::online_other, "unknown error");
      }
      return;
    }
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
  _speak_local(narrator_key, text, stand_in);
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

void TTSEngine::State::_speak_local(const std::string& narrator_key, const std::string& text,
                                    const NarratorRecord& record) {
  const auto file = _tmp_dir / ("_vocarel_" + narrator_key + ".wav");
  {
    const auto synthesizer = parts.make_synthesizer();  // released before the file is touched again
    if (!synthesizer) throw std::runtime_error("the local speech synthesizer could not be opened");
    synthesizer->render_to_wav(text, file, record.rate, record.voice_id.value_or(""));
  }
  WavAudio audio = read_wav_file(file);
  apply_local_gain(audio, record.volume * BOOST);
  write_wav_file(file, audio);
  if (_stop_current.load()) return;  // skipped while it was being rendered
  if (parts.play_wav_until) {
    parts.play_wav_until(file, _stop_current);
  } else {
    parts.play_wav(file);
  }
}

}  // namespace vocarel
