/*
 * Splits URL text into scheme, host, port and target, rebuilds it from those parts, and escapes
 * text for use in paths and queries. parse_url is where a Url is normalised: scheme and host come
 * out in lower case, the port is filled in and the target starts with a slash. authority(),
 * secure() and is_loopback_host() compare plain strings and depend on that form, so a Url filled
 * in by hand has to follow it too. The functions keep no shared state.
 */
#include "base/net/url.h"

#include <algorithm>
#include <cctype>

namespace vocarel {

namespace {

std::string default_port(std::string_view scheme) {
  return (scheme == "https" || scheme == "wss") ? "443" : "80";
}

}  // namespace

std::string Url::authority() const {
  // A colon in the host marks an IPv6 literal, whose brackets parse_url removed; they go back on
  // so the port stays separable: ::1 with port 8080 gives [::1]:8080.
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (port != default_port(scheme)) h += ":" + port;
  return h;
}

std::string Url::str() const { return scheme + "://" + authority() + target; }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<Url> parse_url(std::string_view text) {
  const std::size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  Url url;
  url.scheme = ascii_lower(text.substr(0, scheme_end));
  if (url.scheme != "http" && url.scheme != "https" && url.scheme != "ws" && url.scheme != "wss") {
    return std::nullopt;
  }
  std::string_view rest = text.substr(scheme_end + 3);
  // A query may follow the host without a slash: host?a=1 ends its authority at the question mark.
  const std::size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view target =
      authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;  // no credentials in URLs

  std::string_view host = authority;
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
      if (port.empty()) return std::nullopt;  // a colon without its port is a typing slip
    }
  } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (port.empty()) return std::nullopt;
  }
  if (host.empty()) return std::nullopt;
  for (char c : host) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || c == '/' || c == '\\') return std::nullopt;
  }
  if (!port.empty()) {
    // The length limit comes first so that stoi gets at most 99999 and cannot overflow; the range
    // check then refuses 0 and 65536 upwards.
    if (port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) {
      return std::nullopt;
    }
    const int number = std::stoi(std::string(port));
    if (number < 1 || number > 65535) return std::nullopt;
  }
  // The fragment is not kept, and since it goes before the character check, a blank inside it does
  // not refuse the URL.
  if (const std::size_t hash = target.find('#'); hash != std::string_view::npos)
    target = target.substr(0, hash);
  for (char c : target) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return std::nullopt;
  }
  url.host = ascii_lower(host);
  url.port = port.empty() ? default_port(url.scheme) : std::string(port);
  url.target = target.empty() ? "/" : std::string(target);
  // ?a=1 becomes /?a=1, which keeps the promise that a target starts with a slash.
  if (url.target.front() == '?') url.target.insert(url.target.begin(), '/');
  return url;
}

std::optional<Url> parse_websocket_url(std::string_view text) {
  auto url = parse_url(text);
  if (!url || (url->scheme != "ws" && url->scheme != "wss")) return std::nullopt;
  return url;
}

std::string join_url(std::string_view base, std::string_view path) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base) + std::string(path);
}

namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

void append_escaped(std::string& out, unsigned char c) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(HEX[c >> 4]);
  out.push_back(HEX[c & 0x0F]);
}

}  // namespace

std::string percent_encode(std::string_view text, std::string_view keep) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c) || keep.find(ch) != std::string_view::npos)
      out.push_back(ch);
    else
      append_escaped(out, c);
  }
  return out;
}

std::string encode_path_segment(std::string_view text) {
  // A segment such as .. has only unreserved characters, which percent_encode would leave alone,
  // so its dots are written as %2E here; a name like a.b takes the ordinary way.
  if (!text.empty() && text.find_first_not_of('.') == std::string_view::npos) {
    std::string out;
    for (char ch : text) append_escaped(out, static_cast<unsigned char>(ch));
    return out;
  }
  return percent_encode(text, "@");
}

std::string encode_query_value(std::string_view text) { return percent_encode(text); }

std::string percent_decode(std::string_view text) {
  const auto hex_value = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The index test demands both digits inside the text, so a trailing %4 is copied as it stands.
    // Decoded bytes are not read again: %2541 becomes %41, not A.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

QueryBuilder& QueryBuilder::add(std::string_view key, std::string_view value) {
  _pairs.emplace_back(std::string(key), std::string(value));
  return *this;
}

std::string QueryBuilder::str() const {
  std::string out;
  for (const auto& [key, value] : _pairs) {
    // Each pair writes at least an equals sign, so an empty output means the first pair even when
    // keys are empty.
    if (!out.empty()) out += '&';
    out += percent_encode(key);
    out += '=';
    out += percent_encode(value);
  }
  return out;
}

std::string append_query(std::string_view url, std::string_view query) {
  std::string out(url);
  if (query.empty()) return out;
  // Adds x=1 to /a as /a?x=1, and to /a?b=2 as /a?b=2&x=1; a trailing ? or & already serves as the
  // separator.
  if (out.find('?') == std::string::npos) {
    out += '?';
  } else if (out.back() != '?' && out.back() != '&') {
    out += '&';
  }
  out += query;
  return out;
}

bool is_loopback_host(std::string_view host) {
  // The comparison is exact, so the host must be lower case and without brackets, as parse_url
  // leaves it.
  if (host == "localhost" || host == "::1") return true;
  // 127.0.0.0/8 in dotted form.
  if (host.substr(0, 4) != "127.") return false;
  int dots = 0;
  // Digits and dots only, with three dots: a name such as 127.example.org fails on its first
  // letter, and the short form 127.1 is refused too.
  for (char c : host) {
    if (c == '.') {
      ++dots;
    } else if (!std::isdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return dots == 3;
}

bool transport_allowed(const Url& url) { return url.secure() || is_loopback_host(url.host); }

}  // namespace vocarel
