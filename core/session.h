// The live session without the window: the sources of the slots, the speech queue, the reading
// rules, the activity and speech debug logs, the live-dropped watch, the queue's controls and
// what both overlays are fed. Records come in through handle() (the interface thread drains
// ui_queue into it); what the streamer is to see goes out through a SessionListener, which
// the window implements. Everything here runs on the interface thread, like the window.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/activity_file.h"
#include "core/append_file.h"
#include "core/event_queue.h"
#include "core/events.h"
#include "core/live_drop_watch.h"
#include "core/live_source.h"
#include "core/narration.h"
#include "core/settings.h"
#include "core/source_callbacks.h"
#include "core/source_slots.h"
#include "core/speaking_rules.h"
#include "core/speech_queue.h"
#include "core/tone_player.h"
#include "core/web_overlay.h"

namespace vocarel {

// The platform keys' latest viewer counts, absent while a source has none.
using ViewerCounts = std::map<std::string, std::optional<long long>>;

class SessionListener {
 public:
  virtual ~SessionListener() = default;
  // A slot's status line: every status record. dropped: the slot's connected live went away
  // and is neither back nor stopped, which the card shows unlike a live not started yet.
  virtual void source_status_shown(std::size_t slot, SourceStatus status, const std::string& detail,
                                   bool dropped) = 0;
  // One activity line, line feed included, for the log box.
  virtual void log_line_added(const std::string& line) = 0;
  // A message the native overlay shows while its switch is on.
  virtual void overlay_message(const MessageEvent& shown) = 0;
  virtual void viewer_counts_changed(const ViewerCounts& counts) = 0;
  // Both TikTok accounts' top viewers as the overlay lists them ("TikTok 1: ana").
  virtual void top_viewers_changed(const std::vector<std::string>& entries) = 0;
  // The records the session does not handle itself (voice status, speech failures) go on to
  // the window.
  virtual void unhandled(const Event& event) = 0;
  // Calls task once, delay from now, on the interface thread.
  virtual void schedule(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  // A problem line the window shows in the interface language (words gives the text, looked
  // up anew at each language change) under key, or takes away.
  virtual void problem(const std::string& key, std::function<std::string()> words) = 0;
  virtual void problem_cleared(const std::string& key) = 0;
  // A voice command cleared, paused or resumed the queue: its row and the title show it.
  virtual void queue_changed() {}
};

struct SessionParts {
  // Make a slot's source with the callbacks that post its records; the kind says which client.
  std::function<std::unique_ptr<LiveSource>(SourceKind kind, SourceCallbacks callbacks)> make_source;
  SpeechQueue* speech = nullptr;            // the one speech queue, owned by the caller
  TonePlayer* tones = nullptr;              // the alert's tones; none means speech alone
  WebOverlayServer* web_overlay = nullptr;  // the browser overlay; see set_web_overlay
  std::filesystem::path debug_log;          // the speech debug log's file
  std::filesystem::path data_dir;           // where the activity files go
  std::chrono::milliseconds live_dropped_delay{25000};
  // The streamer's currency (ISO 4217, "" when not known): the smallest Super Chat read is
  // in it, whatever rules are set.
  std::string own_currency;
};

// A slot's card as the user left it: the entry as typed (applied or not, trimmed) and the
// switch. The duplicate-account rule compares what the other card holds, not what was stored.
struct SlotEntry {
  std::string text;
  bool switched_on = false;
  std::string room{};  // the chat room typed on the card (Kick's), empty when none
};

// The queue's controls as the speech debug log names them.
enum class QueueControl { skip, clear, pause, resume };

class Session {
 public:
  // The sources are made here, in slot order; their callbacks post into records.
  Session(SessionParts parts, EventQueue& records, SessionListener& listener);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // From now on the reading toggles, the reading rules, the speech queue's limits and the
  // native overlay's switch are what settings hold, whoever changes them; settings must
  // outlive the session.
  void follow(Settings& settings);

  LiveSource& source(std::size_t slot) { return *_sources.at(slot); }

