#include "core/youtube_source.h"

#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "base/net/url.h"
#include "base/youtube_page/youtube_page.h"
#include "core/browser_headers.h"
#include "core/i18n.h"
#include "core/paid_amount.h"
#include "core/text_trim.h"
#include "core/youtube_live_lookup.h"
#include "core/youtube_target.h"

namespace vocarel {
namespace {

constexpr int CHAT_ATTEMPTS = 6;
constexpr size_t SEEN_RECENT_CAPACITY = 200;

using Clock = std::chrono::steady_clock;

// The bounded FIFO memory of emitted (author, text) pairs. A retired worker can still
// poll during its last pass while its successor runs, hence the lock.
class RecentPairs {
 public:
  explicit RecentPairs(size_t capacity) : _capacity(capacity) {}

  // Stores the pair and answers true when it is not among the stored ones.
  bool add_if_new(const std::string& author, const std::string& text) {
    std::lock_guard lock(_mutex);
    // A linear search is enough for the 200 pairs kept. The same author repeating the same text is
    // dropped for as long as the earlier pair is remembered.
    for (const auto& pair : _pairs)
      if (pair.first == author && pair.second == text) return false;
    _pairs.emplace_back(author, text);
    // Storing the 201st pair pushes out the oldest, after which that one counts as new again.
    if (_pairs.size() > _capacity) _pairs.pop_front();
    return true;
  }

 private:
  std::mutex _mutex;
  size_t _capacity;
  std::deque<std::pair<std::string, std::string>> _pairs;
};

// Exceptions are swallowed because this runs in the destructor and in the worker's clean-up, where
// the steps after it must still happen.
void terminate_quietly(const std::shared_ptr<LiveChatReader>& reader) {
  if (!reader) return;
  try {
    reader->terminate();
  } catch (...) {
  }
}

}  // namespace

struct YouTubeSource::Shared {
  SourceCallbacks callbacks;
  YouTubeTimings timings;
  HttpClientFactory http_factory;
  ChatReaderFactory chat_factory;
  std::string base_url;
  std::shared_ptr<CookieStore> cookies;

  // Guards _handle, _target, _stop_flag and _chat, which the interface thread writes while
  // workers read them.
  mutable std::mutex mutex;
  std::string _handle;                   // what current_name() answers
  std::optional<YouTubeTarget> _target;  // absent when the name named nothing to watch
  // Each start puts a new flag object here instead of clearing the old one, so a flag once set
  // stays set for whoever holds it.
  std::shared_ptr<std::atomic<bool>> _stop_flag = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<LiveChatReader> _chat;
  // Raised by each start that launches a worker and by the destructor; stop() leaves it alone and
  // relies on the flag.
  std::atomic<unsigned long long> _generation{0};
  // Kept here and not per connection, so comments delivered again after a reconnect or restart are
  // recognised.
  RecentPairs _seen_recent{SEEN_RECENT_CAPACITY};

  // The source object, for read_comments; null once it is destroyed. Callbacks run under
  // this lock too, so the destructor returns only when no callback is running.
  std::recursive_mutex owner_mutex;
  const YouTubeSource* owner = nullptr;

  // Both tests are needed. After a restart an old worker finds the new, unset flag here, and just
  // the generation tells it that it has been replaced. The pointer is copied under the lock
  // because start() swaps it.
  bool _current(unsigned long long my_generation) const {
    std::shared_ptr<std::atomic<bool>> flag;
    {
      std::lock_guard lock(mutex);
      flag = _stop_flag;
    }
    return !flag->load() && _generation.load() == my_generation;
  }

  // Stores the worker's new reader unless a stop or a restart came first. Testing and
  // storing under the lock that stop() and start() take means a reader stop() cannot see
  // is never left running and no "conectado" follows a "parado".
  bool _store_chat(const std::shared_ptr<LiveChatReader>& chat, unsigned long long my_generation) {
    std::lock_guard lock(mutex);
    if (_stop_flag->load() || _generation.load() != my_generation) return false;
    _chat = chat;
    return true;
  }

