#include "platform/edge_tts/tls_roots.h"

namespace vocarel::edge_tts {

// /etc/ssl/certs, which OpenSSL's default paths name, is the system store here.
std::vector<std::string> system_root_certificates_der() { return {}; }

}  // namespace vocarel::edge_tts
