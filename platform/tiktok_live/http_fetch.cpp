/*
 * Performs a GET as a chain of hops: web_get checks each address and follows redirects, fetch_once
 * resolves the host and connects, with TLS when the address asks for it, and send_and_read
 * exchanges the messages. One deadline, fixed at the start, is passed down through the whole
 * chain. Cancelling works through hooks that close the socket or cancel the resolver. The
 * operation then waiting ends with an ordinary error code, which throw_transport_error turns into
 * OperationCancelled.
 */
#include "platform/tiktok_live/http_fetch.h"

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <memory>

#include "platform/tiktok_live/gzip.h"
#include "platform/tiktok_live/tls.h"
#include "platform/net/url.h"

namespace vocarel {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Serves both the plain and the TLS stream. It sets no time limit itself: the expiry that
// fetch_once put on the TCP layer still applies to the write and the read here.
template <class Stream>
asio::awaitable<WebResponse> send_and_read(Stream& stream, const Url& url, const WebRequest& request,
                                           Canceller& canceller) {
  http::request<http::empty_body> message{http::verb::get, url.target, 11};
  message.set(http::field::host, url.authority());
  for (const auto& [name, value] : request.headers) {
    // An unsafe header is left out without an error, and the request goes on without it.
    if (safe_header_value(name) && safe_header_value(value)) message.set(name, value);
  }
  boost::system::error_code error;
  co_await http::async_write(stream, message, asio::redirect_error(asio::use_awaitable, error));
  if (error) throw_transport_error(error, canceller);

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.header_limit(64 * 1024);  // TikTok sends many cookies
  parser.body_limit(request.body_limit);
  co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, error));
  if (error) throw_transport_error(error, canceller);

  auto& answer = parser.get();
  WebResponse response;
  response.status = answer.result_int();
  for (const auto& field : answer) {
    // Names are lowered here because header() and header_values() compare exactly. Repeated fields
    // stay separate entries, so several set-cookie lines all survive.
    response.headers.emplace_back(
        ascii_lower(std::string_view(field.name_string().data(), field.name_string().size())),
        std::string(field.value()));
  }
  response.body = std::move(answer.body());
  if (ascii_lower(response.header("content-encoding")) == "gzip") {
    // The parser's limit counted the compressed bytes only, so the same limit is applied again to
    // the inflated size. With the default, neither form may pass 8 MiB. The content-encoding
    // header stays in the response although the body is now plain.
    auto inflated = gunzip(response.body, request.body_limit);
    if (!inflated) throw WebError("resposta compactada ilegivel");
    response.body = std::move(*inflated);
  }
  co_return response;
}

asio::awaitable<WebResponse> fetch_once(const Url& url, const WebRequest& request, Clock::time_point deadline,
                                        Canceller& canceller) {
  auto executor = co_await asio::this_coro::executor;
  auto endpoints = co_await resolve_host(url, deadline, canceller);
  boost::system::error_code error;
  if (!url.secure()) {
    beast::tcp_stream stream(executor);
    // The hook refers to a local stream, so the scope must be declared after it: it is destroyed
    // first and removes the hook while the stream still exists.
    auto scope = canceller.watch([&stream] { stream.close(); });
    // If the cancel came earlier, watch ran the hook at once, before there was a connection to
    // close. This check keeps the connect from starting anyway.
    canceller.throw_if_cancelled();
    stream.expires_at(deadline);
    co_await stream.async_connect(endpoints, asio::redirect_error(asio::use_awaitable, error));
    if (error) throw_transport_error(error, canceller);
    co_return co_await send_and_read(stream, url, request, canceller);
  }
  beast::ssl_stream<beast::tcp_stream> stream(executor, tls_client_context());
  auto scope = canceller.watch([&stream] { beast::get_lowest_layer(stream).close(); });
  canceller.throw_if_cancelled();
  try {
    prepare_tls_stream(stream, url.host);
  } catch (const std::exception&) {
    throw WebError("falha ao preparar a conexao segura");
  }
  // Timeouts belong to the TCP layer beneath TLS. Set once as a point in time, the expiry covers
  // connect, handshake, write and read together.
  beast::get_lowest_layer(stream).expires_at(deadline);
  co_await beast::get_lowest_layer(stream).async_connect(endpoints,
                                                         asio::redirect_error(asio::use_awaitable, error));
  if (error) throw_transport_error(error, canceller);
  co_await stream.async_handshake(asio::ssl::stream_base::client,
                                  asio::redirect_error(asio::use_awaitable, error));
  if (error) throw_transport_error(error, canceller);
  co_return co_await send_and_read(stream, url, request, canceller);
}

