#include "platform/common/system_roots.h"

namespace vocarel {

// OpenSSL's default paths are the distribution's certificate store.
std::vector<std::string> system_root_certificates_der() { return {}; }

}  // namespace vocarel
