// Small URL helpers for the TikTok client: parsing base addresses, joining paths, building
// query strings with every value percent-encoded, and the rule for plain-text transports.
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

// `base` may carry a path prefix; `path` starts with "/".
std::string join_url(std::string_view base, std::string_view path);

// ASCII letters in lower case, everything else as it is: schemes, host names and HTTP
// header names compare without regard to case.
std::string ascii_lower(std::string_view text);

// RFC 3986: unreserved characters stay, every other byte becomes %XX.
std::string url_escape(std::string_view text);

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
