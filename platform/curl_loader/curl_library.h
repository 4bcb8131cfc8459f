// Which libcurl to open: the one VOCAREL_LIBCURL names, else the system's.
#pragma once

#include <string>

namespace vocarel {

// The file name (or path) of the libcurl to open.
std::string curl_library_name();

}  // namespace vocarel
