/*
 * Turns the text of a YouTube card into a target, and a target into the page to request and the
 * name to show. The typed text is trimmed, then tried as an "@" handle, a full address, a path
 * without its site and a bare id; what is left becomes a handle. Both address forms end in
 * target_from_address, which alone decides what a path and query mean. The parsing works on views
 * into the trimmed text, and a target copies what it keeps.
 */
#include "core/youtube_target.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/net/url.h"
#include "core/text_trim.h"

namespace vocarel {
namespace {

bool is_id_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool all_id_characters(std::string_view text) {
  return std::all_of(text.begin(), text.end(), is_id_character);
}

// Empty pieces are dropped, so "/channel//ID/" gives "channel" and "ID", and "/" gives an empty
// list. The segments are views into path's characters and must not outlive them.
std::vector<std::string_view> path_segments(std::string_view path) {
  std::vector<std::string_view> segments;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    if (!segment.empty()) segments.push_back(segment);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

// The value of key in a query string ("a=1&v=ID"), undecoded.
std::optional<std::string_view> query_value(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t equals = pair.find('=');
    // The first pair with the key wins, and a pair without "=" is passed over. "v=" yields an
    // empty value, not an absent one; the caller's id check then turns it down.
    if (equals != std::string_view::npos && pair.substr(0, equals) == key) return pair.substr(equals + 1);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

constexpr std::array<std::string_view, 4> YOUTUBE_HOSTS = {"youtube.com", "www.youtube.com", "m.youtube.com",
                                                           "music.youtube.com"};
constexpr std::string_view SHORT_LINK_HOST = "youtu.be";

YouTubeTarget video(std::string_view id) { return {YouTubeTarget::Kind::video, std::string(id)}; }
YouTubeTarget channel(std::string_view id) { return {YouTubeTarget::Kind::channel, std::string(id)}; }

// Segments after the ones examined are ignored, so "/@name/live" and "/@name/videos" both give the
// handle "@name". The host matters only for the short link, whose first segment is the video id
// itself.
std::optional<YouTubeTarget> target_from_address(std::string_view host, std::string_view path,
                                                 std::string_view query) {
  const std::vector<std::string_view> segments = path_segments(path);
  if (host == SHORT_LINK_HOST) {
    if (!segments.empty() && is_youtube_video_id(segments[0])) return video(segments[0]);
    return std::nullopt;
  }
  if (segments.empty()) return std::nullopt;
  const std::string_view first = segments[0];
  // A lone "@" names nobody and ends as absent. The handle is stored decoded because page_target()
  // encodes it again; a kept "%C3" would otherwise go out as "%25C3".
  if (first.size() > 1 && first.front() == '@')
    return YouTubeTarget{YouTubeTarget::Kind::handle, percent_decode(first)};
  if (first == "channel" && segments.size() > 1 && is_youtube_channel_id(segments[1]))
    return channel(segments[1]);
  if (first == "c" && segments.size() > 1)
    return YouTubeTarget{YouTubeTarget::Kind::custom, percent_decode(segments[1])};
  if (first == "watch") {
    if (auto id = query_value(query, "v"); id && is_youtube_video_id(*id)) return video(*id);
    return std::nullopt;
  }
  if (first == "live" && segments.size() > 1 && is_youtube_video_id(segments[1])) return video(segments[1]);
  return std::nullopt;
}

// host, path and query of a text that looks like an address ("https://…", "youtube.com/…",
// "youtu.be/…"); absent for any other text.
struct Address {
  // The host is an owned lower-case copy, while path and query point into the text given to
  // split_address, which must outlive them.
  std::string host;
  std::string_view path;
  std::string_view query;
  bool had_scheme = false;
};

std::optional<Address> split_address(std::string_view text) {
  Address address;
  const std::string lower = ascii_lower(text.substr(0, std::min<std::size_t>(text.size(), 8)));
  for (std::string_view scheme : {"https://", "http://"}) {
    if (lower.starts_with(scheme)) {
      text.remove_prefix(scheme.size());
      address.had_scheme = true;
      break;
    }
  }
  const std::size_t host_end = text.find_first_of("/?#");
  address.host = ascii_lower(text.substr(0, host_end));
  const bool known = address.host == SHORT_LINK_HOST || std::find(YOUTUBE_HOSTS.begin(), YOUTUBE_HOSTS.end(),
                                                                  address.host) != YOUTUBE_HOSTS.end();
  if (!known) {
    // The foreign host is handed back so that the caller rejects the text. Without a scheme an
    // unknown host may just be a bare name such as "canal", so absent lets the caller try its
    // other readings.
    if (address.had_scheme) return address;  // an address, but of another site
    return std::nullopt;
  }
  // substr(npos) would throw std::out_of_range, so an address that is only a host gets an empty
  // rest.
  std::string_view rest = host_end == std::string_view::npos ? std::string_view{} : text.substr(host_end);
  // The fragment goes first, so a "?" behind "#" is not taken for the query: "/watch?v=ID#a?b"
  // leaves the path "/watch" and the query "v=ID".
  rest = rest.substr(0, rest.find('#'));
  const std::size_t question = rest.find('?');
  address.path = rest.substr(0, question);
  if (question != std::string_view::npos) address.query = rest.substr(question + 1);
  return address;
}

bool has_upper_case_letter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

bool is_youtube_video_id(std::string_view text) { return text.size() == 11 && all_id_characters(text); }

bool is_youtube_channel_id(std::string_view text) {
  return text.size() == 24 && text.starts_with("UC") && all_id_characters(text);
}

std::string YouTubeTarget::page_target() const {
  switch (kind) {
    case Kind::handle:
      return "/" + encode_path_segment(value) + "/live";
    case Kind::channel:
      return "/channel/" + encode_path_segment(value) + "/live";
    case Kind::custom:
      return "/c/" + encode_path_segment(value) + "/live";
    case Kind::video:
      return "/watch?" + QueryBuilder().add("v", value).str();
  }
  return "/";
}

std::string YouTubeTarget::label() const {
  switch (kind) {
    case Kind::handle:
      return value;
    case Kind::channel:
      return "channel/" + value;
    case Kind::custom:
      return "c/" + value;
    case Kind::video:
      return "watch?v=" + value;
  }
  return value;
}

std::optional<YouTubeTarget> youtube_target_from_input(std::string_view typed) {
  const std::string text = trim_unicode_space(typed);
  if (text.empty()) return std::nullopt;
  if (text.front() == '@') return YouTubeTarget{YouTubeTarget::Kind::handle, text};
  // The views in address point into text, which lives until this function returns.
  if (auto address = split_address(text)) {
    if (address->host != SHORT_LINK_HOST &&
        std::find(YOUTUBE_HOSTS.begin(), YOUTUBE_HOSTS.end(), address->host) == YOUTUBE_HOSTS.end())
      return std::nullopt;
    return target_from_address(address->host, address->path, address->query);
  }
  // A path without its site ("/channel/UC…", "channel/UC…", "/watch?v=ID") is read as one on
  // YouTube.
  if (text.front() == '/' || text.starts_with("channel/") || text.starts_with("c/")) {
    std::string_view path = text;
    std::string_view query;
    path = path.substr(0, path.find('#'));
    if (const std::size_t question = path.find('?'); question != std::string_view::npos) {
      query = path.substr(question + 1);
      path = path.substr(0, question);
    }
    // Any listed host but the short link's would do here, since target_from_address treats them
    // alike.
    return target_from_address(YOUTUBE_HOSTS[1], path, query);
  }
  if (is_youtube_channel_id(text)) return channel(text);
  // "AbCdEfGhI12" becomes a video, "abcdefghi12" the handle "@abcdefghi12".
  if (is_youtube_video_id(text) && has_upper_case_letter(text)) return video(text);
  return YouTubeTarget{YouTubeTarget::Kind::handle, "@" + text};
}

}  // namespace vocarel
