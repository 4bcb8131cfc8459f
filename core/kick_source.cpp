/*
 * Each valid start gets a detached worker thread that finds the room, holds one chat connection at
 * a time and tries again until it is retired. Source and worker share one Shared, which the
 * worker's own reference keeps alive. Retiring raises the generation under mutex, then wakes the
 * wait and cancels the connection and the lookup. Every report compares its generation first, so a
 * retired worker falls silent even while its thread is still finishing. Where both locks are held,
 * owner_mutex is taken before mutex, and callbacks never run under mutex.
 */
#include "core/kick_source.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <utility>

#include "core/i18n.h"
#include "core/kick_channel_lookup.h"
#include "core/kick_target.h"
#include "core/number_format.h"
#include "core/text_trim.h"

namespace vocarel {
namespace {

// What record_of hands to emit_event. The text is empty only for a comment made of emotes alone.
struct Record {
  RecordKind kind = RecordKind::comment;
  std::string author;
  std::string text;
};

std::string with_message(std::string text, const std::string& message) {
  if (!message.empty()) text += ": " + message;
  return text;
}

// Absent when the event is not read: a kind whose reading is off, or nothing to say.
std::optional<Record> record_of(const KickChatEvent& event, const LiveSource& flags) {
  // Starts as a gift, which both subscription cases keep; messages and hosts set their own kind.
  // The flags are read for each event, so a change counts from the next one on.
  Record record{RecordKind::gift, event.author, {}};
  const Fields count{{"count", format_count(event.amount)}};
  switch (event.kind) {
    case KickEventKind::message:
      if (!flags.read_comments) return std::nullopt;
      record.kind = RecordKind::comment;
      // Emotes alone leave nothing to read: the log says "(emote)" in the streamer's language.
      if (event.text == "(emote)")
        return record.author.empty() ? std::nullopt : std::optional<Record>(record);
      record.text = event.text;
      break;
    case KickEventKind::subscription:
      if (!flags.read_gifts) return std::nullopt;
      // The amount is in months here: 3 gives the resub text with its count, while 1 or 0 gives
      // the plain text.
      record.text = event.amount > 1 ? t("kick_event_resub", count) : t("kick_event_sub");
      break;
    case KickEventKind::gifted_subscriptions:
      if (!flags.read_gifts) return std::nullopt;
      record.text = event.amount > 1 ? t("kick_event_gifts", count) : t("kick_event_gift");
      break;
    case KickEventKind::host:
      if (!flags.read_follows) return std::nullopt;
      record.kind = RecordKind::follow;
      record.text = with_message(t("kick_event_host", count), event.text);
      break;
  }
  // Emote-only comments have already returned above, so an empty text here really has nothing to
  // read.
  if (record.text.empty() || record.author.empty()) return std::nullopt;
  return record;
}

// The ids of the latest messages, so a message the server sends again after a reconnection
// is not read twice.
class RecentIds {
 public:
  // False when id was seen already; an empty id is always new.
  bool add(const std::string& id) {
    // Remembering the empty id would make every later event without an id look like a repeat.
    if (id.empty()) return true;
    if (!_seen.insert(id).second) return false;
    _order.push_back(id);
    // The set answers quickly but has no order, so the deque remembers which id is oldest. The
    // 2001st id pushes the first out of both; the two must always hold the same ids.
    if (_order.size() > CAPACITY) {
      _seen.erase(_order.front());
      _order.pop_front();
    }
    return true;
  }

 private:
  static constexpr std::size_t CAPACITY = 2000;
  std::deque<std::string> _order;
  std::unordered_set<std::string> _seen;
};

}  // namespace

struct KickSource::Shared {
  // These three are filled in by the constructor before a worker exists and stay unchanged, so
  // they are read without a lock.
  SourceCallbacks callbacks;
  KickSourceParts parts;
  KickTimings timings;

