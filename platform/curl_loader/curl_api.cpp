#include "platform/curl_loader/curl_api.h"

#include <stdexcept>
#include <string>

#include "platform/curl_loader/curl_library.h"
#include "platform/runtime_library/runtime_library.h"

namespace vocarel {

namespace {

CurlApi load() {
  const RuntimeLibrary library(curl_library_name(), "libcurl");
  CurlApi api{};
  library.bind(api.global_init, "curl_global_init");
  library.bind(api.easy_init, "curl_easy_init");
  library.bind(api.easy_setopt, "curl_easy_setopt");
  library.bind(api.easy_perform, "curl_easy_perform");
  library.bind(api.easy_getinfo, "curl_easy_getinfo");
  library.bind(api.easy_reset, "curl_easy_reset");
  library.bind(api.easy_cleanup, "curl_easy_cleanup");
  library.bind(api.easy_strerror, "curl_easy_strerror");
  library.bind(api.slist_append, "curl_slist_append");
  library.bind(api.slist_free_all, "curl_slist_free_all");
  library.bind(api.multi_init, "curl_multi_init");
  library.bind(api.multi_add_handle, "curl_multi_add_handle");
  library.bind(api.multi_remove_handle, "curl_multi_remove_handle");
  library.bind(api.multi_perform, "curl_multi_perform");
  library.bind(api.multi_poll, "curl_multi_poll");
  library.bind(api.multi_info_read, "curl_multi_info_read");
  library.bind(api.multi_cleanup, "curl_multi_cleanup");
  // Global initialisation is not thread-safe; it runs here, under the loader's lock,
  // before anyone can create an easy handle.
  const CURLcode code = api.global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK)
    throw std::runtime_error(std::string("libcurl could not initialise: ") + api.easy_strerror(code));
  return api;
}

}  // namespace

const CurlApi& curl_api() { return load_once<CurlApi, load>(); }

}  // namespace vocarel
