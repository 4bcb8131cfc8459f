#include "platform/curl_loader/curl_library.h"

#include <dlfcn.h>

#include <cstdlib>

namespace vocarel {

namespace {
constexpr const char* CURL_LIBRARY = "libcurl.so.4";
}

void* open_curl_library(std::string& error) {
  const char* chosen = std::getenv("VOCAREL_LIBCURL");
  const char* name = chosen && *chosen ? chosen : CURL_LIBRARY;
  // Local binding keeps curl's many dependencies from resolving symbols of ours.
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = dlerror();
    error = std::string("cannot load ") + name + (reason ? std::string(": ") + reason : std::string());
  }
  return library;
}

void* curl_library_symbol(void* library, const char* name) { return dlsym(library, name); }

}  // namespace vocarel
