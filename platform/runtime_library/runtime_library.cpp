#include "platform/runtime_library/runtime_library.h"

#include <stdexcept>

namespace vocarel {

void throw_missing_symbol(const char* library_label, const char* name) {
  throw std::runtime_error(std::string(library_label) + " lacks " + name);
}

}  // namespace vocarel
