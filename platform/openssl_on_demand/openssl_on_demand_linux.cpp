// OpenSSL, opened when the program first uses it instead of when it starts. The program's
// OpenSSL calls (TLS for the live chats and the online voices, digests, random tokens) link
// against the functions below, which open the system's libssl and libcrypto at the first
// call and hand it on. As libraries linked at exec they cost the loader a few milliseconds
// before the window could appear, for connections that are made only after it has. They stay
// the system's shared libraries, so its security updates reach the program.
//
// The list is what our code and the Boost.Asio TLS stream call; an unoptimised build also
// keeps the other branches of Boost's method switch, hence TLS_method and TLS_server_method.
// A call to any other OpenSSL function makes the linker name the real libraries again: the
// program still works, and the test program_loads_openssl_on_demand says so.
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "platform/runtime_library/runtime_library.h"

// library, return type, name, parameters, arguments
#define VOCAREL_OPENSSL_FUNCTIONS(X)                                                                         \
  X(crypto, long, BIO_ctrl, (BIO * b, int cmd, long larg, void* parg), (b, cmd, larg, parg))                 \
  X(crypto, size_t, BIO_ctrl_pending, (BIO * b), (b))                                                        \
  X(crypto, int, BIO_free, (BIO * a), (a))                                                                   \
  X(crypto, int, BIO_new_bio_pair, (BIO * *bio1, size_t writebuf1, BIO * *bio2, size_t writebuf2),           \
    (bio1, writebuf1, bio2, writebuf2))                                                                      \
  X(crypto, int, BIO_read, (BIO * b, void* data, int dlen), (b, data, dlen))                                 \
  X(crypto, int, BIO_write, (BIO * b, const void* data, int dlen), (b, data, dlen))                          \
  X(crypto, void, CRYPTO_free, (void* ptr, const char* file, int line), (ptr, file, line))                   \
  X(crypto, int, CRYPTO_memcmp, (const void* in_a, const void* in_b, size_t len), (in_a, in_b, len))         \
  X(crypto, void, ERR_clear_error, (void), ())                                                               \
  X(crypto, unsigned long, ERR_get_error, (void), ())                                                        \
  X(crypto, const char*, ERR_reason_error_string, (unsigned long e), (e))                                    \
  X(crypto, int, EVP_Digest,                                                                                 \
    (const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type,              \
     ENGINE* impl),                                                                                          \
    (data, count, md, size, type, impl))                                                                     \
  X(crypto, const EVP_MD*, EVP_sha256, (void), ())                                                           \
  X(crypto, int, RAND_bytes, (unsigned char* buf, int num), (buf, num))                                      \
  X(crypto, X509*, X509_STORE_CTX_get_current_cert, (const X509_STORE_CTX* ctx), (ctx))                      \
  X(crypto, int, X509_STORE_CTX_get_error_depth, (const X509_STORE_CTX* ctx), (ctx))                         \
  X(crypto, void*, X509_STORE_CTX_get_ex_data, (const X509_STORE_CTX* ctx, int idx), (ctx, idx))             \
  X(crypto, int, X509_STORE_add_cert, (X509_STORE * ctx, X509 * x), (ctx, x))                                \
  X(crypto, int, X509_check_host,                                                                            \
    (X509 * x, const char* chk, size_t chklen, unsigned int flags, char** peername),                         \
    (x, chk, chklen, flags, peername))                                                                       \
  X(crypto, int, X509_check_ip_asc, (X509 * x, const char* ipasc, unsigned int flags), (x, ipasc, flags))    \
  X(crypto, void, X509_free, (X509 * a), (a))                                                                \
  X(crypto, X509*, d2i_X509, (X509 * *a, const unsigned char** in, long len), (a, in, len))                  \
  X(ssl, long, SSL_CTX_ctrl, (SSL_CTX * ctx, int cmd, long larg, void* parg), (ctx, cmd, larg, parg))        \
  X(ssl, X509_STORE*, SSL_CTX_get_cert_store, (const SSL_CTX* ctx), (ctx))                                   \
  X(ssl, SSL_verify_cb, SSL_CTX_get_verify_callback, (const SSL_CTX* ctx), (ctx))                            \
  X(ssl, SSL_CTX*, SSL_CTX_new, (const SSL_METHOD* meth), (meth))                                            \
  X(ssl, void, SSL_CTX_free, (SSL_CTX * ctx), (ctx))                                                         \
  X(ssl, int, SSL_CTX_set_default_verify_paths, (SSL_CTX * ctx), (ctx))                                      \
  X(ssl, uint64_t, SSL_CTX_set_options, (SSL_CTX * ctx, uint64_t op), (ctx, op))                             \
  X(ssl, void, SSL_CTX_set_verify, (SSL_CTX * ctx, int mode, SSL_verify_cb callback), (ctx, mode, callback)) \
  X(ssl, int, SSL_accept, (SSL * ssl), (ssl))                                                                \
  X(ssl, int, SSL_connect, (SSL * ssl), (ssl))                                                               \
  X(ssl, long, SSL_ctrl, (SSL * ssl, int cmd, long larg, void* parg), (ssl, cmd, larg, parg))                \
  X(ssl, void, SSL_free, (SSL * ssl), (ssl))                                                                 \
  X(ssl, int, SSL_get_error, (const SSL* s, int ret_code), (s, ret_code))                                    \
  X(ssl, void*, SSL_get_ex_data, (const SSL* ssl, int idx), (ssl, idx))                                      \
  X(ssl, int, SSL_get_ex_data_X509_STORE_CTX_idx, (void), ())                                                \
  X(ssl, int, SSL_get_shutdown, (const SSL* ssl), (ssl))                                                     \
  X(ssl, SSL_verify_cb, SSL_get_verify_callback, (const SSL* s), (s))                                        \
  X(ssl, int, SSL_get_verify_mode, (const SSL* s), (s))                                                      \
  X(ssl, SSL*, SSL_new, (SSL_CTX * ctx), (ctx))                                                              \
  X(ssl, int, SSL_read, (SSL * ssl, void* buf, int num), (ssl, buf, num))                                    \
  X(ssl, void, SSL_set_bio, (SSL * s, BIO * rbio, BIO * wbio), (s, rbio, wbio))                              \
  X(ssl, int, SSL_set_ex_data, (SSL * ssl, int idx, void* data), (ssl, idx, data))                           \
  X(ssl, void, SSL_set_verify, (SSL * s, int mode, SSL_verify_cb callback), (s, mode, callback))             \
  X(ssl, int, SSL_shutdown, (SSL * s), (s))                                                                  \
  X(ssl, int, SSL_write, (SSL * ssl, const void* buf, int num), (ssl, buf, num))                             \
  X(ssl, const SSL_METHOD*, TLS_client_method, (void), ())                                                   \
  X(ssl, const SSL_METHOD*, TLS_method, (void), ())                                                          \
  X(ssl, const SSL_METHOD*, TLS_server_method, (void), ())

