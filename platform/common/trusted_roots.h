// What every TLS client of the program trusts: OpenSSL's default verification paths plus the
// system's root store where OpenSSL does not know it (Windows).
#pragma once

using SSL_CTX = struct ssl_ctx_st;

namespace vocarel {

void load_trusted_roots(SSL_CTX* context);

}  // namespace vocarel
