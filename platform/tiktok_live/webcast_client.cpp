#include "platform/tiktok_live/webcast_client.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <chrono>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/net/url.h"
#include "core/browser_headers.h"
#include "core/i18n.h"
#include "platform/http/cookie_store.h"
#include "platform/http/curl_http_client.h"
#include "platform/tiktok_live/awaitable_http.h"
#include "platform/tiktok_live/room_lookup.h"
#include "platform/tiktok_live/sign_fetch.h"
#include "platform/tiktok_live/webcast_codec.h"
#include "platform/tiktok_live/webcast_socket.h"

namespace vocarel {

namespace asio = boost::asio;

namespace {

// TikTok's web app id and the browser profile every request pretends to come from.
constexpr const char* WEB_AID = "1988";
constexpr const char* APP_LANGUAGE = "en";
constexpr const char* BROWSER_LANGUAGE = "en-US";
constexpr const char* TIME_ZONE = "America/Sao_Paulo";
constexpr const char* SIGN_CLIENT_TAG = "ttlive-other";

// A request to TikTok or the sign server got no answer; what() says why, in the streamer's
// language.
class WebError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The words the streamer sees when a request to TikTok or the sign server got no answer.
std::string failure_text(const HttpResponse& response) {
  switch (response.failure) {
    case HttpFailure::timed_out:
    case HttpFailure::stalled:
      return t("net_timed_out");
    case HttpFailure::body_too_large:
      return t("net_too_large");
    case HttpFailure::refused:
      return t("net_refused");
    case HttpFailure::host_not_found:
      return t("net_host_not_found");
    case HttpFailure::bad_encoding:
      return t("net_bad_encoding");
    case HttpFailure::bad_url:
      return t("net_bad_url");
    case HttpFailure::insecure:
      return t("net_insecure");
    case HttpFailure::untrusted_peer:
      return "certificate verify failed (" + response.error + ")";
    default:
      return response.error;
  }
}

// TikTok's page answers ask for this data centre; its socket wants the same.
constexpr const char* TARGET_IDC_COOKIE = "tt-target-idc";
constexpr const char* TARGET_IDC = "useast1a";
constexpr std::size_t MAX_ANSWER_BYTES = std::size_t{8} * 1024 * 1024;
constexpr long MAX_REDIRECTS = 5;

std::shared_ptr<HttpClient> http_client(const TikTokLiveSettings& settings,
                                        std::shared_ptr<CookieStore> cookies) {
  HttpOptions options;
  options.http2 = false;
  options.user_agent = settings.user_agent;
  options.connect_timeout_ms = static_cast<long>(settings.http_timeout.count());
  options.stall_timeout_ms = 0;  // each request has its deadline instead
  options.max_redirects = MAX_REDIRECTS;
  options.cookies = std::move(cookies);
  return make_http_client(options);
}

std::string browser_version(const std::string& user_agent) {
  const std::size_t slash = user_agent.find('/');
  return slash == std::string::npos ? user_agent : user_agent.substr(slash + 1);
}

// TikTok's own web client enters each room under a fresh random positive 63-bit number.
std::uint64_t random_enter_id() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  std::uint64_t id = 0;
  while (id == 0) id = random() >> 1;
  return id;
}

ConnectResult failure(std::string message) { return {ConnectFailure::other, std::move(message)}; }

// A Cookie header without the named cookie.
std::string without_cookie(const std::string& header, std::string_view name) {
  std::string out;
  for (const auto& [key, value] : sign_cookie_pairs(header)) {
    if (key == name) continue;
    if (!out.empty()) out += "; ";
    out.append(key).append("=").append(value);
  }
  return out;
}

}  // namespace

struct WebcastLiveClient::Impl : std::enable_shared_from_this<Impl> {
  enum class Phase { idle, running, finished };

  Impl(std::string name, TikTokLiveSettings s)
      : unique_name(std::move(name)),
        settings(std::move(s)),
        sign_servers(settings.sign_servers ? settings.sign_servers : make_sign_servers(settings)),
        cookies(std::make_shared<CookieStore>()),
        web(http_client(settings, cookies)),
        signer(http_client(settings, nullptr)) {
    for (const std::string* base : {&settings.web_base_url, &settings.api_base_url}) {
      if (const auto url = parse_url(*base)) cookies->set(*url, TARGET_IDC_COOKIE, TARGET_IDC);
    }
  }

