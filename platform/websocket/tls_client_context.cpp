#include "platform/websocket/tls_client_context.h"

#include <openssl/ssl.h>

#include "platform/common/trusted_roots.h"

namespace vocarel {

boost::asio::ssl::context& shared_tls_client_context() {
  // Loading the trusted roots is the expensive part of a connection: do it once. Never
  // destroyed, so a connection still closing while the process exits keeps a valid context.
  static boost::asio::ssl::context* const context = [] {
    namespace ssl = boost::asio::ssl;
    auto* ctx = new ssl::context(ssl::context::tls_client);
    ctx->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                     ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    SSL_CTX_set_min_proto_version(ctx->native_handle(), TLS1_2_VERSION);
    ctx->set_verify_mode(ssl::verify_peer);
    load_trusted_roots(ctx->native_handle());
    return ctx;
  }();
  return *context;
}

}  // namespace vocarel
