// Scripted stand-ins for the web and the live-chat reader, and a recorder of a source's
// callbacks, for driving YouTubeSource with scaled timings.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/chat_reader.h"
#include "core/http_client.h"
#include "core/source_callbacks.h"
#include "core/youtube_source.h"

namespace vocarel::testing {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

inline constexpr const char* FAKE_SITE = "https://yt.test";

// The production waits divided by 500: 15 s -> 30 ms, 180 s -> 360 ms.
inline YouTubeTimings fast_timings() {
  YouTubeTimings t;
  t.no_live_wait = milliseconds(30);
  t.chat_attempt_wait = milliseconds(10);
  t.no_chat_wait = milliseconds(10);
  t.poll_wait = milliseconds(3);
  t.viewer_count_interval = milliseconds(60);
  t.reconnect_interval = milliseconds(360);
  t.after_connection_wait = milliseconds(20);
  return t;
}

// Waits until pred holds (re-checked every 2 ms), at most timeout.
inline bool eventually(const std::function<bool()>& pred, milliseconds timeout = milliseconds(5000)) {
  const auto deadline = Clock::now() + timeout;
  while (!pred()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return true;
}

// The web as HTTP clients made by its factory see it: answers by request target (path
// and query after FAKE_SITE), 404 for the rest. Held through a shared_ptr: a retired
// worker may still be inside a request when the test ends.
class ScriptedWeb : public std::enable_shared_from_this<ScriptedWeb> {
 public:
  struct Request {
    std::string target;
    HttpOptions options;
    Clock::time_point at;
  };

  void set(const std::string& target, std::string body, long status = 200) {
    std::lock_guard lock(_mutex);
    _pages[target] = {status, std::move(body)};
  }
  // Every request takes this long (a slow network).
  void set_delay(milliseconds delay) {
    std::lock_guard lock(_mutex);
    _delay = delay;
  }
  std::vector<Request> requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
  }
  std::vector<Request> requests_to(const std::string& prefix) const {
    std::vector<Request> found;
    for (auto& request : requests())
      if (request.target.rfind(prefix, 0) == 0) found.push_back(request);
    return found;
  }
  size_t count(const std::string& prefix) const { return requests_to(prefix).size(); }
  std::vector<HttpOptions> client_options() const {
    std::lock_guard lock(_mutex);
    return _client_options;
  }

  HttpClientFactory factory() {
    return [self = shared_from_this()](const HttpOptions& options) {
      {
        std::lock_guard lock(self->_mutex);
        self->_client_options.push_back(options);
      }
      return std::make_shared<Client>(self, options);
    };
  }

 private:
  class Client : public HttpClient {
   public:
    Client(std::shared_ptr<ScriptedWeb> web, HttpOptions options)
        : _web(std::move(web)), _options(std::move(options)) {}
    HttpResponse send(const HttpRequest& request) override { return _web->_answer(request.url, _options); }
    void cancel() override {}

   private:
    std::shared_ptr<ScriptedWeb> _web;
    HttpOptions _options;
  };

  HttpResponse _answer(const std::string& url, const HttpOptions& options) {
    const std::string target = url.substr(std::string(FAKE_SITE).size());
    milliseconds delay{0};
    HttpResponse response;
    {
      std::lock_guard lock(_mutex);
      _requests.push_back({target, options, Clock::now()});
      delay = _delay;
      auto page = _pages.find(target);
      response.completed = true;
      response.status = page == _pages.end() ? 404 : page->second.first;
      if (page != _pages.end()) response.body = page->second.second;
    }
    std::this_thread::sleep_for(delay);
    return response;
  }

  mutable std::mutex _mutex;
  std::map<std::string, std::pair<long, std::string>> _pages;
  std::vector<Request> _requests;
  std::vector<HttpOptions> _client_options;
  milliseconds _delay{0};
};

// A reader whose polls follow a script; after the script, polls return nothing.
class FakeChat : public LiveChatReader {
 public:
  using Step = std::function<std::vector<ChatItem>()>;

  explicit FakeChat(bool alive = true) : _alive(alive) {}

  void then_items(std::vector<ChatItem> items) {
    then([items] { return items; });
  }
  void then_fail(const std::string& message) {
    then([message]() -> std::vector<ChatItem> { throw ChatError(message); });
  }
  // The chat ends after delivering items.
  void then_end(std::vector<ChatItem> items = {}) {
    then([this, items] {
      _alive = false;
      return items;
    });
  }
  void then(Step step) {
    std::lock_guard lock(_mutex);
    _steps.push_back(std::move(step));
  }