  // Guards everything below; the interface thread writes while workers read.
  mutable std::mutex mutex;
  std::condition_variable wake;  // ends a worker's wait early when it is retired
  // Raised by stop() and by the destructor. A worker keeps the number it was started with and is
  // retired once the two differ.
  unsigned long long generation = 0;
  std::string name;  // what current_name() answers
  std::string slug;
  std::string known_room;  // as set_known_room gave it
  long long room = 0;      // the room the running worker was started with; 0: looked up
  bool running = false;    // the current generation's worker has not ended
  // This and http are kept here so that another thread can cancel what the worker is blocked in;
  // both are empty between attempts.
  std::shared_ptr<KickChatConnection> connection;
  std::shared_ptr<HttpClient> http;

  // The source object, for its reading flags; null once destroyed. Callbacks run under this
  // lock, so the destructor returns only when none is running.
  std::recursive_mutex owner_mutex;
  const KickSource* owner = nullptr;

  // Locks mutex, so it must not be called with mutex held. The answer may be outdated as soon as
  // it returns, which is why code that writes here compares the generation again under its own
  // lock.
  bool current(unsigned long long my_generation) const {
    std::lock_guard lock(mutex);
    return generation == my_generation;
  }

  void emit_status(unsigned long long my_generation, SourceStatus status, const std::string& detail) {
    // Held through the callback, which is what makes the destructor wait for it. The lock is
    // recursive because a callback may call start() or stop(), whose own report takes it again on
    // the same thread.
    std::lock_guard owner_lock(owner_mutex);
    if (!owner || !current(my_generation) || !callbacks.on_status) return;
    callbacks.on_status(status, detail);
  }

  void emit_event(unsigned long long my_generation, const KickChatEvent& event) {
    std::lock_guard owner_lock(owner_mutex);
    if (!owner || !current(my_generation)) return;
    const auto record = record_of(event, *owner);
    if (!record) return;
    // Only one of the two callbacks is used: on_record, which also carries the message id and the
    // sender, or else on_message.
    if (callbacks.on_record) {
      MessageEvent posted{{}, record->kind, record->author, record->text};
      posted.message_id = event.id;
      posted.sender = event.author;  // Kick's username is its login
      callbacks.on_record(posted);
    } else if (callbacks.on_message) {
      callbacks.on_message(record->kind, record->author, record->text);
    }
  }

  void emit_deletion(unsigned long long my_generation, const KickMessageDeleted& deleted) {
    std::lock_guard owner_lock(owner_mutex);
    if (!owner || !current(my_generation) || !callbacks.on_deleted) return;
    callbacks.on_deleted({{}, deleted.message_id, {}});
  }

  void emit_room(unsigned long long my_generation, const std::string& channel, long long room_id) {
    std::lock_guard owner_lock(owner_mutex);
    if (!owner || !current(my_generation) || !callbacks.on_room_found) return;
    callbacks.on_room_found(channel, std::to_string(room_id));
  }

  // False when retired during the wait.
  bool wait(unsigned long long my_generation, std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex);
    // The condition is tested before sleeping too, so a retirement just before the wait is not
    // missed. A duration of zero returns at once.
    wake.wait_for(lock, duration, [&] { return generation != my_generation; });
    return generation == my_generation;
  }

  // With the default timings, streaks 1, 2, 3 wait 2, 4, 8 seconds; streak 6 would come to 64 and
  // is cut to 60. A streak of 0 also gives the first wait. Doubling stops at the maximum, so a
  // long streak cannot overflow.
  std::chrono::milliseconds backoff(int streak) const {
    auto pause = timings.retry_first_wait;
    for (int i = 1; i < streak && pause < timings.retry_max_wait; ++i) pause *= 2;
    return std::min(pause, timings.retry_max_wait);
  }

