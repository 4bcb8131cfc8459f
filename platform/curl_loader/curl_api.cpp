#include "platform/curl_loader/curl_api.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/curl_loader/curl_library.h"
#include "platform/runtime_library/runtime_library.h"

namespace vocarel {

namespace {

template <class Fn>
void bind(void* library, Fn& slot, const char* name) {
  bind_runtime_symbol(library, slot, name, "libcurl");
}

CurlApi load() {
  // The library stays loaded for the rest of the run: a detached worker may still be in a
  // request while the process exits.
  std::string error;
  void* library = open_curl_library(error);
  if (!library) throw std::runtime_error(error);
  CurlApi api{};
  bind(library, api.global_init, "curl_global_init");
  bind(library, api.easy_init, "curl_easy_init");
  bind(library, api.easy_setopt, "curl_easy_setopt");
  bind(library, api.easy_perform, "curl_easy_perform");
  bind(library, api.easy_getinfo, "curl_easy_getinfo");
  bind(library, api.easy_reset, "curl_easy_reset");
  bind(library, api.easy_cleanup, "curl_easy_cleanup");
  bind(library, api.easy_strerror, "curl_easy_strerror");
  bind(library, api.easy_escape, "curl_easy_escape");
  bind(library, api.free, "curl_free");
  bind(library, api.slist_append, "curl_slist_append");
  bind(library, api.slist_free_all, "curl_slist_free_all");
  // Global initialisation is not thread-safe; it runs here, under the loader's lock,
  // before anyone can create an easy handle.
  const CURLcode code = api.global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK)
    throw std::runtime_error(std::string("libcurl could not initialise: ") + api.easy_strerror(code));
  return api;
}

}  // namespace

const CurlApi& curl_api() {
  static std::mutex* guard = new std::mutex;
  static CurlApi* api = nullptr;
  std::lock_guard lock(*guard);
  if (!api) api = new CurlApi(load());  // a failed load throws and is tried again next time
  return *api;
}

}  // namespace vocarel
