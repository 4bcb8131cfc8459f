// OpenSSL, opened when the program first uses it instead of when it starts. The program's
// OpenSSL calls (TLS for the live chats and the online voices, digests, random tokens) link
// against the functions below, which open the system's libssl and libcrypto at the first
// call and hand it on. As libraries linked at exec they cost the loader a few milliseconds
// before the window could appear, for connections that are made only after it has. They stay
// the system's shared libraries, so its security updates reach the program.
//
// The lists are what our code and the Boost.Asio TLS stream call; an unoptimised build also
// keeps the other branches of Boost's method switch, hence TLS_method and TLS_server_method.
// A call to any other OpenSSL function makes the linker name the real libraries again: the
// program still works, and the test program_loads_openssl_on_demand says so. A forwarder's
// parameters cannot drift from OpenSSL's header either: a C function declared twice with two
// types does not compile.
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "platform/runtime_library/library_functions.h"
#include "platform/runtime_library/runtime_library.h"

// One list per library (platform/runtime_library/library_functions.h): no prefix, since the
// forwarders keep the real names; then the return type, parameters and arguments they need.
#define VOCAREL_LIBCRYPTO_FUNCTIONS(X)                                                                       \
  X(, BIO_ctrl, long, (BIO * b, int cmd, long larg, void* parg), (b, cmd, larg, parg))                       \
  X(, BIO_ctrl_pending, size_t, (BIO * b), (b))                                                              \
  X(, BIO_free, int, (BIO * a), (a))                                                                         \
  X(, BIO_new_bio_pair, int, (BIO * *bio1, size_t writebuf1, BIO * *bio2, size_t writebuf2),                 \
    (bio1, writebuf1, bio2, writebuf2))                                                                      \
  X(, BIO_read, int, (BIO * b, void* data, int dlen), (b, data, dlen))                                       \
  X(, BIO_write, int, (BIO * b, const void* data, int dlen), (b, data, dlen))                                \
  X(, CRYPTO_free, void, (void* ptr, const char* file, int line), (ptr, file, line))                         \
  X(, CRYPTO_memcmp, int, (const void* in_a, const void* in_b, size_t len), (in_a, in_b, len))               \
  X(, ERR_clear_error, void, (void), ())                                                                     \
  X(, ERR_get_error, unsigned long, (void), ())                                                              \
  X(, ERR_reason_error_string, const char*, (unsigned long e), (e))                                          \
  X(, EVP_Digest, int,                                                                                       \
    (const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type,              \
     ENGINE* impl),                                                                                          \
    (data, count, md, size, type, impl))                                                                     \
  X(, EVP_sha256, const EVP_MD*, (void), ())                                                                 \
  X(, RAND_bytes, int, (unsigned char* buf, int num), (buf, num))                                            \
  X(, X509_STORE_CTX_get_current_cert, X509*, (const X509_STORE_CTX* ctx), (ctx))                            \
  X(, X509_STORE_CTX_get_error_depth, int, (const X509_STORE_CTX* ctx), (ctx))                               \
  X(, X509_STORE_CTX_get_ex_data, void*, (const X509_STORE_CTX* ctx, int idx), (ctx, idx))                   \
  X(, X509_STORE_add_cert, int, (X509_STORE * ctx, X509 * x), (ctx, x))                                      \
  X(, X509_check_host, int, (X509 * x, const char* chk, size_t chklen, unsigned int flags, char** peername), \
    (x, chk, chklen, flags, peername))                                                                       \
  X(, X509_check_ip_asc, int, (X509 * x, const char* ipasc, unsigned int flags), (x, ipasc, flags))          \
  X(, X509_free, void, (X509 * a), (a))                                                                      \
  X(, d2i_X509, X509*, (X509 * *a, const unsigned char** in, long len), (a, in, len))

