/*
 * Turns typed or pasted text into a lower-case account name or a reason for refusing it. Text
 * starting with "@" goes straight to the name check; other text is tried as an address first and
 * falls back to that check when it is none. An address needs a listed host and a first path
 * segment starting with "@", which then passes through the same name check.
 */
#include "core/tiktok_target.h"

#include <algorithm>
#include <array>

#include "base/net/url.h"
#include "core/text_trim.h"

namespace vocarel {
namespace {

constexpr std::array<std::string_view, 3> TIKTOK_HOSTS = {"tiktok.com", "www.tiktok.com", "m.tiktok.com"};

bool is_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

TikTokInput name_or_problem(std::string_view text) {
  // Every leading "@" goes: "@@name" is a slip of the keyboard, not another account.
  text.remove_prefix(std::min(text.find_first_not_of('@'), text.size()));
  // Text of nothing but "@" finds npos above, which min cuts to the full length, leaving nothing
  // here.
  if (text.empty()) return TikTokInputProblem::empty;
  if (text.size() < TIKTOK_NAME_MIN_CHARS || text.size() > TIKTOK_NAME_MAX_CHARS ||
      !std::all_of(text.begin(), text.end(), is_name_character))
    return TikTokInputProblem::not_a_name;
  return ascii_lower(text);
}

// host and path of a text that starts like an address: a scheme, or a host name followed
// by "/" (as "tiktok.com/@name"). Absent for anything else.
struct Address {
  std::string host;
  // A view into the text given to split_address, which must outlive it.
  std::string_view path;
};

std::optional<Address> split_address(std::string_view text) {
  bool had_scheme = false;
  const std::string head = ascii_lower(text.substr(0, std::min<std::size_t>(text.size(), 8)));
  for (std::string_view scheme : {"https://", "http://"}) {
    if (head.starts_with(scheme)) {
      text.remove_prefix(scheme.size());
      had_scheme = true;
      break;
    }
  }
  const std::size_t host_end = text.find_first_of("/?#");
  Address address;
  address.host = ascii_lower(text.substr(0, host_end));
  // Without a scheme only a dotted host name followed by a path reads as an address.
  if (!had_scheme && (host_end == std::string_view::npos || text[host_end] != '/' ||
                      address.host.find('.') == std::string::npos))
    return std::nullopt;
  if (host_end != std::string_view::npos) address.path = text.substr(host_end);
  address.path = address.path.substr(0, address.path.find_first_of("?#"));
  return address;
}

}  // namespace

TikTokInput tiktok_input(std::string_view typed) {
  const std::string text = trim_unicode_space(typed);
  if (text.empty()) return TikTokInputProblem::empty;
  // Tested before the address split, which would read "@my.name/live" as a host and a path.
  if (text.front() == '@') return name_or_problem(text);
  const std::optional<Address> address = split_address(text);
  if (!address) return name_or_problem(text);
  // "vm.tiktok.com" gives not_profile, while "nottiktok.com" lacks the dot before "tiktok.com" and
  // gives other_site.
  if (std::find(TIKTOK_HOSTS.begin(), TIKTOK_HOSTS.end(), address->host) == TIKTOK_HOSTS.end())
    return address->host.ends_with(".tiktok.com") ? TikTokInputProblem::not_profile
                                                  : TikTokInputProblem::other_site;
  std::string_view path = address->path;
  path.remove_prefix(std::min(path.find_first_not_of('/'), path.size()));
  const std::string_view first = path.substr(0, path.find('/'));
  if (first.size() < 2 || first.front() != '@') return TikTokInputProblem::not_profile;
  // Decoded after the cut at "/", so an encoded slash cannot shorten the name; it fails the
  // character check instead.
  return name_or_problem(percent_decode(first));
}

std::string_view tiktok_input_problem_key(TikTokInputProblem problem) {
  switch (problem) {
    case TikTokInputProblem::empty:
    case TikTokInputProblem::not_a_name:
      return "tiktok_not_a_name";
    case TikTokInputProblem::other_site:
      return "tiktok_other_site";
    case TikTokInputProblem::not_profile:
      return "tiktok_not_profile";
  }
  // Reached only by a value outside the enumerators.
  return "tiktok_not_a_name";
}

}  // namespace vocarel