  static std::string with_retry(std::string detail, std::chrono::milliseconds pause) {
    // Rounds up to whole seconds: 1500 ms is shown as 2, and 1 ms as 1 rather than 0. A pause of
    // zero adds no words.
    if (pause.count() > 0)
      detail += " - " + t("retry_next_try", {{"text", std::to_string((pause.count() + 999) / 1000)}});
    return detail;
  }

  // The room of the channel from Kick's site; absent after reporting why (and waiting), or when
  // retired.
  std::optional<long long> look_up(unsigned long long my_generation, const std::string& channel,
                                   int& streak) {
    emit_status(my_generation, SourceStatus::waiting, channel);
    std::shared_ptr<HttpClient> client = parts.http ? parts.http() : nullptr;
    if (!client) {
      const auto pause = backoff(++streak);
      emit_status(my_generation, SourceStatus::error,
                  with_retry(t("kick_lookup_failed", {{"text", "no HTTP client"}}), pause));
      wait(my_generation, pause);
      return std::nullopt;
    }
    {
      std::lock_guard lock(mutex);
      // The check and the store share one lock. A stop either finds the client here and cancels
      // it, or has raised the generation already and the request is never sent.
      if (generation != my_generation) return std::nullopt;
      http = client;
    }
    const KickChannelLookup lookup = look_up_kick_channel(
        *client, parts.api_base_url.empty() ? KICK_API_URL : parts.api_base_url, channel);
    {
      std::lock_guard lock(mutex);
      // A stop may have taken the pointer, and a newer worker may have put its own client here;
      // that one must stay.
      if (http == client) http.reset();
    }
    if (!current(my_generation)) return std::nullopt;
    std::chrono::milliseconds pause{0};
    std::string detail;
    switch (lookup.outcome) {
      case KickChannelLookup::Outcome::found: {
        // The window keeps the room and gives it back at the next start: the same channel and
        // room then change nothing.
        std::lock_guard lock(mutex);
        if (generation == my_generation) room = lookup.chatroom_id;
      }
        // The lock above has to be released first, because emit_room locks mutex again. The room
        // is stored before the report, so a callback that starts the same channel with this room
        // finds nothing to change.
        emit_room(my_generation, channel, lookup.chatroom_id);
        return lookup.chatroom_id;
      case KickChannelLookup::Outcome::bot_check:
        // The streak is left alone here and for a missing channel: both have fixed waits, so they
        // do not lengthen the backoff of later failures.
        pause = timings.bot_check_wait;
        detail = t("kick_bot_check");
        break;
      case KickChannelLookup::Outcome::not_found:
        pause = timings.not_found_wait;
        detail = t("kick_not_found", {{"text", channel}});
        break;
      case KickChannelLookup::Outcome::failed:
        pause = backoff(++streak);
        detail = t("kick_lookup_failed", {{"text", lookup.detail}});
        break;
    }
    emit_status(my_generation, SourceStatus::error, with_retry(detail, pause));
    wait(my_generation, pause);
    return std::nullopt;
  }

