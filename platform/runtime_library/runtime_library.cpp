/*
 * Turns the null results of the system calls into exceptions, so a constructed object holds an
 * open library.
 */
#include "platform/runtime_library/runtime_library.h"

#include <stdexcept>
#include <utility>

#include "platform/runtime_library/system_library.h"

namespace vocarel {

RuntimeLibrary::RuntimeLibrary(const std::string& file_name, std::string label) : _label(std::move(label)) {
  std::string error;
  _handle = open_system_library(file_name, error);
  if (!_handle) throw std::runtime_error(error);
}

void* RuntimeLibrary::symbol(const char* name) const {
  void* address = system_library_symbol(_handle, name);
  // Gives, for example, "espeak-ng lacks espeak_Synth".
  if (!address) throw std::runtime_error(_label + " lacks " + name);
  return address;
}

}  // namespace vocarel
