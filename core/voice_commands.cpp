#include "core/voice_commands.h"

#include <utf8proc.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <thread>

namespace vocarel {
namespace {

constexpr utf8proc_int32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Which failure a reason names. The HTTP library words one time-out or refusal with the
// milliseconds it waited or the port it tried, which change from one try to the next; those
// numbers do not make another reason. An HTTP status does.
std::string failure_key(std::string_view reason) {
  std::string key;
  for (std::size_t i = 0; i < reason.size();) {
    if (!std::isdigit(static_cast<unsigned char>(reason[i]))) {
      key += reason[i++];
      continue;
    }
    const bool status = i >= 5 && reason.substr(i - 5, 5) == "HTTP ";
    const std::size_t start = i;
    while (i < reason.size() && std::isdigit(static_cast<unsigned char>(reason[i]))) ++i;
    key += status ? std::string(reason.substr(start, i - start)) : std::string("#");
  }
  return key;
}

// The text's code points; a byte that does not start a valid sequence becomes U+FFFD.
std::u32string decode(const std::string& text) {
  std::u32string out;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t at = 0;
  const auto size = static_cast<utf8proc_ssize_t>(text.size());
  while (at < size) {
    utf8proc_int32_t code_point = 0;
    const utf8proc_ssize_t used = utf8proc_iterate(bytes + at, size - at, &code_point);
    if (used <= 0) {
      out.push_back(REPLACEMENT_CHARACTER);
      ++at;
    } else {
      out.push_back(static_cast<char32_t>(code_point));
      at += used;
    }
  }
  return out;
}

std::string encode(const std::u32string& code_points) {
  std::string out;
  utf8proc_uint8_t buffer[4];
  for (const char32_t c : code_points) {
    const utf8proc_ssize_t length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buffer);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
  }
  return out;
}

// White space as Unicode-aware string trimming knows it: space separators and the
// characters of the white-space, paragraph and segment bidirectional classes.
bool is_space(char32_t c) {
  const utf8proc_property_t* property = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
  return property->category == UTF8PROC_CATEGORY_ZS || property->bidi_class == UTF8PROC_BIDI_CLASS_WS ||
         property->bidi_class == UTF8PROC_BIDI_CLASS_B || property->bidi_class == UTF8PROC_BIDI_CLASS_S;
}

// Lower-cased, trimmed and stripped of accents, in that order: what phrases are compared with.
std::string normalize_heard(const std::string& heard_text) {
  std::u32string text = decode(heard_text);
  for (char32_t& c : text) c = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && is_space(text[first])) ++first;
  while (last > first && is_space(text[last - 1])) --last;
  return _strip_accents(encode(text.substr(first, last - first)));
}

void report(const VoiceStatusCallback& on_status, VoiceStatus status, const std::string& detail) {
  if (on_status) on_status(status, detail);
}

// Finding a phrase ends the search even when nobody listens for commands.
void deliver_first_match(const CommandTable& commands, const std::string& heard_text,
                         const CommandCallback& on_command) {
  const std::string normalized = normalize_heard(heard_text);
  for (const auto& [command_id, phrases] : commands) {
    for (const std::string& phrase : phrases) {
      if (normalized.find(phrase) != std::string::npos) {
        if (on_command) on_command(command_id, heard_text);
        return;
      }
    }
  }
}

}  // namespace

std::string _strip_accents(const std::string& text) {
  std::string valid = encode(decode(text));
  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t length = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(valid.data()), static_cast<utf8proc_ssize_t>(valid.size()),
      &mapped, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE));
  if (length < 0) return valid;
  std::u32string kept;
  for (const char32_t c :
       decode(std::string(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length)))) {
    if (utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->combining_class == 0) kept.push_back(c);
  }
  std::free(mapped);
  return encode(kept);
}

struct VoiceCommands::WorkerContext {
  CommandCallback on_command;
  VoiceStatusCallback on_status;
  std::string language;
  std::shared_ptr<CommandSlot> commands;
  std::shared_ptr<SpeechRecognizer> recognizer;
  VoiceTimings timings;
  std::shared_ptr<std::atomic<bool>> stop_flag;
  std::shared_ptr<Worker> worker;

  bool stopped() const { return stop_flag->load(); }
};

std::shared_ptr<const CommandTable> VoiceCommands::CommandSlot::get() const {
  std::lock_guard lock(mutex);
  return table;
}

std::string VoiceCommands::CommandSlot::get_language() const {
  std::lock_guard lock(mutex);
  return language;
}