#define VOCAREL_LIBSSL_FUNCTIONS(X)                                                                       \
  X(, SSL_CTX_ctrl, long, (SSL_CTX * ctx, int cmd, long larg, void* parg), (ctx, cmd, larg, parg))        \
  X(, SSL_CTX_get_cert_store, X509_STORE*, (const SSL_CTX* ctx), (ctx))                                   \
  X(, SSL_CTX_get_verify_callback, SSL_verify_cb, (const SSL_CTX* ctx), (ctx))                            \
  X(, SSL_CTX_new, SSL_CTX*, (const SSL_METHOD* meth), (meth))                                            \
  X(, SSL_CTX_free, void, (SSL_CTX * ctx), (ctx))                                                         \
  X(, SSL_CTX_set_default_verify_paths, int, (SSL_CTX * ctx), (ctx))                                      \
  X(, SSL_CTX_set_options, uint64_t, (SSL_CTX * ctx, uint64_t op), (ctx, op))                             \
  X(, SSL_CTX_set_verify, void, (SSL_CTX * ctx, int mode, SSL_verify_cb callback), (ctx, mode, callback)) \
  X(, SSL_accept, int, (SSL * ssl), (ssl))                                                                \
  X(, SSL_connect, int, (SSL * ssl), (ssl))                                                               \
  X(, SSL_ctrl, long, (SSL * ssl, int cmd, long larg, void* parg), (ssl, cmd, larg, parg))                \
  X(, SSL_free, void, (SSL * ssl), (ssl))                                                                 \
  X(, SSL_get_error, int, (const SSL* s, int ret_code), (s, ret_code))                                    \
  X(, SSL_get_ex_data, void*, (const SSL* ssl, int idx), (ssl, idx))                                      \
  X(, SSL_get_ex_data_X509_STORE_CTX_idx, int, (void), ())                                                \
  X(, SSL_get_shutdown, int, (const SSL* ssl), (ssl))                                                     \
  X(, SSL_get_verify_callback, SSL_verify_cb, (const SSL* s), (s))                                        \
  X(, SSL_get_verify_mode, int, (const SSL* s), (s))                                                      \
  X(, SSL_new, SSL*, (SSL_CTX * ctx), (ctx))                                                              \
  X(, SSL_read, int, (SSL * ssl, void* buf, int num), (ssl, buf, num))                                    \
  X(, SSL_set_bio, void, (SSL * s, BIO * rbio, BIO * wbio), (s, rbio, wbio))                              \
  X(, SSL_set_ex_data, int, (SSL * ssl, int idx, void* data), (ssl, idx, data))                           \
  X(, SSL_set_verify, void, (SSL * s, int mode, SSL_verify_cb callback), (s, mode, callback))             \
  X(, SSL_shutdown, int, (SSL * s), (s))                                                                  \
  X(, SSL_write, int, (SSL * ssl, const void* buf, int num), (ssl, buf, num))                             \
  X(, TLS_client_method, const SSL_METHOD*, (void), ())                                                   \
  X(, TLS_method, const SSL_METHOD*, (void), ())                                                          \
  X(, TLS_server_method, const SSL_METHOD*, (void), ())

namespace vocarel {
namespace {

struct OpenSslApi {
  VOCAREL_LIBCRYPTO_FUNCTIONS(VOCAREL_LIBRARY_FUNCTION)
  VOCAREL_LIBSSL_FUNCTIONS(VOCAREL_LIBRARY_FUNCTION)
};

OpenSslApi load() {
  // libssl first: it brings its own libcrypto, which the second open then finds loaded.
  const RuntimeLibrary ssl("libssl.so.3", "OpenSSL (libssl)");
  const RuntimeLibrary crypto("libcrypto.so.3", "OpenSSL (libcrypto)");
  OpenSslApi api;
  VOCAREL_BIND_LIBRARY_FUNCTIONS(VOCAREL_LIBSSL_FUNCTIONS, ssl, api);
  VOCAREL_BIND_LIBRARY_FUNCTIONS(VOCAREL_LIBCRYPTO_FUNCTIONS, crypto, api);
  return api;
}

// Loaded at the first call, on whichever thread makes it; a load that fails (the library is
// missing) throws to that caller and is tried again at the next call.
const OpenSslApi& openssl() { return load_once<OpenSslApi, load>(); }

}  // namespace
}  // namespace vocarel

extern "C" {
#define VOCAREL_OPENSSL_FORWARD(prefix, name, result, parameters, arguments) \
  result name parameters { return vocarel::openssl().name arguments; }
VOCAREL_LIBCRYPTO_FUNCTIONS(VOCAREL_OPENSSL_FORWARD)
VOCAREL_LIBSSL_FUNCTIONS(VOCAREL_OPENSSL_FORWARD)
#undef VOCAREL_OPENSSL_FORWARD
}
