#include "platform/common/trusted_roots.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/common/system_roots.h"

namespace vocarel {

void load_trusted_roots(SSL_CTX* context) {
  SSL_CTX_set_default_verify_paths(context);
  X509_STORE* store = SSL_CTX_get_cert_store(context);
  for (const auto& der : system_root_certificates_der()) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    X509* cert = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()));
    if (cert == nullptr) continue;
    X509_STORE_add_cert(store, cert);  // a duplicate is refused harmlessly
    X509_free(cert);
  }
}

}  // namespace vocarel