  // The worker's whole life. A known_room of 0 asks for a lookup; once found, the room is kept for
  // all later attempts, so a reconnection does not ask the site again.
  void run(unsigned long long my_generation, const std::string& channel, long long known_room) {
    long long room_id = known_room;
    // Declared outside the loop so that it spans reconnections. The event handler holds it by
    // reference and must not be called after this function has returned.
    RecentIds recent;
    int streak = 0;
    while (current(my_generation)) {
      if (room_id == 0) {
        const auto found = look_up(my_generation, channel, streak);
        // look_up has already reported and waited; the loop condition decides whether this worker
        // is still wanted.
        if (!found) continue;
        room_id = *found;
      }
      emit_status(my_generation, SourceStatus::waiting, channel);
      std::shared_ptr<KickChatConnection> attempt = parts.chat();
      {
        std::lock_guard lock(mutex);
        // Checked under the same lock that stores the connection, so a stop cannot slip in between
        // and leave it uncancelled.
        if (generation != my_generation || !attempt) break;
        connection = attempt;
      }
      KickChatHandlers handlers;
      handlers.on_subscribed = [this, my_generation, channel] {
        emit_status(my_generation, SourceStatus::connected, channel);
      };
      handlers.on_event = [this, my_generation, &recent](const KickChatEvent& event) {
        // The id is remembered even when emit_event then drops the event, for instance because its
        // kind is switched off.
        if (recent.add(event.id)) emit_event(my_generation, event);
      };
      handlers.on_deleted = [this, my_generation](const KickMessageDeleted& deleted) {
        emit_deletion(my_generation, deleted);
      };
      const KickChatResult result = attempt->run(room_id, handlers);
      {
        std::lock_guard lock(mutex);
        if (connection == attempt) connection.reset();
      }
      if (!current(my_generation) || result.end == KickChatEnd::cancelled) break;

      // Failed lookups count in the same streak: two of them followed by a connection that never
      // subscribed make 3, an 8 second wait by default. One confirmed subscription clears it.
      streak = result.subscribed ? 0 : streak + 1;
      const auto wait_after_failures = backoff(streak);
      // Error and the backoff are the defaults; the cases below change them only where the ending
      // calls for something else.
      SourceStatus status = SourceStatus::error;
      std::chrono::milliseconds pause = wait_after_failures;
      std::string detail;
      const Fields with_detail{{"text", result.detail}};
      switch (result.end) {
        case KickChatEnd::closed:
          status = result.subscribed ? SourceStatus::waiting : SourceStatus::error;
          if (result.subscribed) pause = timings.after_close_wait;
          detail = t("kick_closed");
          break;
        case KickChatEnd::silent:
          status = SourceStatus::waiting;
          // Reconnects at once only if this attempt had subscribed. Otherwise the backoff applies,
          // which keeps a server that never confirms from being asked in a tight loop.
          pause = result.subscribed ? std::chrono::milliseconds(0) : wait_after_failures;
          detail = t("kick_silent");
          break;
        case KickChatEnd::pusher_now:
          status = SourceStatus::waiting;
          pause = result.subscribed ? std::chrono::milliseconds(0) : wait_after_failures;
          detail = t("kick_closed");
          break;
        case KickChatEnd::pusher_later:
          pause = std::max(wait_after_failures, timings.after_close_wait);
          detail = t("kick_pusher_error", with_detail);
          break;
        case KickChatEnd::pusher_refused:
          // Goes straight to the longest wait instead of climbing to it.
          pause = timings.retry_max_wait;
          detail = t("kick_pusher_error", with_detail);
          break;
        case KickChatEnd::refused:
          detail = t("kick_refused");
          break;
        case KickChatEnd::untrusted:
          detail = t("kick_untrusted");
          break;
        case KickChatEnd::declined:
          detail = t("kick_declined", with_detail);
          break;
        case KickChatEnd::not_subscribed:
          detail = t("kick_not_subscribed");
          break;
        case KickChatEnd::unreachable:
        // A cancelled run has already left the loop above, so only unreachable gets here.
        case KickChatEnd::cancelled:
          detail = t("kick_unreachable", with_detail);
          break;
      }
      emit_status(my_generation, status, with_retry(detail, pause));
      if (!wait(my_generation, pause)) break;
    }
    std::lock_guard lock(mutex);
    // A retired worker leaves the flag alone, since it may already describe a newer one.
    if (generation == my_generation) running = false;
  }

  // Ends the running worker's connection and lookup; under no lock.
  void retire(const std::shared_ptr<KickChatConnection>& old_connection,
              const std::shared_ptr<HttpClient>& old_http) {
    // The generation must have been raised before this call, or a woken wait finds its condition
    // still false and sleeps on.
    wake.notify_all();
    if (old_connection) old_connection->cancel();
    if (old_http) old_http->cancel();
  }
};

