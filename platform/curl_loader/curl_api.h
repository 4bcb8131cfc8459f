// libcurl, loaded the first time a request is made instead of when the program starts.
// Debian's build of the library pulls in GnuTLS, LDAP, Kerberos, libssh2 and more; loading
// them at exec cost close to half the time the main window takes to appear, for a library
// nothing needs until a source or the voice listener makes its first request.
#pragma once

#include <curl/curl.h>

#include "platform/runtime_library/library_functions.h"

// The libcurl functions the program uses (see library_functions.h). The multi interface lets
// a request wait in short slices and notice a cancel.
#define VOCAREL_CURL_FUNCTIONS(X) \
  X(curl_, global_init)           \
  X(curl_, easy_init)             \
  X(curl_, easy_setopt)           \
  X(curl_, easy_getinfo)          \
  X(curl_, easy_reset)            \
  X(curl_, easy_cleanup)          \
  X(curl_, easy_strerror)         \
  X(curl_, slist_append)          \
  X(curl_, slist_free_all)        \
  X(curl_, multi_init)            \
  X(curl_, multi_add_handle)      \
  X(curl_, multi_remove_handle)   \
  X(curl_, multi_perform)         \
  X(curl_, multi_poll)            \
  X(curl_, multi_info_read)       \
  X(curl_, multi_cleanup)

namespace vocarel {

struct CurlApi {
  VOCAREL_CURL_FUNCTIONS(VOCAREL_LIBRARY_FUNCTION)
};

// Loads the library and runs its global initialisation once (thread-safe), and returns its
// functions; throws std::runtime_error naming what is missing when it cannot be loaded.
// The environment variable VOCAREL_LIBCURL, when set, names the library file to load.
const CurlApi& curl_api();

}  // namespace vocarel
