// The operating system's trusted root certificates, where OpenSSL cannot find them by itself.
#pragma once

#include <string>
#include <vector>

namespace vocarel::edge_tts {

// DER-encoded certificates of the system's root store; empty where OpenSSL's default
// verification paths already are that store.
std::vector<std::string> system_root_certificates_der();

}  // namespace vocarel::edge_tts