  const std::string unique_name;
  const TikTokLiveSettings settings;
  const std::shared_ptr<SignServers> sign_servers;
  LiveClientHandlers handlers;
  Phase phase = Phase::idle;
  bool disconnect_requested = false;
  Canceller canceller;
  // TikTok's cookies, from its pages and from the sign server, for its pages and its socket.
  const std::shared_ptr<CookieStore> cookies;
  const std::shared_ptr<HttpClient> web;
  // The sign server is not TikTok: it gets no TikTok cookies.
  const std::shared_ptr<HttpClient> signer;
  std::shared_ptr<WebcastSocket> socket;
  std::vector<std::function<void()>> disconnect_waiters;

  struct Room {
    std::optional<ConnectResult> failure;
    std::string id;
  };

  HttpRequest web_request(std::string url) const {
    HttpRequest request;
    request.url = std::move(url);
    request.timeout = settings.http_timeout;
    request.max_body_bytes = MAX_ANSWER_BYTES;
    request.text = false;
    std::string origin = settings.web_base_url;
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    request.headers = {
        {"User-Agent", settings.user_agent},
        {"Accept", "text/html,application/json,application/protobuf"},
        {"Accept-Encoding", "gzip"},
        {"Referer", origin + "/"},
        {"Origin", origin},
    };
    // TikTok's web app asks its API hosts from the page: the browser's cors set, as today's clients send it.
    for (auto& header : browser_headers(BrowserFetch::same_site_api, "en-US,en;q=0.9"))
      request.headers.push_back(std::move(header));
    return request;
  }

  // Throws WebError when the request got no answer, OperationCancelled once cancelled.
  asio::awaitable<HttpResponse> fetch(const std::shared_ptr<HttpClient>& client, HttpRequest request) {
    HttpResponse response = co_await send_awaitable(client, std::move(request), canceller);
    if (!response.completed) throw WebError(failure_text(response));
    co_return response;
  }

  QueryBuilder web_parameters() const {
    QueryBuilder query;
    query.add("aid", WEB_AID)
        .add("app_name", "tiktok_web")
        .add("app_language", APP_LANGUAGE)
        .add("browser_language", BROWSER_LANGUAGE)
        .add("browser_name", "Mozilla")
        .add("browser_online", "true")
        .add("browser_platform", "Win32")
        .add("browser_version", browser_version(settings.user_agent))
        .add("channel", "tiktok_web")
        .add("cookie_enabled", "true")
        .add("data_collection_enabled", "true")
        .add("device_platform", "web_pc")
        .add("focus_state", "true")
        .add("from_page", "user")
        .add("history_len", "10")
        .add("is_fullscreen", "false")
        .add("is_page_visible", "true")
        .add("os", "windows")
        .add("priority_region", "BR")
        .add("region", "BR")
        .add("screen_height", "1080")
        .add("screen_width", "1920")
        .add("tz_name", TIME_ZONE)
        .add("user_is_login", "false")
        .add("webcast_language", APP_LANGUAGE);
    return query;
  }

  // The live page first (it needs no parameters); the api-live endpoint when the page
  // says nothing usable, which is also how a captcha page shows.
  asio::awaitable<Room> find_room() {
    RoomLookup page;
    page.state = RoomState::invalid;
    try {
      const std::string url = join_url(settings.web_base_url, "/@" + percent_encode(unique_name) + "/live");
      const HttpResponse response = co_await fetch(web, web_request(url));
      if (response.status == 200) page = parse_live_page(response.body);
    } catch (const WebError&) {
      // The api-live endpoint below gets its own chance, and its own error text.
    }
    if (page.state == RoomState::live) co_return Room{std::nullopt, page.room_id};
    if (page.state == RoomState::offline) co_return Room{ConnectResult{ConnectFailure::user_offline, {}}, {}};

    const std::string url =
        append_query(join_url(settings.web_base_url, "/api-live/user/room/"),
                     web_parameters().add("uniqueId", unique_name).add("sourceType", "54").str());
    HttpResponse response;
    try {
      response = co_await fetch(web, web_request(url));
    } catch (const WebError& error) {
      co_return Room{failure(t("tiktok_unreachable", {{"text", error.what()}})), {}};
    }
    if (response.status == 429) {
      co_return Room{failure(t("tiktok_rate_limited")), {}};
    }
    if (response.status != 200) {
      co_return Room{failure(t("tiktok_http_status",
                               {{"status", std::to_string(response.status)}, {"text", unique_name}})),
                     {}};
    }
    const RoomLookup api = parse_api_live(response.body);
    switch (api.state) {
      case RoomState::live:
        co_return Room{std::nullopt, api.room_id};
      case RoomState::offline:
        co_return Room{ConnectResult{ConnectFailure::user_offline, {}}, {}};
      case RoomState::not_found:
        co_return Room{ConnectResult{ConnectFailure::user_not_found, {}}, {}};
      case RoomState::blocked:
      case RoomState::invalid:
        break;
    }
    if (page.state == RoomState::blocked) {
      co_return Room{failure(t("tiktok_lookup_blocked")), {}};
    }
    co_return Room{failure(t("tiktok_unexpected_lookup", {{"text", unique_name}})), {}};
  }