  bool _read_comments() {
    std::lock_guard lock(owner_mutex);
    return owner && owner->read_comments.load();
  }

  // The mutex is recursive so that a callback may call stop(), which reports "stopped" through
  // this same method on the same thread.
  void _emit_status(SourceStatus status, const std::string& detail = {}) {
    std::lock_guard lock(owner_mutex);
    if (owner && callbacks.on_status) callbacks.on_status(status, detail);
  }

  void _emit_message(RecordKind kind, const std::string& author, const std::string& text) {
    std::lock_guard lock(owner_mutex);
    if (owner && callbacks.on_message) callbacks.on_message(kind, author, text);
  }

  // A comment while comments are read; a paid or member item with its price read for the
  // threshold. An item the chat showed a moment ago (a reconnection's backlog) is not news.
  void _deliver(const ChatItem& item) {
    if (item.kind == RecordKind::comment) {
      if (_read_comments() && _seen_recent.add_if_new(item.author, item.text))
        _emit_message(RecordKind::comment, item.author, item.text);
      return;
    }
    const std::string seen = std::string(kind_word(item.kind)) + '\n' + item.amount + '\n' +
                             std::to_string(item.count) + '\n' + item.text;
    if (!_seen_recent.add_if_new(item.author, seen)) return;
    MessageEvent record{{}, item.kind, item.author, item.text};
    record.amount = item.amount;
    record.count = item.count;
    if (const auto price = parse_paid_amount(item.amount)) {
      record.currency = price->currency;
      record.value = price->value;
    }
    std::lock_guard lock(owner_mutex);
    if (!owner) return;
    if (callbacks.on_record) {
      callbacks.on_record(record);
    } else if (callbacks.on_message) {
      callbacks.on_message(item.kind, item.author, item.text);
    }
  }

  void _emit_viewer_count(long long count) {
    std::lock_guard lock(owner_mutex);
    if (owner && callbacks.on_viewer_count) callbacks.on_viewer_count(count);
  }

  // A plain sleep that stop() does not cut short; callers test _current() after it before going on
  // with the work.
  void _sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

  HttpOptions _http_options(bool http2) const {
    HttpOptions options;
    options.http2 = http2;
    options.connect_timeout_ms = timings.http_connect_timeout_ms;
    options.stall_timeout_ms = timings.http_stall_timeout_ms;
    options.cookies = cookies;
    // Every page read and chat request looks like the desktop browser's, in the streamer's
    // language; the chat's own requests say they come from the page's script.
    options.user_agent = std::string(DESKTOP_USER_AGENT);
    options.default_headers = browser_headers(BrowserFetch::page, accept_language_for(get_language()));
    return options;
  }

  // The text of a page read, or absent on any failure (no answer, an error status).
  // Page reads use a plain HTTP/1.1 client.
  std::optional<std::string> _read_page(const std::string& url) {
    try {
      auto http = http_factory(_http_options(false));
      if (!http) return std::nullopt;
      HttpResponse response = http->get(url);
      if (!response.ok()) return std::nullopt;
      return std::move(response.body);
    } catch (...) {
      return std::nullopt;
    }
  }

  LiveLookup _look_for_live(const YouTubeTarget& target) {
    try {
      auto http = http_factory(_http_options(false));
      // Without a client the result looks like a channel that is not live, so the worker waits and
      // tries again.
      if (!http) return {std::nullopt, target.label()};
      return look_for_live(*http, base_url, target);
    } catch (...) {
      return {std::nullopt, target.label()};
    }
  }

  std::optional<long long> _fetch_viewer_count(const std::string& video_id) {
    auto page = _read_page(base_url + "/watch?v=" + encode_query_value(video_id));
    if (!page) return std::nullopt;
    return viewer_count_from_page(*page);
  }

