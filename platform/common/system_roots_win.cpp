// <windows.h> must come first: <wincrypt.h> relies on its types.
// clang-format off
#include <windows.h>

#include <wincrypt.h>
// clang-format on

#include "platform/common/system_roots.h"

namespace vocarel {

// OpenSSL knows nothing of the Windows certificate store: hand its trusted roots over.
std::vector<std::string> system_root_certificates_der() {
  std::vector<std::string> certificates;
  HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
  if (!store) return certificates;
  PCCERT_CONTEXT cert = nullptr;
  while ((cert = CertEnumCertificatesInStore(store, cert)) != nullptr) {
    certificates.emplace_back(reinterpret_cast<const char*>(cert->pbCertEncoded), cert->cbCertEncoded);
  }
  CertCloseStore(store, 0);
  return certificates;
}

}  // namespace vocarel