// Makes a Location value absolute. From an https page, "//cdn/x" only gets "https:" in front,
// while "/x" gets the scheme and authority of the page it came from. A value containing "://" is
// returned unchanged.
std::string resolve_location(const Url& from, const std::string& location) {
  if (location.find("://") != std::string::npos) return location;
  if (location.rfind("//", 0) == 0) return from.scheme + ":" + location;
  const std::string origin = from.scheme + "://" + from.authority();
  if (!location.empty() && location.front() == '/') return origin + location;
  return origin + "/" + location;
}

}  // namespace

void throw_transport_error(const boost::system::error_code& error, const Canceller& canceller) {
  // Must come first: a cancel surfaces as some transport error, and would otherwise be reported to
  // the user as a network failure.
  canceller.throw_if_cancelled();
  if (error == beast::error::timeout || error == asio::error::timed_out) throw WebError("tempo esgotado");
  if (error == http::error::body_limit) throw WebError("resposta grande demais");
  if (error == asio::error::connection_refused) throw WebError("conexao recusada");
  if (error == asio::error::host_not_found || error == asio::error::host_not_found_try_again) {
    throw WebError("endereco nao encontrado; confira a internet");
  }
  throw WebError(error.message());
}

// Races the lookup against a timer set to the deadline. Both handlers share ownership of the
// resolver, so it is still there if one runs late.
asio::awaitable<tcp::resolver::results_type> resolve_host(const Url& url, Clock::time_point deadline,
                                                          Canceller& canceller) {
  canceller.throw_if_cancelled();
  auto executor = co_await asio::this_coro::executor;
  auto resolver = std::make_shared<tcp::resolver>(executor);
  auto guard = std::make_shared<asio::steady_timer>(executor, deadline);
  guard->async_wait([resolver](const boost::system::error_code& error) {
    if (!error) resolver->cancel();
  });
  auto scope = canceller.watch([resolver] { resolver->cancel(); });
  boost::system::error_code error;
  auto results =
      co_await resolver->async_resolve(url.host, url.port, asio::redirect_error(asio::use_awaitable, error));
  // Ends the timer's wait with an error code, which its handler takes as a sign to leave the
  // resolver alone.
  guard->cancel();
  // The timer and the canceller both abort the lookup with the same code. Only the canceller's
  // state tells a timeout from a disconnect.
  if (error == asio::error::operation_aborted && !canceller.cancelled()) throw WebError("tempo esgotado");
  if (error) throw_transport_error(error, canceller);
  co_return results;
}

// The name must be given in lower case, as the stored names are. An absent header and an empty one
// look the same to the caller.
std::string WebResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return {};
}

std::vector<std::string> WebResponse::header_values(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers) {
    if (key == name) values.push_back(value);
  }
  return values;
}

// Refuses carriage return, line feed, NUL and DEL. Tabs and bytes above 0x7F pass, and so does an
// empty value.
bool safe_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == '\r' || u == '\n' || u == 0 || u == 0x7F;
  });
}

asio::awaitable<WebResponse> web_get(WebRequest request, Canceller& canceller) {
  // Computed once, outside the loop, so redirects share the time: with 10 seconds allowed and 7
  // spent on the first hop, the second has 3 left.
  const Clock::time_point deadline = Clock::now() + request.timeout;
  std::string current = request.url;
  for (int hop = 0;; ++hop) {
    canceller.throw_if_cancelled();
    const std::optional<Url> url = parse_url(current);
    // Checked on each hop and not just the first, because a redirect can name any scheme or host.
    if (!url || (url->scheme != "http" && url->scheme != "https")) throw WebError("endereco invalido");
    if (!transport_allowed(*url)) throw WebError("conexao sem criptografia recusada (use https)");
    WebResponse response = co_await fetch_once(*url, request, deadline, canceller);
    const bool redirect = response.status == 301 || response.status == 302 || response.status == 303 ||
                          response.status == 307 || response.status == 308;
    const std::string location = response.header("location");
    // hop counts from 0, so a limit of 5 allows six requests. When the limit is reached the
    // redirect response itself is returned, not an error, and callers must look at the status.
    if (!redirect || location.empty() || hop >= request.max_redirects) co_return response;
    current = resolve_location(*url, location);
    // Credentials are meant for the host they were given for, not for wherever it points.
    const auto next = parse_url(current);
    // The headers are erased from the request itself, so a later hop back to the first host goes
    // without them too. An unreadable address also lands here and is refused at the top of the
    // next round.
    if (!next || next->host != url->host) {
      std::erase_if(request.headers, [](const auto& header) {
        const std::string name = ascii_lower(header.first);
        return name == "cookie" || name == "x-api-key" || name == "authorization";
      });
    }
  }
}

}  // namespace vocarel
