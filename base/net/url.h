// The program's one URL type and percent-encoder: parsing base addresses, joining paths,
// building query strings with every value percent-encoded, and the rule for plain-text
// transports. Outside text placed into a URL goes through percent_encode (or one of its two
// forms below), so it can only ever be data inside its own path segment or query value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vocarel {

struct Url {
  std::string scheme;  // "http", "https", "ws" or "wss", lower case
  std::string host;    // without brackets for IPv6 literals
  std::string port;    // always set: the scheme's default when the text has none
  std::string target;  // path and query, at least "/"

  bool secure() const { return scheme == "https" || scheme == "wss"; }
  // host[:port] as the Host header wants it (the port only when it is not the default).
  std::string authority() const;
  std::string str() const;
};

// Absent for anything that is not an absolute http(s)/ws(s) URL with a host.
std::optional<Url> parse_url(std::string_view text);
// parse_url for a ws:// or wss:// URL only.
std::optional<Url> parse_websocket_url(std::string_view text);

// `base` may carry a path prefix; `path` starts with "/".
std::string join_url(std::string_view base, std::string_view path);

// ASCII letters in lower case, everything else as it is: schemes, host names and HTTP
// header names compare without regard to case.
std::string ascii_lower(std::string_view text);

// RFC 3986: the unreserved characters (A-Z a-z 0-9 - . _ ~) and those listed in keep stay,
// every other byte becomes %XX. "/", "?", "#" and "%" are encoded unless listed in keep.
std::string percent_encode(std::string_view text, std::string_view keep = {});

// One path segment: also keeps "@" (as in "/@handle/live"). A segment made only of dots
// ("." or "..") is encoded as well, so it cannot step to another path.
std::string encode_path_segment(std::string_view text);

// A query value (after "key=").
std::string encode_query_value(std::string_view text);

// Every "%XX" (two hex digits) as its byte; a "%" not followed by two hex digits stays.
// Browsers copy non-ASCII names in links this way.
std::string percent_decode(std::string_view text);

class QueryBuilder {
 public:
  QueryBuilder& add(std::string_view key, std::string_view value);
  std::string str() const;  // without the leading "?"
  bool empty() const { return _pairs.empty(); }

 private:
  std::vector<std::pair<std::string, std::string>> _pairs;
};

// Appends a query to a URL that may already have one.
std::string append_query(std::string_view url, std::string_view query);

bool is_loopback_host(std::string_view host);

// Plain http/ws is accepted only towards this machine (tests and local tools); anything
// that leaves it must be TLS, since requests carry cookies and possibly an API key.
bool transport_allowed(const Url& url);

}  // namespace vocarel
