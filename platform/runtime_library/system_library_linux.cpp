/*
 * Opens libraries and finds symbols through the dynamic loader.
 */
#include <dlfcn.h>

#include "platform/runtime_library/system_library.h"

namespace vocarel {

void* open_system_library(const std::string& name, std::string& error) {
  // RTLD_NOW makes unresolved functions fail here, not at a later call.
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = dlerror();
    error = "cannot load " + name + (reason ? std::string(": ") + reason : std::string());
  }
  return library;
}

void* system_library_symbol(void* library, const char* name) { return dlsym(library, name); }

}  // namespace vocarel
