/*
 * Opens a live chat from its watch page, then follows it by repeated HTTP requests, turning each
 * answer into chat items that wait in a queue. create() loads the page, builds the request parts
 * that stay the same for the chat's life and makes the first fetch. poll() hands the queue over
 * and asks the site again only when the queue is empty and the wait has passed. Each fetch
 * replaces the continuation that the next one sends. The queue, continuation and placeholders have
 * no lock, so polls must not overlap; the two flags are atomic because terminate() may interrupt a
 * running request.
 */
#include "platform/youtube_chat/youtube_chat.h"

#include <algorithm>

#include "base/json/json_depth.h"
#include "base/net/url.h"
#include "base/youtube_page/youtube_page.h"
#include "core/browser_headers.h"
#include "core/http_client.h"
#include "platform/common/free_memory.h"
#include "platform/youtube_chat/youtube_site.h"

namespace vocarel {
namespace {

using nlohmann::json;

// Bounds the ids whose replacement never comes. The 201st pushes out the oldest, whose late
// replacement is then ignored like an edit.
constexpr size_t MAX_PLACEHOLDERS = 200;

bool is_video_id(const std::string& id) {
  return id.size() == 11 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-';
         });
}

// The failure text of an HTTP error answer: its status and, when the body is YouTube's
// error object, the message in it.
std::string http_failure(const char* what, const HttpResponse& response) {
  // Without a completed answer there is no status to show, so the client's own error text stands
  // in.
  if (!response.completed) return std::string(what) + ": " + response.error;
  std::string text = std::string(what) + ": HTTP " + std::to_string(response.status);
  const json body = parse_json_bounded<json>(response.body);
  if (body.is_object() && body.contains("error") && body["error"].is_object()) {
    const json& error = body["error"];
    if (error.contains("message") && error["message"].is_string())
      text += " (" + error["message"].get<std::string>() + ")";
  }
  return text;
}

}  // namespace

YouTubeChat::YouTubeChat(std::shared_ptr<HttpClient> http, YouTubeChatOptions options)
    : _http(std::move(http)), _options(std::move(options)) {
  // Cleaned up once here, since every URL below appends a path that starts with "/".
  _options.base_url =
      _options.base_url.empty() ? default_youtube_base_url() : trim_base_url(_options.base_url);
}

std::shared_ptr<YouTubeChat> YouTubeChat::create(const std::string& video_id,
                                                 std::shared_ptr<HttpClient> http,
                                                 YouTubeChatOptions options) {
  if (!http) throw ChatError("no HTTP client");
  if (!is_video_id(video_id)) throw ChatError("not a video id: " + video_id);
  std::shared_ptr<YouTubeChat> chat(new YouTubeChat(std::move(http), std::move(options)));

  const HttpResponse page =
      chat->_http->get(chat->_options.base_url + "/watch?v=" + encode_query_value(video_id));
  if (!page.ok()) throw ChatError(http_failure("watch page", page));
  const ChatPageConfig config = chat_config_from_page(page.body);
  // Tested before the continuation, so an ended live is named as such even if its page carries
  // one.
  if (config.is_replay) throw ChatError("the live has ended");
  if (config.continuation.empty())
    throw ChatError(config.unavailable_reason.empty() ? "the video has no live chat"
                                                      : config.unavailable_reason);

  chat->_continuation = config.continuation;
  chat->_client_version = config.client_version;
  json context = config.context.is_object() ? config.context : json::object();
  if (!context.contains("client") || !context["client"].is_object()) context["client"] = json::object();
  // The page's own client name wins, but its version is overwritten, so the body agrees with the
  // version header _fetch() sends.
  if (!context["client"].contains("clientName")) context["client"]["clientName"] = "WEB";
  if (!config.client_version.empty()) context["client"]["clientVersion"] = config.client_version;
  chat->_context_json = context.dump();
  chat->_chat_url = chat->_options.base_url + "/youtubei/v1/live_chat/get_live_chat?prettyPrint=false";
  if (!config.api_key.empty()) chat->_chat_url += "&key=" + encode_query_value(config.api_key);

  // Must come before the fetch: a first answer that ends the chat clears the flag, and setting it
  // afterwards would revive a finished chat.
  chat->_alive = true;
  chat->_fetch();
  return chat;
}

// False does not mean the queue is empty: the last answer's items still wait for a poll().
bool YouTubeChat::is_alive() const { return _alive.load() && !_terminated.load(); }

