// Which libcurl to open: the one VOCAREL_LIBCURL names, else the system's.
#pragma once

#include <string>

namespace vocarel {

// Opens the library named by VOCAREL_LIBCURL, or the system's libcurl when that is unset.
// Returns nullptr and fills `error` when it cannot be opened.
void* open_curl_library(std::string& error);

}  // namespace vocarel
