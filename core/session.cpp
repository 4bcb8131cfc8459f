#include "core/session.h"

#include <utility>

#include "base/files/config_file.h"
#include "core/chat_text.h"
#include "core/i18n.h"
#include "core/log_format.h"
#include "core/overlay_lines.h"
#include "core/tiktok_accounts.h"
#include "core/voice_command_tables.h"

namespace vocarel {

namespace {

// The key of the activity file's problem line.
constexpr const char* ACTIVITY_FILE_PROBLEM = "activity_file";

std::string_view control_word(QueueControl control) {
  switch (control) {
    case QueueControl::skip:
      return "skip";
    case QueueControl::clear:
      return "clear";
    case QueueControl::pause:
      return "pause";
    case QueueControl::resume:
      return "resume";
  }
  return "skip";
}

}  // namespace

Session::Session(SessionParts parts, EventQueue& records, SessionListener& listener)
    : _parts(std::move(parts)),
      _records(records),
      _listener(listener),
      _activity_file(std::make_unique<ActivityFile>(_parts.data_dir)) {
  for (std::size_t i = 0; i < SOURCE_COUNT; ++i) {
    const SourceSlot& slot = SOURCE_SLOTS[i];
    const std::string key(slot.key);
    SourceCallbacks callbacks = _callbacks_for(key);
    if (slot.kind == SourceKind::tiktok) {
      _top_viewers[key] = {};
    } else {
      callbacks.on_top_viewers = nullptr;  // only TikTok names its top viewers
    }
    _sources[i] = _parts.make_source(slot.kind, std::move(callbacks));
    _viewer_counts[key] = std::nullopt;
    _last_status[i] = {SourceStatus::stopped, ""};
  }
}

Session::~Session() {
  if (_settings) _settings->remove_listener(_settings_listener);
}

void Session::follow(Settings& settings) {
  if (_settings) _settings->remove_listener(_settings_listener);
  _settings = &settings;
  _read_settings(true);
  // Every member the session reads is at the top of the tree.
  _settings_listener = settings.on_change([this](std::string_view section, std::string_view /*name*/) {
    if (section.empty()) _read_settings(false);
  });
}

void Session::_read_settings(bool first) {
  using namespace setting;
  const ReadingToggles toggles{_settings->get(READ_COMMENTS), _settings->get(READ_FOLLOWS),
                               _settings->get(READ_GIFTS), _settings->get(ANNOUNCE_NAME)};
  if (toggles.comments != _toggles.comments || toggles.follows != _toggles.follows ||
      toggles.gifts != _toggles.gifts || toggles.announce_name != _toggles.announce_name || first)
    set_reading_toggles(toggles);
  _rules = _settings->speaking_rules();
  _overlay_shown = _settings->get(OVERLAY_ENABLED);
  SpeechLimits limits;
  limits.max_wait_s = static_cast<int>(_settings->get(setting::SPEECH_MAX_WAIT_S));
  limits.max_queue = static_cast<int>(_settings->get(setting::SPEECH_MAX_QUEUE));
  // A drag's steps come here too; the queue hears only of a new limit.
  if (_parts.speech && (first || !_applied_limits || _applied_limits->max_wait_s != limits.max_wait_s ||
                        _applied_limits->max_queue != limits.max_queue)) {
    _parts.speech->set_limits(limits);
    _applied_limits = limits;
  }
}

SourceCallbacks Session::_callbacks_for(const std::string& platform_key) {
  // The platform key is fixed by the callback, not by the source object. Chat text is
  // bounded here, on the worker, before anything on the interface thread (log, overlay,
  // speech, the last comment) sees it: the session's one intake of it.
  EventQueue& records = _records;
  SourceCallbacks callbacks;
  callbacks.on_message = [&records, platform_key](RecordKind kind, const std::string& author,
                                                  const std::string& text) {
    records.put(bounded_record(MessageEvent{platform_key, kind, author, text}));
  };
  callbacks.on_status = [&records, platform_key](SourceStatus status, const std::string& detail) {
    records.put(StatusEvent{platform_key, status, detail});
  };
  callbacks.on_viewer_count = [&records, platform_key](long long count) {
    records.put(ViewerCountEvent{platform_key, count});
  };
  callbacks.on_top_viewers = [&records, platform_key](const std::vector<std::string>& names) {
    TopViewersEvent record{platform_key, {}};
    record.names.reserve(names.size());
    for (const std::string& name : names)
      record.names.push_back(bounded_text(name, MAX_CHAT_NAME_CHARACTERS));
    records.put(std::move(record));
  };
  callbacks.on_room_found = [&records, platform_key](const std::string& name, const std::string& room) {
    records.put(RoomFoundEvent{platform_key, bounded_text(name, MAX_CHAT_NAME_CHARACTERS),
                               bounded_text(room, MAX_CHAT_NAME_CHARACTERS)});
  };
  callbacks.on_gift = [&records, platform_key](const std::string& author, const std::string& text,
                                               long long diamonds) {
    records.put(bounded_record(MessageEvent{platform_key, RecordKind::gift, author, text, diamonds}));
  };
  callbacks.on_deleted = [&records, platform_key](const ChatDeletion& deletion) {
    ChatDeletion posted{platform_key, bounded_text(deletion.message_id, MAX_CHAT_NAME_CHARACTERS),
                        bounded_text(deletion.sender, MAX_CHAT_NAME_CHARACTERS)};
    records.put(std::move(posted));
  };
  callbacks.on_record = [&records, platform_key](const MessageEvent& record) {
    MessageEvent posted = bounded_record(record);
    posted.platform = platform_key;
    records.put(std::move(posted));
  };
  return callbacks;
}

void Session::handle(const Event& event) {
  if (const auto* status = std::get_if<StatusEvent>(&event)) {
    _on_status(*status);
  } else if (const auto* message = std::get_if<MessageEvent>(&event)) {
    _on_message(*message);
  } else if (const auto* count = std::get_if<ViewerCountEvent>(&event)) {
    if (!slot_index(count->platform)) return;
    _viewer_counts[count->platform] = count->count;
    _publish_viewers();
  } else if (const auto* deletion = std::get_if<ChatDeletion>(&event)) {
    _on_deleted(*deletion);
  } else if (const auto* top = std::get_if<TopViewersEvent>(&event)) {
    if (!is_tiktok_key(top->platform)) return;
    _top_viewers[top->platform] = top->names;
    _update_top_viewers();
  } else if (const auto* command = std::get_if<VoiceCommandEvent>(&event)) {
    _on_voice_command(*command);
  } else {
    _listener.unhandled(event);
  }
}

void Session::_on_status(const StatusEvent& status) {
  const auto slot = slot_index(status.platform);
  if (!slot) return;
  const std::string& platform = status.platform;
  const SourceStatus prev = _last_status[*slot].first;
  _last_status[*slot] = {status.status, status.detail};
  const std::optional<long long> check = _live_drops.on_status(platform, prev, status.status);
  // A live that was read and went away looks unlike one not started yet, on the card
  // until it is back or stopped, and in the log once.
  if (check) {
    _dropped[*slot] = true;
    _append_line(live_dropped_log_line(platform, get_language(), now_hms()));
  } else if (status.status == SourceStatus::connected || status.status == SourceStatus::stopped) {
    _dropped[*slot] = false;
  }
  _listener.source_status_shown(*slot, status.status, status.detail, _dropped[*slot]);
  if (status.status != SourceStatus::connected) {
    _viewer_counts[platform] = std::nullopt;
    _publish_viewers();
    if (is_tiktok_key(platform)) {
      _top_viewers[platform].clear();
      _update_top_viewers();
    }
  }
  if (check) {
    _listener.schedule(_parts.live_dropped_delay,
                       [this, platform, id = *check] { _check_live_dropped(platform, id); });
  }
}

void Session::_on_message(const MessageEvent& message) {
  if (message.other_channel) {
    // Another channel's chat in a shared session: the streamer sees it in the log, marked, but
    // it is not read, not the last comment and not on the overlays.
    MessageEvent marked = message;
    marked.text = t("log_shared_chat") + " " + (message.text.empty() ? t("log_emote_only") : message.text);
    _append_log(marked);
    return;
  }
  _append_log(message);
  _maybe_speak(message);
  // An ignored user is never read, not even by the command that reads the last comment.
  if (!is_ignored_user(_rules, message.author))
    _last_comment = after_record(std::move(_last_comment), message);
  _feed_overlays(message);
}

void Session::test_message(const std::string& platform, const std::string& text) {
  const MessageEvent message{platform, RecordKind::comment, "Teste", text};
  _append_log(message);
  _maybe_speak(message);
  _feed_overlays(message);
}

void Session::_append_log(const MessageEvent& message) {
  // Banned words are masked here too: the log is often on screen while streaming.
  MessageEvent shown = message;
  shown.text = displayed_text(message.text, _rules);
  _append_line(activity_log_line(shown, get_language(), now_hms()));
}

void Session::_append_line(const std::string& line) {
  _activity_file->append(line);
  _listener.log_line_added(line);
  if (!_in_batch) _flush();
}

void Session::_maybe_speak(const MessageEvent& message) {
  // The toggles as they stand now: a record queued before a change follows the change.
  const auto speech = speech_for(message, _toggles, get_language(), now_hms(), _rules);
  if (!speech) return;
  speak_debug_line(speech->debug_line);
  if (message.message_id.empty() && message.sender.empty()) {
    _parts.speech->speak(speech->narrator, speech->phrase);
  } else {
    _parts.speech->speak_from(speech->narrator, speech->phrase,
                              {message.platform, message.message_id, message.sender});
  }
}

void Session::_on_deleted(const ChatDeletion& deletion) {
  if (!slot_index(deletion.platform)) return;
  // A message a moderator took down is not read out after all, nor kept on the stream's page.
  const std::size_t removed = _parts.speech->remove_waiting(deletion);
  if (removed > 0)
    speak_debug_line("[" + now_hms() + "] deleted platform=" + deletion.platform +
                     " removed=" + std::to_string(removed) + std::string(DEBUG_LOG_LINE_END));
  if (_parts.web_overlay != nullptr && _parts.web_overlay->running())
    _parts.web_overlay->remove_lines(deletion);
}

void Session::_feed_overlays(const MessageEvent& message) {
  // Both overlays show what overlay_record lets through: the chat and the events thanked on
  // screen, never an ignored user, banned words masked.
  const auto shown = overlay_record(message, _rules);
  if (!shown) return;
  if (_overlay_shown) _listener.overlay_message(*shown);
  WebOverlayServer* web = _parts.web_overlay;
  if (web == nullptr || !web->running()) return;
  const SourceSlot* slot = find_slot(shown->platform);
  // Each name and message in an isolate of its own, cleaned as the native overlay draws it:
  // a name cannot reorder the line it heads nor make it read as the streamer's.
  // Any kind but a comment comes as the whole line after the tag, worded in the interface
  // language as the native overlay words it; the page shows it as it comes.
  const std::string author = isolated_for_display(shown->author);
  const std::string text = shown->kind == RecordKind::comment ? isolated_for_display(shown->text)
                                                              : overlay_event_text(*shown, get_language());
  web->publish_line({shown->platform, slot ? "[" + std::string(slot->spoken_name) + "]" : "",
                     slot ? std::string(slot->overlay_color) : "", shown->kind, author, text,
                     message.message_id, message.sender});
}

void Session::_publish_viewers() {
  _listener.viewer_counts_changed(_viewer_counts);
  if (_parts.web_overlay != nullptr && _parts.web_overlay->running())
    _parts.web_overlay->publish_viewer_line(viewer_counts_line(_viewer_counts));
}

void Session::language_changed() { _publish_viewers(); }

void Session::web_overlay_started() {
  if (_parts.web_overlay != nullptr && _parts.web_overlay->running())
    _parts.web_overlay->publish_viewer_line(viewer_counts_line(_viewer_counts));
}

void Session::_update_top_viewers() {
  std::vector<std::string> entries;
  for (const SourceSlot& slot : SOURCE_SLOTS) {
    if (slot.kind != SourceKind::tiktok) continue;
    for (const auto& name : _top_viewers[std::string(slot.key)]) {
      std::string entry(slot.spoken_name);
      entry += ": ";
      entry += isolated_for_display(name);  // a name cannot reorder the names after it
      entries.push_back(std::move(entry));
    }
  }
  _listener.top_viewers_changed(entries);
}

void Session::_check_live_dropped(const std::string& platform, long long check_id) {
  // The live came back or the user stopped the source in the meantime: no longer news.
  if (_stopped || !_live_drops.take_due(platform, check_id)) return;
  static constexpr std::pair<int, int> TONES[] = {{880, 180}, {660, 180}, {440, 260}};
  if (_parts.tones != nullptr) {
    for (const auto& [frequency_hz, duration_ms] : TONES) {
      if (!_parts.tones->beep(frequency_hz, duration_ms)) break;
    }
  }
  _parts.speech->speak(narrator_for(platform), live_dropped_phrase(platform, get_language()));
}

void Session::set_reading_toggles(const ReadingToggles& toggles) {
  _toggles = toggles;
  for (std::size_t slot = 0; slot < SOURCE_COUNT; ++slot) {
    LiveSource& source = *_sources[slot];
    source.read_comments = toggles.comments;
    // YouTube has no follows nor gifts; its paid and member items answer to the event rules.
    if (SOURCE_SLOTS[slot].kind == SourceKind::youtube) continue;
    source.read_follows = toggles.follows;
    source.read_gifts = toggles.gifts;
  }
}

void Session::set_speaking_rules(SpeakingRules rules) {
  _rules = std::move(rules);
  _rules.events.own_currency = _parts.own_currency;
  // The TikTok sources add each viewer's likes up to the threshold before they post a record.
  for (const auto& source : _sources) source->likes_threshold = _rules.events.likes_threshold;
}

void Session::configure_speech(const std::array<std::optional<std::string>, NARRATORS.size()>& voices,
                               int rate, double volume) {
  // Both narrators always get the same rate and volume; only the voices differ.
  for (std::size_t n = 0; n < NARRATORS.size(); ++n)
    _parts.speech->configure(std::string(NARRATORS[n].key), voices[n], rate, volume);
}

void Session::_on_voice_command(const VoiceCommandEvent& command) {
  // Replies skip the narration policy: they answer the streamer, whatever the toggles say,
  // in the first narrator's voice.
  const std::string narrator(NARRATORS[0].key);
  const std::string& id = command.command_id;
  if (id == "greet") {
    _parts.speech->speak(narrator, t("voice_greet_reply"));
  } else if (id == "read_last_comment") {
    _parts.speech->speak(narrator, last_comment_reply(_last_comment, get_language(), _rules.emoji_speech));
  } else if (id == SKIP_COMMAND) {
    queue_control(QueueControl::skip);
  } else if (id == CLEAR_COMMAND || id == PAUSE_COMMAND || id == RESUME_COMMAND) {
    const bool was_paused = _paused;
    queue_control(id == CLEAR_COMMAND   ? QueueControl::clear
                  : id == PAUSE_COMMAND ? QueueControl::pause
                                        : QueueControl::resume);
    if (id == CLEAR_COMMAND || was_paused != _paused) _listener.queue_changed();
  }
  // Any other command is no command of this program's.
}

void Session::queue_control(QueueControl control) {
  SpeechQueue& speech = *_parts.speech;
  switch (control) {
    case QueueControl::skip:
      speech.skip_current();
      break;
    case QueueControl::clear:
      speech.clear_waiting();
      break;
    case QueueControl::pause:
    case QueueControl::resume: {
      const bool paused = control == QueueControl::pause;
      if (paused == _paused) return;
      _paused = paused;
      speech.set_paused(paused);
      break;
    }
  }
  speak_debug_line(queue_debug_line(now_hms(), control_word(control), speech.counts()));
}

SpeechQueueCounts Session::queue_counts() {
  const SpeechQueueCounts counts = _parts.speech->counts();
  // The bounds drop phrases on the speech worker; the debug log learns of it here, once per change.
  if (counts.too_old != _logged_counts.too_old || counts.overflow != _logged_counts.overflow)
    speak_debug_line(queue_debug_line(now_hms(), "dropped", counts));
  _logged_counts = counts;
  return counts;
}

void Session::speak_debug_line(const std::string& debug_line) {
  // Kept open for the whole run; the batch's end flushes it, so readers see each poll's lines.
  if (!_debug_log) _debug_log = std::make_unique<AppendFile>(_parts.debug_log);
  _debug_log->append(debug_line);
  if (!_in_batch) _debug_log->flush();
}

void Session::end_batch() {
  _in_batch = false;
  _flush();
}

void Session::_flush() {
  if (_debug_log) _debug_log->flush();
  _activity_file->flush();
  // The chat log is the streamer's record of the live: losing lines is said, once per cause.
  if (_activity_file->failing()) {
    _listener.problem(ACTIVITY_FILE_PROBLEM, [path = path_text(_activity_file->current_path())] {
      return t("activity_file_failed", {{"text", path}});
    });
  } else {
    _listener.problem_cleared(ACTIVITY_FILE_PROBLEM);
  }
}

void Session::stop_all() {
  _stopped = true;
  for (const auto& source : _sources) source->stop();
  _flush();
}

}  // namespace vocarel