VoiceCommands::VoiceCommands(CommandCallback on_command, VoiceStatusCallback on_status, std::string language,
                             std::shared_ptr<SpeechRecognizer> recognizer, VoiceTimings timings)
    : on_command(std::move(on_command)),
      on_status(std::move(on_status)),
      language(std::move(language)),
      _recognizer(std::move(recognizer)),
      _timings(timings) {
  if (!_recognizer) throw std::invalid_argument("voice commands need a speech recognizer");
  _commands->language = this->language;
}

VoiceCommands::~VoiceCommands() { _stop_flag->store(true); }

void VoiceCommands::set_commands(const CommandTable& commands) {
  auto table = std::make_shared<const CommandTable>(commands);
  std::lock_guard lock(_commands->mutex);
  _commands->table = std::move(table);
}

void VoiceCommands::set_recognition_language(const std::string& recognition_language) {
  std::lock_guard lock(_commands->mutex);
  _commands->language = recognition_language;
}

void VoiceCommands::start() {
  if (_thread && _thread->running.load()) return;
  _stop_flag = std::make_shared<std::atomic<bool>>(false);
  _thread = std::make_shared<Worker>();
  auto context = std::make_shared<WorkerContext>(
      WorkerContext{on_command, on_status, language, _commands, _recognizer, _timings, _stop_flag, _thread});
  try {
    std::thread(&VoiceCommands::_run, std::move(context)).detach();
  } catch (const std::exception& e) {
    _thread->running.store(false);
    _emit_status(VoiceStatus::error, e.what());
  }
}

void VoiceCommands::stop() {
  _stop_flag->store(true);
  _emit_status(VoiceStatus::stopped, "");
}

void VoiceCommands::_emit_status(VoiceStatus status, const std::string& detail) const {
  report(on_status, status, detail);
}

void VoiceCommands::_match_command(const std::string& heard_text) const {
  deliver_first_match(*_commands->get(), heard_text, on_command);
}

// By value: the worker holds its own share of the context for as long as it runs.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void VoiceCommands::_run(std::shared_ptr<WorkerContext> context) {
  // Marks the worker ended after its last report, whichever way it leaves.
  struct EndMark {
    Worker& worker;
    ~EndMark() { worker.running.store(false); }
  } end_mark{*context->worker};

  try {
    SpeechRecognizer& recognizer = *context->recognizer;
    try {
      recognizer.use_default_microphone();
      recognizer.adjust_for_ambient_noise(context->timings.calibration_ms);
    } catch (const std::exception& e) {
      report(context->on_status, VoiceStatus::error, e.what());
      return;
    } catch (...) {
      report(context->on_status, VoiceStatus::error, "");
      return;
    }
    report(context->on_status, VoiceStatus::listening, "");

    // A refused or failing request is said once per reason until the service answers again,
    // when "listening" is said again: a dead key must not look like a listener that hears nothing.
    std::set<std::string> reported_failures;
    const auto request_failed = [&](const std::string& reason) {
      if (context->stopped() || !reported_failures.insert(failure_key(reason)).second) return;
      report(context->on_status, VoiceStatus::error, reason);
    };
    const auto service_answered = [&] {
      if (reported_failures.empty() || context->stopped()) return;
      reported_failures.clear();
      report(context->on_status, VoiceStatus::listening, "");
    };

    while (!context->stopped()) {
      AudioClip audio;
      try {
        audio = recognizer.listen(context->timings.start_timeout_ms, context->timings.phrase_limit_ms);
      } catch (const WaitTimeoutError&) {
        continue;
      } catch (...) {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(context->timings.capture_failure_pause_ms);
        while (!context->stopped() && std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        continue;
      }
      if (context->stopped()) return;

      std::string heard;
      try {
        heard = recognizer.recognize(audio, context->commands->get_language());
      } catch (const UnknownValueError&) {
        service_answered();  // it heard no words, but it answered
        continue;
      } catch (const std::exception& e) {
        // A failed request or an unreadable answer: the next phrase may do better.
        request_failed(e.what());
        continue;
      } catch (...) {
        request_failed("");
        continue;
      }
      service_answered();
      try {
        deliver_first_match(*context->commands->get(), heard, context->on_command);
      } catch (...) {
        // The application's callback failed; that phrase is lost, listening goes on.
      }
    }
  } catch (...) {
    // Only a status callback can get here; whatever it threw must not end the program.
  }
}

}  // namespace vocarel