// Blocks while a request runs and passes on the ChatError of a failed one.
std::vector<ChatItem> YouTubeChat::poll() {
  // Items already in hand go out first; the next request waits for the next poll.
  if (_pending.empty() && is_alive() && std::chrono::steady_clock::now() >= _next_fetch_at) _fetch();
  std::vector<ChatItem> items;
  items.swap(_pending);
  return items;
}

void YouTubeChat::terminate() {
  // Set before the cancel, so the _fetch() that the cancel wakes finds the flag and returns
  // quietly instead of throwing.
  _terminated = true;
  _alive = false;
  _http->cancel();
}

namespace {

// Declared before an answer's locals, so it runs once they are freed.
struct ReleaseAfterLargeAnswer {
  std::size_t bytes = 0;
  ~ReleaseAfterLargeAnswer() {
    constexpr std::size_t LARGE = std::size_t{1} << 20;  // real answers are tens of kilobytes
    if (bytes > LARGE) return_free_memory_to_system();
  }
};

}  // namespace

void YouTubeChat::_fetch() {
  ReleaseAfterLargeAnswer release;
  // The context is already JSON text and goes in as it is; the continuation passes through json to
  // be quoted and escaped.
  const std::string body =
      "{\"context\":" + _context_json + ",\"continuation\":" + json(_continuation).dump() + "}";
  HttpHeaders headers{{"X-Youtube-Client-Name", "1"}};
  if (!_client_version.empty()) headers.push_back({"X-Youtube-Client-Version", _client_version});
  // The page's own script asks for the chat, not the address bar.
  headers.push_back({"Origin", _options.base_url});
  for (auto& header : sec_fetch_headers(BrowserFetch::same_origin_api)) headers.push_back(std::move(header));
  const HttpResponse response = _http->post(_chat_url, headers, body, "application/json");
  // Noted before the first return or throw, so a huge error body counts too.
  release.bytes = response.body.size();
  if (_terminated) return;  // cut short by terminate(): not a failure
  if (!response.ok()) {
    // One failed request ends the reader for good: later polls no longer fetch.
    _alive = false;
    throw ChatError(http_failure("live chat", response));
  }
  std::optional<ChatAnswer> answer = parse_chat_answer(response.body);
  if (!answer) {
    _alive = false;
    throw ChatError("live chat: the answer is not JSON");
  }
  // Before the end check, so the items of a chat's final answer are still delivered.
  _take(answer->actions);
  if (answer->ended()) {
    _alive = false;
    return;
  }
  _continuation = std::move(answer->continuation);
  // With the default options a suggested 10000 ms becomes 8000, a negative one 0, and none at all
  // 5000, counted from the answer's arrival.
  const auto wait = answer->timeout_ms ? std::chrono::milliseconds(std::max(0L, *answer->timeout_ms))
                                       : _options.default_wait;
  _next_fetch_at = std::chrono::steady_clock::now() + std::min(wait, _options.max_wait);
}

void YouTubeChat::_take(std::vector<ChatAction>& actions) {
  for (auto& action : actions) {
    switch (action.kind) {
      case ChatAction::Kind::comment:
        _pending.push_back(std::move(action.item));
        break;
      case ChatAction::Kind::placeholder:
        _placeholders.push_back(std::move(action.id));
        if (_placeholders.size() > MAX_PLACEHOLDERS) _placeholders.pop_front();
        break;
      case ChatAction::Kind::replacement: {
        // Only a placeholder's replacement is new; other replacements edit a message
        // that was already delivered.
        auto it = std::find(_placeholders.begin(), _placeholders.end(), action.id);
        if (it == _placeholders.end()) break;
        // Forgotten once used, so a second replacement of the same id counts as an edit.
        _placeholders.erase(it);
        _pending.push_back(std::move(action.item));
        break;
      }
    }
  }
}

ChatReaderFactory make_youtube_chat_factory(std::string base_url) {
  // The options are built anew for each reader, so readers share nothing but the address they
  // start from.
  return [base_url = std::move(base_url)](const std::string& video_id, std::shared_ptr<HttpClient> http) {
    YouTubeChatOptions options;
    options.base_url = base_url;
    return std::shared_ptr<LiveChatReader>(YouTubeChat::create(video_id, std::move(http), options));
  };
}

}  // namespace vocarel