  std::shared_ptr<LiveChatReader> _connect_chat(const std::string& video_id,
                                                unsigned long long my_generation) {
    // The wait follows the last attempt too. With the default timings six failures sleep 6 x 5 s =
    // 30 s here, and _run adds no_chat_wait of 5 s before looking for the live again.
    for (int attempt = 0; attempt < CHAT_ATTEMPTS; ++attempt) {
      if (!_current(my_generation)) return nullptr;
      std::shared_ptr<LiveChatReader> reader;
      try {
        // Each attempt gets a new HTTP/2 client, which is handed over to the chat factory.
        if (auto http = http_factory(_http_options(true))) reader = chat_factory(video_id, std::move(http));
      } catch (...) {
        reader = nullptr;
      }
      // A reader that is already dead counts as a failed attempt, just like an exception or a null
      // client.
      if (reader && reader->is_alive()) return reader;
      _sleep(timings.chat_attempt_wait);
    }
    return nullptr;
  }

  void _run(unsigned long long my_generation) {
    std::string handle;
    std::optional<YouTubeTarget> target;
    {
      std::lock_guard lock(mutex);
      handle = _handle;
      target = _target;
    }
    if (!target) {
      // Nothing a later read could change: the user has to type something else.
      _emit_status(SourceStatus::error, t("youtube_unrecognized", {{"text", handle}}));
      return;
    }
    _emit_status(SourceStatus::waiting, handle);
    int not_found_in_a_row = 0;
    while (_current(my_generation)) {
      LiveLookup lookup = _look_for_live(*target);
      const std::optional<std::string>& video_id = lookup.video_id;
      not_found_in_a_row = lookup.not_found ? not_found_in_a_row + 1 : 0;
      if (not_found_in_a_row >= YOUTUBE_NOT_FOUND_ATTEMPTS) {
        // The card keeps the reason until the streamer applies a name again.
        _emit_status(SourceStatus::error, t("youtube_channel_unknown", {{"text", target->label()}}));
        return;
      }
      if (!video_id) {
        _emit_status(SourceStatus::waiting, lookup.detail);
        _sleep(timings.no_live_wait);
        continue;
      }
      std::shared_ptr<LiveChatReader> chat = _connect_chat(*video_id, my_generation);
      if (!chat) {
        if (!_current(my_generation)) return;
        _emit_status(SourceStatus::error, t("youtube_no_chat", {{"text", *video_id}}));
        _sleep(timings.no_chat_wait);
        continue;
      }
      if (!_store_chat(chat, my_generation)) {
        terminate_quietly(chat);
        return;
      }
      _emit_status(SourceStatus::connected, handle + " (" + *video_id + ")");
      _poll_connection(*chat, *video_id, my_generation);
      terminate_quietly(chat);
      {
        // A successor may have stored its own reader meanwhile; that one stays for stop().
        std::lock_guard lock(mutex);
        if (_chat == chat) _chat.reset();
      }
      if (!_current(my_generation)) return;
      _emit_status(SourceStatus::waiting, handle);
      _sleep(timings.after_connection_wait);
    }
  }

