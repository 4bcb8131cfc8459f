#include "platform/tiktok_live/tls.h"

#include <openssl/x509.h>

#include "platform/common/trusted_roots.h"

namespace vocarel {

boost::asio::ssl::context& tls_client_context() {
  // Built once: loading the trusted roots is the expensive part, and an OpenSSL context
  // may serve streams on several threads once it is set up.
  static boost::asio::ssl::context* context = [] {
    auto* ctx = new boost::asio::ssl::context(boost::asio::ssl::context::tls_client);
    ctx->set_options(boost::asio::ssl::context::default_workarounds | boost::asio::ssl::context::no_sslv2 |
                     boost::asio::ssl::context::no_sslv3 | boost::asio::ssl::context::no_tlsv1 |
                     boost::asio::ssl::context::no_tlsv1_1);
    ctx->set_verify_mode(boost::asio::ssl::verify_peer);
    load_trusted_roots(ctx->native_handle());
    return ctx;
  }();
  return *context;
}

}  // namespace vocarel