  // A second opinion from the webcast API: the page sometimes still shows a live that has
  // ended. Only a clear "not alive" counts; anything else lets the attempt go on.
  asio::awaitable<bool> room_is_dead(const std::string& room_id) {
    QueryBuilder query;
    query.add("aid", WEB_AID)
        .add("app_language", APP_LANGUAGE)
        .add("app_name", "tiktok_web")
        .add("room_ids", room_id);
    try {
      const std::string url =
          append_query(join_url(settings.api_base_url, "/webcast/room/check_alive/"), query.str());
      const HttpResponse response = co_await fetch(web, web_request(url));
      if (response.status != 200) co_return false;
      co_return parse_check_alive(response.body, room_id) == std::optional<bool>(false);
    } catch (const WebError&) {
      co_return false;
    }
  }

  HttpRequest sign_request(std::string url, bool with_key) const {
    HttpRequest request;
    request.url = std::move(url);
    request.timeout = settings.http_timeout;
    request.max_body_bytes = MAX_ANSWER_BYTES;
    request.text = false;  // a protobuf batch
    request.headers = {{"User-Agent", settings.user_agent},
                       {"Accept", "application/protobuf, application/json"}};
    // Only as a header: a query parameter would end up in URLs and their error texts.
    if (with_key && !settings.sign_api_key.empty())
      request.headers.push_back({"x-api-key", settings.sign_api_key});
    return request;
  }

  // The current route carries the room in its path (and no longer takes unique_id); a signer
  // that does not know it yet (404) is asked on the route it had before.
  asio::awaitable<SignedFetch> signed_fetch(const SignServers::Turn& turn, const std::string& room_id) {
    QueryBuilder query;
    query.add("client", SIGN_CLIENT_TAG)
        .add("cursor", "")
        .add("user_agent", settings.user_agent)
        .add("client_enter", "true")
        .add("platform", "web");
    const std::string route = "/webcast/rooms/" + encode_path_segment(room_id) + "/connect";
    QueryBuilder old_query;
    old_query.add("client", SIGN_CLIENT_TAG)
        .add("room_id", room_id)
        .add("user_agent", settings.user_agent)
        .add("client_enter", "true")
        .add("platform", "web");
    try {
      HttpResponse response = co_await fetch(
          signer, sign_request(append_query(join_url(turn.url, route), query.str()), turn.gets_key));
      if (response.status == 404) {
        response = co_await fetch(
            signer,
            sign_request(append_query(join_url(turn.url, "/webcast/fetch"), old_query.str()), turn.gets_key));
      }
      co_return interpret_sign_response(response);
    } catch (const WebError& error) {
      SignedFetch out;
      out.failure = t("sign_unreachable", {{"text", error.what()}});
      co_return out;
    }
  }

  // Each sign server in order, until one signs; one that fails rests and the next is asked.
  // None is asked beyond the budget the two accounts share.
  asio::awaitable<SignedFetch> signed_fetch_any(const std::string& room_id) {
    std::string last_failure;
    std::size_t from = 0;
    for (;;) {
      SignServers::Clock::duration ready_in{};
      const auto turn = sign_servers->next(from, &ready_in);
      if (!turn) {
        SignedFetch out;
        out.failure = last_failure;
        if (out.failure.empty()) {
          const auto seconds = std::chrono::ceil<std::chrono::seconds>(ready_in).count();
          out.failure =
              t("sign_servers_waiting", {{"text", std::to_string(std::max<long long>(1, seconds))}});
        }
        co_return out;
      }
      SignedFetch fetch = co_await signed_fetch(*turn, room_id);
      if (fetch.result) {
        sign_servers->answered(turn->index);
        fetch.signer = sign_servers->describe(turn->index);
        co_return fetch;
      }
      sign_servers->refused(turn->index);
      last_failure = fetch.failure;
      if (sign_servers->size() > 1) {
        const auto url = parse_url(turn->url);
        last_failure += " (" + (url ? url->authority() : turn->url) + ")";
      }
      from = turn->index + 1;
    }
  }

