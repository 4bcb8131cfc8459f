// The operating system's trusted root certificates, for systems where OpenSSL's default
// paths are not the system's store.
#pragma once

#include <string>
#include <vector>

namespace vocarel {

// DER-encoded certificates; empty where OpenSSL's default verify paths already hold them.
std::vector<std::string> system_root_certificates();

}  // namespace vocarel
