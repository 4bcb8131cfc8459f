#include <cstdlib>

#include "platform/curl_loader/curl_library.h"

namespace vocarel {

namespace {
constexpr const char* CURL_LIBRARY = "libcurl.so.4";
}

std::string curl_library_name() {
  const char* chosen = std::getenv("VOCAREL_LIBCURL");
  return chosen && *chosen ? chosen : CURL_LIBRARY;
}

}  // namespace vocarel
