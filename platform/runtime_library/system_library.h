// The operating system's calls behind RuntimeLibrary: dlopen/dlsym, LoadLibraryW/GetProcAddress.
#pragma once

#include <string>

namespace vocarel {

// The opened library, or nullptr with `error` saying "cannot load <name>" and the reason.
void* open_system_library(const std::string& name, std::string& error);

// The address of the named function in an opened library, or nullptr.
void* system_library_symbol(void* library, const char* name);

}  // namespace vocarel
