/*
 * Finds libmpg123 under the platform's file name, binds its functions into a table and initialises
 * the library before the table is handed out.
 */
#include "platform/audio/mpg123_api.h"

#include <stdexcept>

#include "platform/runtime_library/runtime_library.h"

namespace vocarel {

namespace {

#ifdef _WIN32
constexpr const char* MPG123_LIBRARY = "libmpg123-0.dll";
#else
constexpr const char* MPG123_LIBRARY = "libmpg123.so.0";
#endif

Mpg123Api load() {
  const RuntimeLibrary library(MPG123_LIBRARY, "libmpg123");
  Mpg123Api api;
  // Must come before mpg123_init, which is itself called through the table filled here.
  VOCAREL_BIND_LIBRARY_FUNCTIONS(VOCAREL_MPG123_FUNCTIONS, library, api);
  // Needed once per process before 1.27 and harmless after it.
  if (api.mpg123_init() != MPG123_OK) throw std::runtime_error("libmpg123 could not be initialised");
  return api;
}

}  // namespace

const Mpg123Api& mpg123_api() { return load_once<Mpg123Api, load>(); }

}  // namespace vocarel
