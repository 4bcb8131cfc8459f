#include "platform/tiktok_live/tls_roots.h"

namespace vocarel {

// OpenSSL's default paths are the distribution's CA bundle (ca-certificates).
std::vector<std::string> system_root_certificates() { return {}; }

}  // namespace vocarel