  std::string socket_url(const webcast::FetchResult& fetch, const std::string& room_id) const {
    static thread_local std::minstd_rand random{std::random_device{}()};
    QueryBuilder query;
    for (const auto& [key, value] : fetch.route_params()) {
      if (!key.empty() && !value.empty()) query.add(key, value);
    }
    query.add("room_id", room_id)
        .add("compress", "gzip")
        .add("cursor", fetch.cursor())
        .add("internal_ext", fetch.internal_ext())
        .add("aid", WEB_AID)
        .add("app_language", APP_LANGUAGE)
        .add("app_name", "tiktok_web")
        .add("browser_platform", "Win32")
        .add("browser_language", BROWSER_LANGUAGE)
        .add("browser_name", "Mozilla")
        .add("browser_version", browser_version(settings.user_agent))
        .add("browser_online", "true")
        .add("cookie_enabled", "true")
        .add("tz_name", TIME_ZONE)
        .add("device_platform", "web")
        .add("identity", "audience")
        .add("live_id", "12")
        .add("sup_ws_ds_opt", "1")
        .add("update_version_code", "2.0.0")
        .add("version_code", "180800")
        .add("client_enter", "1")
        .add("did_rule", "3")
        .add("webcast_language", APP_LANGUAGE)
        .add("screen_height", "1080")
        .add("screen_width", "1920")
        .add("resp_content_type", "protobuf")
        .add("history_comment_count", "6")
        .add("last_rtt", std::to_string(100 + random() % 101))
        .add("ws_direct", "0")
        .add("heartbeat_duration", "0");
    // TikTok's own web client sends version_code twice; the server expects the second one.
    return append_query(fetch.push_server(), query.str() + "&version_code=270000");
  }

  std::optional<ConnectResult> check_addresses() const {
    std::vector<const std::string*> bases{&settings.web_base_url, &settings.api_base_url};
    if (settings.sign_server_urls.empty()) bases.push_back(&settings.sign_server_url);
    for (const auto& url : settings.sign_server_urls) bases.push_back(&url);
    for (const std::string* base : bases) {
      const auto url = parse_url(*base);
      if (!url || (url->scheme != "http" && url->scheme != "https")) {
        return failure(t("tiktok_bad_base_url", {{"text", *base}}));
      }
      if (!transport_allowed(*url)) {
        return failure(t("tiktok_insecure_base_url", {{"text", *base}}));
      }
    }
    return std::nullopt;
  }

