/*
 * Reads a live or watch page and turns the outcome into a video id or the words the card shows.
 * look_for_live gets the page through read_page, which walks the redirects itself, and passes the
 * body to live_page_state, whose kind decides the result. Failed reads come back as text, worded
 * mostly by page_failure_detail, with a separate mark for a 404.
 */
#include "core/youtube_live_lookup.h"

#include "base/net/url.h"
#include "base/youtube_page/youtube_page.h"
#include "core/i18n.h"

namespace vocarel {
namespace {

constexpr int MAX_REDIRECTS = 10;

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The absolute address a Location header names, seen from the address that sent it.
std::optional<Url> resolve_location(const Url& from, const std::string& location) {
  if (auto absolute = parse_url(location)) return absolute;
  // Tested before the single slash, which would also match and wrongly append the new host to the
  // old one as a path. A relative path without a leading slash resolves to nothing.
  if (location.starts_with("//")) return parse_url(from.scheme + ":" + location);
  if (location.starts_with("/")) return parse_url(from.scheme + "://" + from.authority() + location);
  return std::nullopt;
}

bool is_consent_host(const std::string& host) { return host.starts_with("consent."); }

// Either body is set or failure_detail says why not; not_found is true only for a completed 404.
struct PageRead {
  std::optional<std::string> body;
  std::string failure_detail;
  bool not_found = false;
};

PageRead read_page(HttpClient& http, std::string url) {
  HttpRequest request;
  request.follow_redirects = false;
  request.headers = {{"Accept-Language", accept_language_for(get_language())}};
  // The bound is inclusive: the first request plus ten redirects, so at most eleven requests are
  // sent.
  for (int hop = 0; hop <= MAX_REDIRECTS; ++hop) {
    request.url = url;
    HttpResponse response = http.send(request);
    // A redirect status without a Location is not followed and falls through to the ok() check.
    if (response.completed && is_redirect(response.status) && !response.header("location").empty()) {
      // Resolved against the current hop's address, so a relative Location after a change of host
      // stays on the new host.
      const std::optional<Url> from = parse_url(url);
      const std::optional<Url> next =
          from ? resolve_location(*from, response.header("location")) : std::nullopt;
      if (!next) return {std::nullopt, page_failure_detail(response)};
      if (is_consent_host(next->host)) return {std::nullopt, t("youtube_consent")};
      url = next->str();
      continue;
    }
    if (!response.ok())
      return {std::nullopt, page_failure_detail(response), response.completed && response.status == 404};
    return {std::move(response.body), {}};
  }
  return {std::nullopt, t("youtube_no_answer", {{"text", "too many redirects"}})};
}

}  // namespace

std::string accept_language_for(const std::string& language_code) {
  if (language_code == "pt") return "pt-BR,pt;q=0.9";
  if (language_code == "en") return "en-US,en;q=0.9";
  // Other languages name English as the fallback: "de" gives "de;q=1.0,en;q=0.5".
  return language_code + ";q=1.0,en;q=0.5";
}

std::string page_failure_detail(const HttpResponse& response) {
  // Once a response is complete its status alone picks the words; failure is consulted only when
  // no full answer came.
  if (response.completed) {
    if (response.status == 404) return t("youtube_not_found");
    return t("youtube_http_status", {{"text", "HTTP " + std::to_string(response.status)}});
  }
  switch (response.failure) {
    case HttpFailure::untrusted_peer:
      return t("youtube_untrusted");
    case HttpFailure::refused:
      return t("youtube_refused");
    case HttpFailure::stalled:
    case HttpFailure::timed_out:
      return t("youtube_stalled");
    case HttpFailure::host_not_found:
      return t("youtube_host_not_found");
    default:
      return t("youtube_no_answer", {{"text", response.error}});
  }
}

LiveLookup look_for_live(HttpClient& http, const std::string& base_url, const YouTubeTarget& target) {
  LiveLookup lookup;
  PageRead page = read_page(http, base_url + target.page_target());
  if (!page.body) {
    lookup.detail = std::move(page.failure_detail);
    lookup.not_found = page.not_found;
    return lookup;
  }
  const LivePageState state = live_page_state(*page.body);
  // There is no default case: a new kind without a case here would leave both video_id and detail
  // empty, and the card without a reason.
  switch (state.kind) {
    case LivePageState::Kind::live:
      lookup.video_id = state.video_id;
      break;
    case LivePageState::Kind::consent_wall:
      lookup.detail = t("youtube_consent");
      break;
    case LivePageState::Kind::chat_off:
      lookup.detail = state.reason.empty() ? t("youtube_chat_off")
                                           : t("youtube_chat_off_because", {{"text", state.reason}});
      break;
    case LivePageState::Kind::no_video:
    case LivePageState::Kind::not_live:
    case LivePageState::Kind::ended:
      lookup.detail = target.label();
      break;
  }
  return lookup;
}

}  // namespace vocarel
