// Opening a shared library while the program runs and finding its functions, the operating
// system's way. Used for the libraries whose loading at exec would delay the first window
// although nothing needs them until a sound is played or a request is made.
#pragma once

#include <string>

namespace vocarel {

// Opens the named library (a file name the system's search finds, or a path). Returns
// nullptr and fills `error` with the name and the system's reason when it cannot be opened.
// The library's symbols are kept local, so its dependencies cannot resolve ours.
void* open_runtime_library(const std::string& name, std::string& error);

// The address of the named function in an opened library, or nullptr.
void* runtime_library_symbol(void* library, const char* name);

// Throws std::runtime_error saying "<library> lacks <function>".
[[noreturn]] void throw_missing_symbol(const char* library_label, const char* name);

// Points `slot` at the named function of an opened library; throws when it lacks one.
template <class Fn>
void bind_runtime_symbol(void* library, Fn& slot, const char* name, const char* library_label) {
  slot = reinterpret_cast<Fn>(runtime_library_symbol(library, name));
  if (!slot) throw_missing_symbol(library_label, name);
}

}  // namespace vocarel
