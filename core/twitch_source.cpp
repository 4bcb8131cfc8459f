#include "core/twitch_source.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "core/i18n.h"
#include "core/number_format.h"
#include "core/text_trim.h"
#include "core/twitch_target.h"

namespace vocarel {
namespace {

// The record's text for each paid or community event, worded here in the language of the
// moment as the TikTok source words its gifts, so the log line, both overlays and the spoken
// phrase say the one text the record carries.
std::string with_message(std::string text, const std::string& message) {
  if (!message.empty()) text += ": " + message;
  return text;
}

std::string counted(std::string_view key, long long count) {
  return t(key, {{"count", format_count(count)}});
}

struct Record {
  RecordKind kind = RecordKind::comment;
  std::string author;
  std::string text;
};

// Absent when the event is not read: another channel's line in a Shared Chat, a kind whose
// reading is off, or nothing to say.
std::optional<Record> record_of(const TwitchChatEvent& event, const LiveSource& flags) {
  Record record{RecordKind::gift, event.author, {}};
  switch (event.kind) {
    case TwitchEventKind::message:
      if (!flags.read_comments) return std::nullopt;
      record.kind = RecordKind::comment;
      // Emotes alone leave nothing to read: the log says "(emote)" in the streamer's language.
      if (event.emote_only) return record.author.empty() ? std::nullopt : std::optional<Record>(record);
      record.text = event.text;
      break;
    case TwitchEventKind::bits:
      if (!flags.read_gifts) return std::nullopt;
      record.text = with_message(counted("twitch_bits", event.amount), event.text);
      break;
    case TwitchEventKind::sub:
      if (!flags.read_gifts) return std::nullopt;
      record.text = with_message(t("twitch_sub"), event.text);
      break;
    case TwitchEventKind::resub:
      if (!flags.read_gifts) return std::nullopt;
      record.text = with_message(
          event.amount > 1 ? counted("twitch_resub_months", event.amount) : t("twitch_resub"), event.text);
      break;
    case TwitchEventKind::gift_sub:
      if (!flags.read_gifts) return std::nullopt;
      if (event.anonymous) record.author = t("twitch_anonymous");
      record.text = !event.recipient.empty() ? t("twitch_gift_sub_to", {{"text", event.recipient}})
                    : event.amount > 1       ? counted("twitch_gift_subs", event.amount)
                                             : t("twitch_gift_sub");
      break;
    case TwitchEventKind::raid:
      if (!flags.read_follows) return std::nullopt;
      record.kind = RecordKind::follow;
      record.text = counted("twitch_raid", event.amount);
      break;
  }
  if (record.text.empty() || record.author.empty()) return std::nullopt;
  return record;
}

ChatDeletion deletion_of(const TwitchModeration& moderation) {
  switch (moderation.kind) {
    case TwitchModeration::Kind::message:
      return {{}, moderation.message_id, {}};
    case TwitchModeration::Kind::user:
      return {{}, {}, moderation.login};
    case TwitchModeration::Kind::chat:
      break;
  }
  return {};
}

}  // namespace

struct TwitchSource::Shared {
  SourceCallbacks callbacks;
  TwitchChatFactory factory;
  TwitchTimings timings;

  // Guards everything below; the interface thread writes while workers read.
  mutable std::mutex mutex;
  std::condition_variable wake;  // ends a worker's wait early when it is retired
  unsigned long long generation = 0;
  std::string name;  // what current_name() answers
  std::string channel;
  bool running = false;  // the current generation's worker has not ended
  std::shared_ptr<TwitchChatConnection> connection;

  // The source object, for its reading flags; null once destroyed. Callbacks run under this
  // lock, so the destructor returns only when none is running.
  std::recursive_mutex owner_mutex;
  const TwitchSource* owner = nullptr;

  bool current(unsigned long long my_generation) const {
    std::lock_guard lock(mutex);
    return generation == my_generation;
  }

  void emit_status(unsigned long long my_generation, SourceStatus status, const std::string& detail) {
    std::lock_guard owner_lock(owner_mutex);
    if (!owner || !current(my_generation) || !callbacks.on_status) return;
    callbacks.on_status(status, detail);
  }

  void emit_event(unsigned long long my_generation, const TwitchChatEvent& event) {
    std::lock_guard owner_lock(owner_mutex);
    if (!owner || !current(my_generation)) return;
    const auto record = record_of(event, *owner);
    if (!record) return;
    // With the ids a moderator's deletion names, and another channel's Shared Chat line marked
    // for the log alone.
    if (callbacks.on_record) {
      MessageEvent posted{{}, record->kind, record->author, record->text};
      posted.message_id = event.id;
      posted.sender = event.login;
      posted.other_channel = event.other_channel;
      callbacks.on_record(posted);
    } else if (callbacks.on_message && !event.other_channel) {
      callbacks.on_message(record->kind, record->author, record->text);
    }
  }

  void emit_deletion(unsigned long long my_generation, const TwitchModeration& moderation) {
    std::lock_guard owner_lock(owner_mutex);
    if (!owner || !current(my_generation) || !callbacks.on_deleted) return;
    callbacks.on_deleted(deletion_of(moderation));
  }

  // False when retired during the wait.
  bool wait(unsigned long long my_generation, std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex);
    wake.wait_for(lock, duration, [&] { return generation != my_generation; });
    return generation == my_generation;
  }

