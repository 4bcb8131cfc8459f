// A request to the overlay server as any local program may send it: the head parsed as the
// server parses it, then routed. Only our own Host with the exact token path and GET may
// reach the page or the stream; everything else gets a refusal, and nothing breaks.
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <string>

#include "platform/web_overlay/overlay_request.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace http = boost::beast::http;

constexpr int PORT = 48123;
const std::string TOKEN = "00112233445566778899aabbccddeeff";

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The routing's promises, written out independently of how it keeps them.
void check_route(std::string_view method, std::string_view target, std::string_view host) {
  const vocarel::OverlayRoute route = vocarel::route_overlay_request(method, target, host, PORT, TOKEN);
  const std::string port = ":" + std::to_string(PORT);
  const bool own_host =
      host == "127.0.0.1" + port || (host.size() == 9 + port.size() && host.ends_with(port) &&
                                     ascii_equal_ignoring_case(host.substr(0, 9), "localhost"));
  const std::string_view path = target.substr(0, target.find('?'));
  switch (route) {
    case vocarel::OverlayRoute::page:
      FUZZ_CHECK(own_host && method == "GET" && path == "/overlay/" + TOKEN);
      break;
    case vocarel::OverlayRoute::events:
      FUZZ_CHECK(own_host && method == "GET" && path == "/overlay/" + TOKEN + "/events");
      break;
    case vocarel::OverlayRoute::wrong_host:
      FUZZ_CHECK(!own_host);
      break;
    case vocarel::OverlayRoute::wrong_method:
      FUZZ_CHECK(own_host && method != "GET");
      break;
    case vocarel::OverlayRoute::not_found:
      FUZZ_CHECK(own_host && method == "GET");
      FUZZ_CHECK(path != "/overlay/" + TOKEN && path != "/overlay/" + TOKEN + "/events");
      break;
  }
  // Without a token configured nothing is ever served.
  const vocarel::OverlayRoute untokened = vocarel::route_overlay_request(method, target, host, PORT, "");
  FUZZ_CHECK(untokened != vocarel::OverlayRoute::page && untokened != vocarel::OverlayRoute::events);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = vocarel::fuzz::as_text(data, size);

  // As the server reads it: the head alone, within its size bound.
  http::request_parser<http::empty_body> parser;
  parser.header_limit(8192);
  boost::system::error_code error;
  parser.put(boost::asio::buffer(input.data(), input.size()), error);
  if (!error && parser.is_header_done()) {
    const auto& request = parser.get();
    const auto view = [](boost::beast::string_view text) {
      return std::string_view(text.data(), text.size());
    };
    check_route(view(request.method_string()), view(request.target()), view(request[http::field::host]));
  }

  // The three parts straight from the input too, for texts the HTTP parser never lets by.
  const std::size_t first = input.find('\n');
  const std::size_t second = first == std::string_view::npos ? first : input.find('\n', first + 1);
  if (second != std::string_view::npos) {
    check_route(input.substr(0, first), input.substr(first + 1, second - first - 1),
                input.substr(second + 1));
  }
  return 0;
}
