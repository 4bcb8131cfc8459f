// libcurl, loaded the first time a request is made instead of when the program starts.
// Debian's build of the library pulls in GnuTLS, LDAP, Kerberos, libssh2 and more; loading
// them at exec cost close to half the time the main window takes to appear, for a library
// nothing needs until a source or the voice listener makes its first request.
#pragma once

#include <curl/curl.h>

namespace vocarel {

// The libcurl functions the program uses.
struct CurlApi {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* handle);
  CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
  void (*easy_reset)(CURL* handle);
  void (*easy_cleanup)(CURL* handle);
  const char* (*easy_strerror)(CURLcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
  // The multi interface, so that a request can wait in short slices and notice a cancel.
  CURLM* (*multi_init)();
  CURLMcode (*multi_add_handle)(CURLM* multi, CURL* handle);
  CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* handle);
  CURLMcode (*multi_perform)(CURLM* multi, int* running);
  CURLMcode (*multi_poll)(CURLM* multi, curl_waitfd* extra, unsigned extra_count, int timeout_ms, int* ready);
  CURLMsg* (*multi_info_read)(CURLM* multi, int* left);
  CURLMcode (*multi_cleanup)(CURLM* multi);
};

// Loads the library and runs its global initialisation once (thread-safe), and returns its
// functions; throws std::runtime_error naming what is missing when it cannot be loaded.
// The environment variable VOCAREL_LIBCURL, when set, names the library file to load.
const CurlApi& curl_api();

}  // namespace vocarel
