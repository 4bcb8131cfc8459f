#include <cstdlib>

#include "platform/curl_loader/curl_library.h"
#include "platform/runtime_library/runtime_library.h"

namespace vocarel {

namespace {
constexpr const char* CURL_LIBRARY = "libcurl.so.4";
}

void* open_curl_library(std::string& error) {
  const char* chosen = std::getenv("VOCAREL_LIBCURL");
  // Kept local, so curl's many dependencies cannot resolve symbols of ours.
  return open_runtime_library(chosen && *chosen ? chosen : CURL_LIBRARY, error);
}

}  // namespace vocarel
