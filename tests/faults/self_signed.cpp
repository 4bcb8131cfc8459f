/*
 * Builds an X.509 certificate field by field in memory, then hands it and its P-256 key to a TLS
 * context. Key, certificate and extension sit in unique_ptrs with OpenSSL deleters, so a throw
 * from check frees whatever exists by then.
 */
#include "tests/faults/self_signed.h"

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace vocarel::testing {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct ExtensionFree {
  void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
};

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("self-signed certificate: ") + what);
}

}  // namespace

void use_self_signed_certificate(SSL_CTX* context) {
  std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
  check(key != nullptr, "no key");
  std::unique_ptr<X509, CertFree> cert(X509_new());
  check(cert != nullptr, "no certificate");
  // The field counts from zero: 2 means v3, the version that allows extensions.
  check(X509_set_version(cert.get(), 2) == 1, "version");
  check(ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1) == 1, "serial number");
  // Offsets are seconds from now: valid since an hour ago, for 24 hours ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  check(X509_set_pubkey(cert.get(), key.get()) == 1, "public key");
  X509_NAME* name = X509_get_subject_name(cert.get());
  check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0) == 1,
        "subject");
  check(X509_set_issuer_name(cert.get(), name) == 1, "issuer");
  // The right address, so the only thing wrong with it is that nobody vouches for it.
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, cert.get(), cert.get(), nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, ExtensionFree> san(
      X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "IP:127.0.0.1"));
  // X509_add_ext stores a copy, so san still frees its own.
  check(san != nullptr && X509_add_ext(cert.get(), san.get(), -1) == 1, "address");
  // Comes after every field is set, since the signature covers them; success returns its size, not
  // 1.
  check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");
  // The context takes its own references; the key is then checked against this certificate.
  check(SSL_CTX_use_certificate(context, cert.get()) == 1, "install certificate");
  check(SSL_CTX_use_PrivateKey(context, key.get()) == 1, "install key");
}

}  // namespace vocarel::testing