  void run(unsigned long long my_generation, const std::string& channel_name) {
    const std::string label = "#" + channel_name;
    int streak = 0;
    while (current(my_generation)) {
      emit_status(my_generation, SourceStatus::waiting, label);
      std::shared_ptr<TwitchChatConnection> attempt = factory();
      {
        std::lock_guard lock(mutex);
        if (generation != my_generation || !attempt) break;
        connection = attempt;
      }
      TwitchChatHandlers handlers;
      handlers.on_joined = [this, my_generation, label] {
        emit_status(my_generation, SourceStatus::connected, label);
      };
      handlers.on_event = [this, my_generation](const TwitchChatEvent& event) {
        emit_event(my_generation, event);
      };
      handlers.on_moderation = [this, my_generation](const TwitchModeration& moderation) {
        emit_deletion(my_generation, moderation);
      };
      const TwitchChatResult result = attempt->run(channel_name, handlers);
      {
        std::lock_guard lock(mutex);
        if (connection == attempt) connection.reset();
      }
      if (!current(my_generation) || result.end == TwitchChatEnd::cancelled) break;

      streak = result.joined ? 0 : streak + 1;
      auto backoff = timings.retry_first_wait;
      for (int i = 1; i < streak && backoff < timings.retry_max_wait; ++i) backoff *= 2;
      backoff = std::min(backoff, timings.retry_max_wait);

      SourceStatus status = SourceStatus::error;
      std::chrono::milliseconds pause = backoff;
      std::string detail;
      const Fields with_detail{{"text", result.detail}};
      switch (result.end) {
        case TwitchChatEnd::reconnect:
          status = SourceStatus::waiting;
          pause = std::chrono::milliseconds(0);
          detail = t("twitch_reconnecting");
          break;
        case TwitchChatEnd::closed:
          status = result.joined ? SourceStatus::waiting : SourceStatus::error;
          if (result.joined) pause = timings.after_close_wait;
          detail = t("twitch_closed");
          break;
        case TwitchChatEnd::silent:
          status = SourceStatus::waiting;
          pause = result.joined ? std::chrono::milliseconds(0) : backoff;
          detail = t("twitch_silent");
          break;
        case TwitchChatEnd::no_such_channel:
          pause = std::max(backoff, timings.no_such_channel_wait);
          detail = t("twitch_no_such_channel", {{"text", label}});
          break;
        case TwitchChatEnd::refused:
          detail = t("twitch_refused");
          break;
        case TwitchChatEnd::untrusted:
          detail = t("twitch_untrusted");
          break;
        case TwitchChatEnd::declined:
          detail = t("twitch_declined", with_detail);
          break;
        case TwitchChatEnd::no_join:
          detail = t("twitch_no_join");
          break;
        case TwitchChatEnd::unreachable:
        case TwitchChatEnd::cancelled:
          detail = t("twitch_unreachable", with_detail);
          break;
      }
      if (pause.count() > 0)
        detail += " - " + t("retry_next_try", {{"text", std::to_string((pause.count() + 999) / 1000)}});
      emit_status(my_generation, status, detail);
      if (!wait(my_generation, pause)) break;
    }
    std::lock_guard lock(mutex);
    if (generation == my_generation) running = false;
  }
};

TwitchSource::TwitchSource(SourceCallbacks callbacks, TwitchChatFactory factory, TwitchTimings timings)
    : _shared(std::make_shared<Shared>()) {
  if (!factory) throw std::invalid_argument("the Twitch source needs a chat connection factory");
  _shared->callbacks = std::move(callbacks);
  _shared->factory = std::move(factory);
  _shared->timings = timings;
  _shared->owner = this;
}

TwitchSource::~TwitchSource() {
  std::shared_ptr<TwitchChatConnection> connection;
  {
    std::lock_guard lock(_shared->mutex);
    ++_shared->generation;
    connection = std::move(_shared->connection);
  }
  _shared->wake.notify_all();
  if (connection) connection->cancel();
  std::lock_guard owner_lock(_shared->owner_mutex);
  _shared->owner = nullptr;
}

void TwitchSource::start(const std::string& name) {
  const std::string trimmed = trim_unicode_space(name);
  if (trimmed.empty()) {
    stop();
    return;
  }
  const auto channel = twitch_channel_from_input(trimmed);
  {
    std::lock_guard lock(_shared->mutex);
    if (channel && _shared->running && _shared->channel == *channel) return;
  }
  stop();
  unsigned long long generation = 0;
  {
    std::lock_guard lock(_shared->mutex);
    _shared->name = channel ? "#" + *channel : trimmed;
    _shared->channel = channel.value_or("");
    _shared->running = channel.has_value();
    generation = _shared->generation;
  }
  if (!channel) {
    _shared->emit_status(generation, SourceStatus::error, t("twitch_bad_channel", {{"text", trimmed}}));
    return;
  }
  std::thread([shared = _shared, generation, channel = *channel] {
    shared->run(generation, channel);
  }).detach();
}

void TwitchSource::stop() {
  std::shared_ptr<TwitchChatConnection> connection;
  unsigned long long generation = 0;
  {
    std::lock_guard lock(_shared->mutex);
    generation = ++_shared->generation;
    _shared->running = false;
    connection = std::move(_shared->connection);
  }
  _shared->wake.notify_all();
  if (connection) connection->cancel();
  _shared->emit_status(generation, SourceStatus::stopped, "");
}

std::string TwitchSource::current_name() const {
  std::lock_guard lock(_shared->mutex);
  return _shared->name;
}

}  // namespace vocarel
