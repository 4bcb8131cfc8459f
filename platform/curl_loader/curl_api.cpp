#include "platform/curl_loader/curl_api.h"

#include <stdexcept>
#include <string>

#include "platform/curl_loader/curl_library.h"
#include "platform/runtime_library/runtime_library.h"

namespace vocarel {

namespace {

CurlApi load() {
  const RuntimeLibrary library(curl_library_name(), "libcurl");
  CurlApi api;
  VOCAREL_BIND_LIBRARY_FUNCTIONS(VOCAREL_CURL_FUNCTIONS, library, api);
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