  asio::awaitable<ConnectResult> run() {
    auto self = shared_from_this();
    if (auto refused = check_addresses()) co_return *refused;

    // The room of a live that goes on needs no new lookup; one that ended is looked up again.
    Room room;
    if (settings.room_ids) {
      if (auto cached = settings.room_ids->find(unique_name)) {
        room.id = std::move(*cached);
        if (co_await room_is_dead(room.id)) {
          settings.room_ids->forget(unique_name);
          room.id.clear();
        }
      }
    }
    if (room.id.empty()) {
      room = co_await find_room();
      if (room.failure) co_return *room.failure;
      if (!parse_room_id(room.id)) co_return failure(t("tiktok_unexpected_lookup", {{"text", unique_name}}));
      if (co_await room_is_dead(room.id)) co_return ConnectResult{ConnectFailure::user_offline, {}};
      // Kept before signing: an attempt the sign servers turn away needs no new lookup either.
      if (settings.room_ids) settings.room_ids->remember(unique_name, room.id);
    }
    auto numeric_room = parse_room_id(room.id);

    SignedFetch fetch = co_await signed_fetch_any(room.id);
    if (!fetch.result) co_return failure(fetch.failure);
    if (!fetch.room_id.empty()) {
      room.id = fetch.room_id;
      numeric_room = parse_room_id(room.id);
      if (settings.room_ids) settings.room_ids->remember(unique_name, room.id);
    }

    const std::string address = socket_url(*fetch.result, room.id);
    const auto url = parse_url(address);
    if (!url || (url->scheme != "ws" && url->scheme != "wss")) {
      co_return failure(t("tiktok_bad_chat_url"));
    }
    if (!transport_allowed(*url)) co_return failure(t("tiktok_insecure_chat_url"));
    for (const auto& [name, value] : sign_cookie_pairs(fetch.tt_cookies)) cookies->set(*url, name, value);

    WebcastSocket::Options options;
    options.room_id = *numeric_room;
    options.enter_unique_id = random_enter_id();
    options.heartbeat_interval = settings.heartbeat_interval;
    options.handshake_timeout = settings.http_timeout;
    options.close_timeout = settings.close_timeout;
    socket = make_webcast_socket(co_await asio::this_coro::executor, options);
    WebSocketHeaders headers;
    headers.emplace_back("User-Agent", settings.user_agent);
    // Today's clients leave the data centre out of an anonymous socket's cookies.
    headers.emplace_back("Cookie", without_cookie(cookies->header_for(*url), TARGET_IDC_COOKIE));
    try {
      co_await socket->open(*url, std::move(headers), canceller);
    } catch (const HandshakeRefused& refused) {
      co_return failure(t("tiktok_chat_refused", {{"text", refused.what()}}));
    } catch (const WebcastSocketError& error) {
      co_return failure(t("tiktok_chat_failed", {{"text", error.what()}}));
    }
    if (disconnect_requested) socket->request_close();

    WebcastDecoder decoder(handlers);
    if (handlers.on_connect) handlers.on_connect(t("sign_server_in_use", {{"text", fetch.signer}}));
    // The fetch result already carries the newest events; the socket only brings later ones.
    FrameOutcome first;
    if (decoder.dispatch(*fetch.result, first, /*skip_history=*/true)) socket->request_close();
    co_await socket->run(decoder);
    // A live that ended takes its room with it: the next live has another.
    if (decoder.live_ended() && settings.room_ids) settings.room_ids->forget(unique_name);
    if (handlers.on_disconnect) handlers.on_disconnect();
    co_return ConnectResult{};
  }

  void finish(ConnectResult result, const std::function<void(ConnectResult)>& done) {
    phase = Phase::finished;
    socket.reset();
    result.message = redact_secret(std::move(result.message), settings.sign_api_key);
    try {
      done(std::move(result));
    } catch (...) {
    }
    auto waiters = std::move(disconnect_waiters);
    disconnect_waiters.clear();
    for (auto& waiter : waiters) {
      try {
        waiter();
      } catch (...) {
      }
    }
  }
};

WebcastLiveClient::WebcastLiveClient(std::string unique_name, TikTokLiveSettings settings)
    : _impl(std::make_shared<Impl>(std::move(unique_name), std::move(settings))) {}

WebcastLiveClient::~WebcastLiveClient() = default;

void WebcastLiveClient::set_handlers(LiveClientHandlers handlers) { _impl->handlers = std::move(handlers); }

void WebcastLiveClient::async_connect(asio::io_context& loop, std::function<void(ConnectResult)> done) {
  auto impl = _impl;
  if (impl->phase != Impl::Phase::idle) {
    asio::post(loop, [done] { done(failure(t("tiktok_connection_reused"))); });
    return;
  }
  impl->phase = Impl::Phase::running;
  asio::co_spawn(loop, impl->run(), [impl, done](const std::exception_ptr& error, ConnectResult result) {
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const OperationCancelled&) {
        result = ConnectResult{};  // a requested disconnect is a normal end
      } catch (const std::exception& e) {
        result = failure(t("tiktok_connection_failed", {{"text", e.what()}}));
      } catch (...) {
        result = failure(t("tiktok_connection_unknown"));
      }
    }
    impl->finish(std::move(result), done);
  });
}

void WebcastLiveClient::async_disconnect(std::function<void()> done) {
  if (_impl->phase != Impl::Phase::running) {
    if (done) done();
    return;
  }
  if (done) _impl->disconnect_waiters.push_back(std::move(done));
  _impl->disconnect_requested = true;
  _impl->canceller.cancel();
  if (_impl->socket) _impl->socket->request_close();
}

TikTokLiveClientFactory make_webcast_client_factory(TikTokLiveSettings settings) {
  // Every account's client of this factory shares the sign servers' budget and the rooms found.
  if (!settings.sign_servers) settings.sign_servers = make_sign_servers(settings);
  if (!settings.room_ids) settings.room_ids = std::make_shared<RoomIdCache>();
  return
      [settings = std::move(settings)](const std::string& unique_name) -> std::shared_ptr<TikTokLiveClient> {
        return std::make_shared<WebcastLiveClient>(unique_name, settings);
      };
}

}  // namespace vocarel
