#include "platform/tiktok_live/tls.h"

#include <openssl/x509.h>

#include "platform/tiktok_live/tls_roots.h"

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
    boost::system::error_code ignored;
    ctx->set_default_verify_paths(ignored);
    X509_STORE* store = SSL_CTX_get_cert_store(ctx->native_handle());
    for (const std::string& der : system_root_certificates()) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
      if (X509* cert = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()))) {
        X509_STORE_add_cert(store, cert);
        X509_free(cert);
      }
    }
    return ctx;
  }();
  return *context;
}

}  // namespace vocarel
