// The system's libmpg123, opened at the first online phrase: it decodes the online voice's MP3
// as its frames arrive. Opened while the program runs, like SDL, so that a system without it
// still starts (the online phrases are then played once they have arrived whole).
#pragma once

#include <mpg123.h>

#include "platform/runtime_library/library_functions.h"

// The libmpg123 functions the decoder calls (see library_functions.h), by their full names:
// two of them would be called new and delete without the prefix.
#define VOCAREL_MPG123_FUNCTIONS(X) \
  X(, mpg123_init)                  \
  X(, mpg123_new)                   \
  X(, mpg123_delete)                \
  X(, mpg123_open_feed)             \
  X(, mpg123_decode)                \
  X(, mpg123_getformat)             \
  X(, mpg123_format_none)           \
  X(, mpg123_format)                \
  X(, mpg123_rates)                 \
  X(, mpg123_param2)                \
  X(, mpg123_strerror)

namespace vocarel {

struct Mpg123Api {
  VOCAREL_MPG123_FUNCTIONS(VOCAREL_LIBRARY_FUNCTION)
};

// Loads the library once (thread-safe) and returns its functions; throws
// std::runtime_error naming what is missing when it cannot be loaded.
const Mpg123Api& mpg123_api();

}  // namespace vocarel
