#include <windows.h>
#include <wincrypt.h>

#include "platform/edge_tts/tls_roots.h"

namespace vocarel::edge_tts {

// OpenSSL on Windows has no default certificate folder: the trusted roots live in the system's
// ROOT store and are handed over one by one.
std::vector<std::string> system_root_certificates_der() {
  std::vector<std::string> out;
  HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
  if (store == nullptr) return out;
  PCCERT_CONTEXT cert = nullptr;
  while ((cert = CertEnumCertificatesInStore(store, cert)) != nullptr)
    out.emplace_back(reinterpret_cast<const char*>(cert->pbCertEncoded), cert->cbCertEncoded);
  CertCloseStore(store, 0);
  return out;
}

}  // namespace vocarel::edge_tts
