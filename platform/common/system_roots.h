// The operating system's trusted root certificates, for systems where OpenSSL's default
// verification paths are not the system's store.
#pragma once

#include <string>
#include <vector>

namespace vocarel {

// DER-encoded certificates of the system's root store; empty where OpenSSL's default
// verify paths already hold them.
std::vector<std::string> system_root_certificates_der();

}  // namespace vocarel
