// Opening the libcurl shared library and finding its functions, the operating system's way.
#pragma once

#include <string>

namespace vocarel {

// Opens the library named by VOCAREL_LIBCURL, or the system's libcurl when that is unset.
// Returns nullptr and fills `error` when it cannot be opened.
void* open_curl_library(std::string& error);

// The address of the named function in an opened library, or nullptr.
void* curl_library_symbol(void* library, const char* name);

}  // namespace vocarel
