// Asynchronous HTTP(S) GET on the attempt's loop: redirects, gzip bodies, a deadline for the
// whole request, TLS with verified certificates, and abortable through a Canceller.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/tiktok_live/canceller.h"

namespace vocarel {

using WebHeaders = std::vector<std::pair<std::string, std::string>>;

struct WebRequest {
  std::string url;
  WebHeaders headers;
  std::chrono::milliseconds timeout{10000};
  std::size_t body_limit = 8u * 1024 * 1024;
  int max_redirects = 5;
};

struct WebResponse {
  unsigned status = 0;
  WebHeaders headers;  // names in lower case, in the order received
  std::string body;

  std::string header(std::string_view name) const;  // the first value, or empty
  std::vector<std::string> header_values(std::string_view name) const;
};

// The request could not be made or answered; what() says why, in the streamer's language.
class WebError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws WebError, or OperationCancelled once the canceller fired.
boost::asio::awaitable<WebResponse> web_get(WebRequest request, Canceller& canceller);

struct Url;

// Resolves a host with a deadline: the system resolver has no time-out of its own.
boost::asio::awaitable<boost::asio::ip::tcp::resolver::results_type> resolve_host(
    const Url& url, std::chrono::steady_clock::time_point deadline, Canceller& canceller);

// Throws OperationCancelled when the canceller fired, else WebError with a readable text.
[[noreturn]] void throw_transport_error(const boost::system::error_code& error, const Canceller& canceller);

// Header values must not smuggle line breaks into a request.
bool safe_header_value(std::string_view value);

}  // namespace vocarel
