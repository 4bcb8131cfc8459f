// A certificate for 127.0.0.1 made on the spot and signed by its own key: a TLS server that
// presents it is one that every client verifying certificates must refuse.
#pragma once

#include <openssl/ssl.h>

namespace vocarel::testing {

// Installs a fresh self-signed certificate and its key in the context; throws std::runtime_error
// when OpenSSL cannot make them.
void use_self_signed_certificate(SSL_CTX* context);

}  // namespace vocarel::testing