  void _poll_connection(LiveChatReader& chat, const std::string& video_id, unsigned long long my_generation) {
    const Clock::time_point connected_at = Clock::now();
    std::optional<Clock::time_point> last_count_read;  // none yet: the first pass reads it
    while (chat.is_alive() && _current(my_generation)) {
      if (Clock::now() - connected_at > timings.reconnect_interval) return;
      // Read even while comments are not: the paid and member items have rules of their own.
      try {
        for (const ChatItem& item : chat.poll()) _deliver(item);
      } catch (const std::exception& error) {
        _emit_status(SourceStatus::error, error.what());
        return;
      } catch (...) {
        _emit_status(SourceStatus::error, "");
        return;
      }
      if (callbacks.on_viewer_count &&
          (!last_count_read || Clock::now() - *last_count_read > timings.viewer_count_interval)) {
        last_count_read = Clock::now();
        if (auto count = _fetch_viewer_count(video_id)) _emit_viewer_count(*count);
      }
      _sleep(timings.poll_wait);
    }
  }
};

YouTubeSource::YouTubeSource(SourceCallbacks callbacks, YouTubeTimings timings, YouTubeSourceDeps deps)
    : _shared(std::make_shared<Shared>()) {
  Shared& shared = *_shared;
  shared.callbacks = std::move(callbacks);
  shared.timings = timings;
  while (!deps.base_url.empty() && deps.base_url.back() == '/') deps.base_url.pop_back();
  // Tested after the slashes are stripped, so an address made of slashes alone is refused as
  // empty.
  if (deps.base_url.empty() || !deps.http_factory || !deps.chat_factory)
    throw std::invalid_argument(
        "the YouTube source needs a website address, an HTTP client and a chat reader");
  shared.base_url = std::move(deps.base_url);
  shared.http_factory = std::move(deps.http_factory);
  shared.chat_factory = std::move(deps.chat_factory);
  shared.cookies = std::move(deps.cookies);
  // No worker exists yet, so neither this nor the fields above need a lock.
  shared.owner = this;
}

YouTubeSource::~YouTubeSource() {
  std::shared_ptr<LiveChatReader> chat;
  {
    std::lock_guard lock(_shared->mutex);
    // Flag and generation change under the lock _store_chat() takes: a reader is either stored
    // already and moved out below, or refused and ended by its worker.
    _shared->_stop_flag->store(true);
    ++_shared->_generation;
    chat = std::move(_shared->_chat);
    _shared->_chat.reset();
  }
  terminate_quietly(chat);
  // Waits for a callback in progress. Afterwards the emit methods find no owner and do nothing,
  // though the worker itself may still be running.
  std::lock_guard lock(_shared->owner_mutex);
  _shared->owner = nullptr;
}

void YouTubeSource::start(const std::string& name) {
  const std::string trimmed = trim_unicode_space(name);
  if (trimmed.empty()) {
    stop();
    return;
  }
  const std::optional<YouTubeTarget> target = youtube_target_from_input(trimmed);
  // Unrecognised text is kept as the handle; the worker starts all the same and reports the error.
  const std::string handle = target ? target->label() : trimmed;
  {
    std::lock_guard lock(_shared->mutex);
    if (handle == _shared->_handle && _thread && !_thread->load()) return;
  }
  // Must come before the new flag is installed, because stop() sets whichever flag is current and
  // would retire the new worker.
  stop();
  unsigned long long my_generation = 0;
  {
    std::lock_guard lock(_shared->mutex);
    _shared->_handle = handle;
    _shared->_target = target;
    _shared->_stop_flag = std::make_shared<std::atomic<bool>>(false);
    my_generation = ++_shared->_generation;
  }
  auto ended = std::make_shared<std::atomic<bool>>(false);
  _thread = ended;
  // The thread captures shared pointers and not this, so it can outlive the source object.
  std::thread([shared = _shared, my_generation, ended] {
    try {
      shared->_run(my_generation);
    } catch (...) {
      // Only a failing callback or memory exhaustion gets here; the worker just ends.
    }
    // Reached after an exception as well, so start() can tell that the worker has ended.
    ended->store(true);
  }).detach();
}

void YouTubeSource::set_handle(const std::string& handle) { start(handle); }

void YouTubeSource::stop() {
  std::shared_ptr<LiveChatReader> chat;
  {
    std::lock_guard lock(_shared->mutex);
    _shared->_stop_flag->store(true);
    chat = std::move(_shared->_chat);
    _shared->_chat.reset();
  }
  // Done after the lock is released, so a slow terminate() does not block workers that need the
  // mutex.
  terminate_quietly(chat);
  _shared->_emit_status(SourceStatus::stopped, "");
}

std::string YouTubeSource::current_name() const {
  std::lock_guard lock(_shared->mutex);
  return _shared->_handle;
}

std::optional<std::string> YouTubeSource::_find_live_video_id(const std::string& name) {
  const std::optional<YouTubeTarget> target = youtube_target_from_input(name);
  if (!target) return std::nullopt;
  // Runs on the calling thread and returns once the page has been read; the worker's state is not
  // touched.
  return _shared->_look_for_live(*target).video_id;
}

std::optional<long long> YouTubeSource::_fetch_viewer_count(const std::string& video_id) {
  return _shared->_fetch_viewer_count(video_id);
}

}  // namespace vocarel