  bool is_alive() const override { return _alive; }
  std::vector<ChatItem> poll() override {
    ++polls;
    Step step;
    {
      std::lock_guard lock(_mutex);
      if (_steps.empty()) return {};
      step = std::move(_steps.front());
      _steps.pop_front();
    }
    return step();
  }
  void terminate() override {
    ++terminations;
    _alive = false;
  }

  std::atomic<int> polls{0};
  std::atomic<int> terminations{0};

 private:
  std::atomic<bool> _alive;
  std::mutex _mutex;
  std::deque<Step> _steps;
};

// Hands out readers in order. A null entry is a creation that throws; once the list
// is used up, readers are created that are never alive.
class ChatScript : public std::enable_shared_from_this<ChatScript> {
 public:
  void add(std::shared_ptr<FakeChat> chat) {
    std::lock_guard lock(_mutex);
    _next.push_back(std::move(chat));
  }
  int created() const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(_created.size());
  }
  std::vector<std::pair<std::string, Clock::time_point>> creations() const {
    std::lock_guard lock(_mutex);
    return _created;
  }
  // Readers handed out that were not alive (creations after the script ran out).
  std::vector<std::shared_ptr<FakeChat>> dead_readers() const {
    std::lock_guard lock(_mutex);
    return _dead;
  }

  ChatReaderFactory factory() {
    return [self = shared_from_this()](const std::string& video_id,
                                       std::shared_ptr<HttpClient>) -> std::shared_ptr<LiveChatReader> {
      std::lock_guard lock(self->_mutex);
      self->_created.emplace_back(video_id, Clock::now());
      if (self->_next.empty()) {
        self->_dead.push_back(std::make_shared<FakeChat>(false));
        return self->_dead.back();
      }
      auto chat = std::move(self->_next.front());
      self->_next.pop_front();
      if (!chat) throw ChatError("creation failed");
      return chat;
    };
  }

 private:
  mutable std::mutex _mutex;
  std::deque<std::shared_ptr<FakeChat>> _next;
  std::vector<std::pair<std::string, Clock::time_point>> _created;
  std::vector<std::shared_ptr<FakeChat>> _dead;
};

// Everything a source reports, with the time it came.
class Recorder {
 public:
  struct Status {
    std::string status;
    std::string detail;
    Clock::time_point at;
  };
  struct Comment {
    std::string author;
    std::string text;
    bool operator==(const Comment&) const = default;
  };

  SourceCallbacks callbacks(bool with_viewer_count = true) {
    SourceCallbacks c;
    c.on_status = [this](SourceStatus status, const std::string& detail) {
      std::lock_guard lock(_mutex);
      _statuses.push_back({std::string(status_word(status)), detail, Clock::now()});
    };
    c.on_message = [this](RecordKind kind, const std::string& author, const std::string& text) {
      std::lock_guard lock(_mutex);
      _kinds.push_back(std::string(kind_word(kind)));
      _comments.push_back({author, text});
    };
    c.on_record = [this](const MessageEvent& record) {
      std::lock_guard lock(_mutex);
      _records.push_back(record);
    };
    if (with_viewer_count)
      c.on_viewer_count = [this](long long count) {
        std::lock_guard lock(_mutex);
        _counts.push_back({count, Clock::now()});
      };
    return c;
  }

  std::vector<Status> statuses() const {
    std::lock_guard lock(_mutex);
    return _statuses;
  }
  std::vector<Status> statuses(const std::string& status) const {
    std::vector<Status> found;
    for (auto& s : statuses())
      if (s.status == status) found.push_back(s);
    return found;
  }
  size_t count(const std::string& status) const { return statuses(status).size(); }
  std::vector<Comment> comments() const {
    std::lock_guard lock(_mutex);
    return _comments;
  }
  std::vector<std::string> kinds() const {
    std::lock_guard lock(_mutex);
    return _kinds;
  }
  // The paid and member items, with their fields.
  std::vector<MessageEvent> records() const {
    std::lock_guard lock(_mutex);
    return _records;
  }
  std::vector<std::pair<long long, Clock::time_point>> counts() const {
    std::lock_guard lock(_mutex);
    return _counts;
  }
  size_t events() const {
    std::lock_guard lock(_mutex);
    return _statuses.size() + _comments.size() + _counts.size();
  }

 private:
  mutable std::mutex _mutex;
  std::vector<Status> _statuses;
  std::vector<Comment> _comments;
  std::vector<std::string> _kinds;
  std::vector<MessageEvent> _records;
  std::vector<std::pair<long long, Clock::time_point>> _counts;
};

}  // namespace vocarel::testing
