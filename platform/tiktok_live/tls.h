// The TLS client context shared by every TikTok connection: peer certificates verified
// against the operating system's trusted roots.
#pragma once

#include <boost/asio/ssl/context.hpp>
#include <string>

namespace vocarel {

boost::asio::ssl::context& tls_client_context();

// SNI and host-name verification for one stream; throws on failure.
template <class SslStream>
void prepare_tls_stream(SslStream& stream, const std::string& host);

}  // namespace vocarel

#include <openssl/ssl.h>

#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/system/system_error.hpp>

namespace vocarel {

template <class SslStream>
void prepare_tls_stream(SslStream& stream, const std::string& host) {
  if (!SSL_set_tlsext_host_name(stream.native_handle(), host.c_str())) {
    throw boost::system::system_error(static_cast<int>(::ERR_get_error()),
                                      boost::asio::error::get_ssl_category());
  }
  stream.set_verify_mode(boost::asio::ssl::verify_peer);
  stream.set_verify_callback(boost::asio::ssl::host_name_verification(host));
}

}  // namespace vocarel