namespace vocarel {
namespace {

struct OpenSslApi {
// The second `name` is the member being declared, which parentheses would not change.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define VOCAREL_OPENSSL_SLOT(library, result, name, parameters, arguments) decltype(&::name) name = nullptr;
  VOCAREL_OPENSSL_FUNCTIONS(VOCAREL_OPENSSL_SLOT)
#undef VOCAREL_OPENSSL_SLOT
};

OpenSslApi load() {
  // libssl first: it brings its own libcrypto, which the second open then finds loaded.
  const RuntimeLibrary ssl("libssl.so.3", "OpenSSL (libssl)");
  const RuntimeLibrary crypto("libcrypto.so.3", "OpenSSL (libcrypto)");
  OpenSslApi api;
#define VOCAREL_OPENSSL_BIND(library, result, name, parameters, arguments) library.bind(api.name, #name);
  VOCAREL_OPENSSL_FUNCTIONS(VOCAREL_OPENSSL_BIND)
#undef VOCAREL_OPENSSL_BIND
  return api;
}

// Loaded at the first call, on whichever thread makes it; a load that fails (the library is
// missing) throws to that caller and is tried again at the next call.
const OpenSslApi& openssl() { return load_once<OpenSslApi, load>(); }

}  // namespace
}  // namespace vocarel

extern "C" {
#define VOCAREL_OPENSSL_FORWARD(library, result, name, parameters, arguments) \
  result name parameters { return vocarel::openssl().name arguments; }
VOCAREL_OPENSSL_FUNCTIONS(VOCAREL_OPENSSL_FORWARD)
#undef VOCAREL_OPENSSL_FORWARD
}
