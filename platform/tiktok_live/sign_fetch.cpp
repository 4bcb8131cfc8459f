#include "platform/tiktok_live/sign_fetch.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/json/json_depth.h"
#include "core/i18n.h"
#include "platform/tiktok_live/room_lookup.h"

namespace vocarel {

namespace {

// The server's own explanation, kept short and free of control characters.
std::string server_message(const std::string& body) {
  const auto answer = parse_json_bounded<nlohmann::json>(body);
  std::string text;
  if (answer.is_object()) {
    auto it = answer.find("message");
    if (it != answer.end() && it->is_string()) text = it->get<std::string>();
  }
  std::string clean;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
  }
  if (clean.size() > 160) clean = clean.substr(0, 157) + "...";
  return clean;
}

// Control characters (a terminal escape among them) must not reach the streamer's status
// line or the console log through a value the server chose.
bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::string with_reason(std::string text, const std::string& reason) {
  if (!reason.empty()) text += ": " + reason;
  return text;
}

// A header value the server chose, shown only when it is short printable text.
std::string header_text(const std::string& value) {
  if (value.empty() || value.size() > 160 || has_control_character(value)) return {};
  return value;
}

std::string json_member(const std::string& body, const char* key) {
  const auto answer = parse_json_bounded<nlohmann::json>(body);
  if (!answer.is_object()) return {};
  auto it = answer.find(key);
  if (it == answer.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return {};
}

}  // namespace

SignedFetch interpret_sign_response(const HttpResponse& response) {
  SignedFetch out;
  const std::string status = std::to_string(response.status);
  const std::string reason = server_message(response.body);
  switch (response.status) {
    case 200:
      break;
    case 429: {
      std::string label = json_member(response.body, "limit_label");
      std::string limit = "HTTP 429";
      if (!label.empty() && !has_control_character(label) && label.size() < 80) limit += ", " + label;
      // When the next try comes is the source's to say: it knows its own wait.
      out.failure = t("sign_limit_reached", {{"text", limit}});
      return out;
    }
    case 401:
    case 403:
      out.failure = with_reason(t("sign_key_refused", {{"text", status}}), reason);
      return out;
    case 402:
      out.failure = with_reason(t("sign_paid_plan"), reason);
      return out;
    default:
      if (response.status >= 500) {
        out.failure = with_reason(t("sign_server_failed", {{"text", status}}), reason);
      } else {
        out.failure = with_reason(t("sign_unexpected_status", {{"text", status}}), reason);
      }
      return out;
  }

  if (response.body.empty()) {
    out.failure = t("sign_empty_answer");
    return out;
  }
  if (response.body.front() == '{') {
    // Some refusals come as JSON with status 200.
    out.failure = with_reason(t("sign_request_refused"), reason);
    return out;
  }
  webcast::FetchResult result;
  if (!result.ParseFromString(response.body)) {
    out.failure = t("sign_unreadable");
    return out;
  }
  out.tt_cookies = response.header("x-set-tt-cookie");
  if (out.tt_cookies.empty()) {
    // The signer names why TikTok gave it nothing (DEVICE_BLOCKED and the like) in this header.
    out.failure = with_reason(t("sign_no_cookies"), header_text(response.header("handshake-msg")));
    return out;
  }
  if (result.push_server().empty()) {
    out.failure = t("sign_no_socket");
    return out;
  }
  // The signer may have followed the room to another id; the socket must enter that one.
  const std::string room_id = response.header("x-room-id");
  if (parse_room_id(room_id)) out.room_id = room_id;
  out.result = std::move(result);
  return out;
}

namespace {

std::string_view stripped(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool is_cookie_attribute(std::string_view name) {
  static constexpr std::string_view ATTRIBUTES[] = {
      "path",     "domain",      "max-age", "expires", "secure",     "httponly", "samesite",
      "priority", "partitioned", "version", "comment", "commenturl", "discard",  "port"};
  return std::any_of(std::begin(ATTRIBUTES), std::end(ATTRIBUTES), [&](std::string_view attribute) {
    return name.size() == attribute.size() &&
           std::equal(name.begin(), name.end(), attribute.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  });
}

}  // namespace

std::vector<std::pair<std::string, std::string>> sign_cookie_pairs(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const auto add = [&](std::string_view pair) {
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos) return;  // a flag attribute (Secure, HttpOnly)
    const std::string_view name = stripped(pair.substr(0, eq));
    if (name.empty() || is_cookie_attribute(name)) return;
    pairs.emplace_back(std::string(name), std::string(stripped(pair.substr(eq + 1))));
  };
  while (!text.empty()) {
    const std::size_t end = text.find(';');
    std::string_view segment = text.substr(0, end);
    // Set-Cookie lines joined with ", ": a comma followed by a name and "=" starts the next
    // cookie. Cookie values hold no commas; an Expires date does, but no "=" after it.
    for (std::size_t comma; (comma = segment.find(',')) != std::string_view::npos;) {
      const std::string_view after = segment.substr(comma + 1);
      if (after.find('=') == std::string_view::npos) break;
      add(segment.substr(0, comma));
      segment = after;
    }
    add(segment);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return pairs;
}

}  // namespace vocarel