  // Where the cards' entries are read (core/session_sources.cpp); none reads every card as
  // empty and switched off.
  void set_entries(std::function<SlotEntry(std::size_t slot)> entries) { _entries = std::move(entries); }
  // The slot's source on the handle: a TikTok text that names no account, or the account the
  // other TikTok card holds, is refused on the card (an error status queued behind the stop);
  // the same name changes nothing, another or none stops the live being read on purpose.
  void start_source(std::size_t slot, const std::string& handle);
  // The switch: on starts with the entry (an empty one leaves the source as it is), off stops
  // on purpose (no drop alert).
  void switch_source(std::size_t slot, bool on);
  // The entry applied: started when the switch is on.
  void apply_entry(std::size_t slot);
  // At launch, each switched-on slot with its entry.
  void autostart();
  // The browser overlay, fed while it runs; null for none.
  void set_web_overlay(WebOverlayServer* server) { _parts.web_overlay = server; }
  // The viewer line once more, for a browser overlay that has just started.
  void web_overlay_started();
  // Both overlays' viewer lines again, grouped as the interface language now writes numbers.
  void language_changed();

  // One record from ui_queue.
  void handle(const Event& event);
  // A message typed in the test row: the log, the narration and the overlays as a live
  // comment, but no last comment and no source.
  void test_message(const std::string& platform, const std::string& text);
  // Between begin_batch and end_batch (one poll) the files are flushed once, at the end.
  void begin_batch() { _in_batch = true; }
  void end_batch();

  // The reading boxes: the narration reads them at each message, the sources hold copies.
  void set_reading_toggles(const ReadingToggles& toggles);
  const ReadingToggles& reading_toggles() const { return _toggles; }
  void set_speaking_rules(SpeakingRules rules);
  const SpeakingRules& speaking_rules() const { return _rules; }
  // Whether the native overlay is shown, so messages are handed to it.
  void set_overlay_shown(bool shown) { _overlay_shown = shown; }
  // Every narrator's voice id (absent: the default local voice) with one rate and volume.
  void configure_speech(const std::array<std::optional<std::string>, NARRATORS.size()>& voices, int rate,
                        double volume);

  void queue_control(QueueControl control);
  bool queue_paused() const { return _paused; }
  // The queue's counts for the window's status; a change of the drops is written to the
  // speech debug log once.
  SpeechQueueCounts queue_counts();

  // A deliberate stop or a new handle: no alert for the live that was read.
  void cancel_drop_watch(const std::string& platform) { _live_drops.cancel(platform); }
  void stop_all();

  const std::optional<LastComment>& last_comment() const { return _last_comment; }
  const ViewerCounts& viewer_counts() const { return _viewer_counts; }
  SourceStatus last_status(std::size_t slot) const { return _last_status.at(slot).first; }
  const std::string& last_detail(std::size_t slot) const { return _last_status.at(slot).second; }
  bool live_dropped(std::size_t slot) const { return _dropped.at(slot); }
  void speak_debug_line(const std::string& debug_line);

 private:
  SourceCallbacks _callbacks_for(const std::string& platform_key);
  SlotEntry _entry(std::size_t slot) const;
  void _refuse(std::size_t slot, const std::string& words);
  void _on_status(const StatusEvent& status);
  void _on_message(const MessageEvent& message);
  void _on_voice_command(const VoiceCommandEvent& command);
  void _on_deleted(const ChatDeletion& deletion);
  void _append_log(const MessageEvent& message);
  void _append_line(const std::string& line);
  void _maybe_speak(const MessageEvent& message);
  void _feed_overlays(const MessageEvent& message);
  void _publish_viewers();
  void _update_top_viewers();
  void _check_live_dropped(const std::string& platform, long long check_id);
  void _flush();
  void _read_settings(bool first);

  SessionParts _parts;
  Settings* _settings = nullptr;
  Settings::ListenerId _settings_listener = 0;
  std::optional<SpeechLimits> _applied_limits;  // what the queue was last given
  EventQueue& _records;
  SessionListener& _listener;
  std::array<std::unique_ptr<LiveSource>, SOURCE_COUNT> _sources;
  std::function<SlotEntry(std::size_t slot)> _entries;
  std::array<std::pair<SourceStatus, std::string>, SOURCE_COUNT> _last_status;
  std::array<bool, SOURCE_COUNT> _dropped{};  // connected, then gone, and not back nor stopped
  ViewerCounts _viewer_counts;
  std::map<std::string, std::vector<std::string>> _top_viewers;
  LiveDropWatch _live_drops;
  std::optional<LastComment> _last_comment;
  ReadingToggles _toggles;
  SpeakingRules _rules;
  bool _overlay_shown = false;
  bool _paused = false;
  bool _in_batch = false;
  bool _stopped = false;
  SpeechQueueCounts _logged_counts;
  std::unique_ptr<AppendFile> _debug_log;
  std::unique_ptr<ActivityFile> _activity_file;
};

}  // namespace vocarel