KickSource::KickSource(SourceCallbacks callbacks, KickSourceParts parts, KickTimings timings)
    : _shared(std::make_shared<Shared>()) {
  // run() calls the chat factory without testing it. An empty http factory is accepted, and
  // look_up reports it as a failed lookup.
  if (!parts.chat) throw std::invalid_argument("the Kick source needs a chat connection factory");
  _shared->callbacks = std::move(callbacks);
  _shared->parts = std::move(parts);
  _shared->timings = timings;
  _shared->owner = this;
}

KickSource::~KickSource() {
  std::shared_ptr<KickChatConnection> connection;
  std::shared_ptr<HttpClient> http;
  {
    std::lock_guard lock(_shared->mutex);
    ++_shared->generation;
    connection = std::move(_shared->connection);
    http = std::move(_shared->http);
  }
  _shared->retire(connection, http);
  // Waits for a callback that is running on another thread. The block above has released mutex by
  // now, because reports take the two locks in the opposite order. The worker may outlive this
  // object, but it finds no owner and stays silent.
  std::lock_guard owner_lock(_shared->owner_mutex);
  _shared->owner = nullptr;
}

void KickSource::set_known_room(const std::string& room) {
  std::lock_guard lock(_shared->mutex);
  _shared->known_room = trim_unicode_space(room);
}

void KickSource::start(const std::string& name) {
  const std::string trimmed = trim_unicode_space(name);
  if (trimmed.empty()) {
    stop();
    return;
  }
  const auto slug = kick_slug_from_input(trimmed);
  std::string known;
  {
    std::lock_guard lock(_shared->mutex);
    known = _shared->known_room;
  }
  // Two different absences: 0 means that no room was given and it is to be looked up, while an
  // empty optional means that the text is not a room id.
  const std::optional<long long> room =
      known.empty() ? std::optional<long long>(0) : kick_chatroom_id_from_input(known);
  {
    std::lock_guard lock(_shared->mutex);
    // The stored room includes one found by lookup. Start "abc" without a room, let the lookup
    // find 42, then set room "42" and start "abc" again: it returns here and the connection is
    // kept.
    if (slug && room && _shared->running && _shared->slug == *slug && _shared->room == *room) return;
  }
  stop();
  unsigned long long generation = 0;
  {
    std::lock_guard lock(_shared->mutex);
    _shared->name = slug.value_or(trimmed);
    _shared->slug = slug.value_or("");
    _shared->room = room.value_or(0);
    _shared->running = slug.has_value() && room.has_value();
    // The number left by the stop() above; start() does not raise it again, so the next stop is
    // what retires this worker.
    generation = _shared->generation;
  }
  if (!slug) {
    _shared->emit_status(generation, SourceStatus::error, t("kick_bad_channel", {{"text", trimmed}}));
    return;
  }
  if (!room) {
    _shared->emit_status(generation, SourceStatus::error, t("kick_bad_room", {{"text", known}}));
    return;
  }
  // Detached, so no one joins it; the captured reference keeps Shared alive until the thread ends.
  std::thread([shared = _shared, generation, channel = *slug, room_id = *room] {
    shared->run(generation, channel, room_id);
  }).detach();
}

void KickSource::stop() {
  std::shared_ptr<KickChatConnection> connection;
  std::shared_ptr<HttpClient> http;
  unsigned long long generation = 0;
  {
    std::lock_guard lock(_shared->mutex);
    // Raised before the cancel, so the worker finds itself retired when its connection ends and
    // does not report a failure or retry.
    generation = ++_shared->generation;
    _shared->running = false;
    connection = std::move(_shared->connection);
    http = std::move(_shared->http);
  }
  _shared->retire(connection, http);
  // Sent with the new number, the only one emit_status still lets through. The callback runs on
  // the caller's thread, even if no worker was running.
  _shared->emit_status(generation, SourceStatus::stopped, "");
}

std::string KickSource::current_name() const {
  std::lock_guard lock(_shared->mutex);
  return _shared->name;
}

}  // namespace vocarel
