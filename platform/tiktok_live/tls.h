// TLS for the TikTok HTTP requests: the process's shared client context, and the server
// name and host-name checks of one stream.
#pragma once

#include <openssl/ssl.h>

#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/system/system_error.hpp>
#include <string>

#include "platform/websocket/tls_client_context.h"

namespace vocarel {

inline boost::asio::ssl::context& tls_client_context() { return shared_tls_client_context(); }

// SNI and host-name verification for one stream; throws on failure.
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
