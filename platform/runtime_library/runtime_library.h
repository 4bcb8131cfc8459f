// Opening a shared library while the program runs and finding its functions, the operating
// system's way. Used for the libraries whose loading at exec would delay the first window
// although nothing needs them until a sound is played, a request or a connection is made.
#pragma once

#include <string>

namespace vocarel {

// An opened library. It stays loaded for the rest of the run: a detached worker may still
// be inside it while the process exits.
class RuntimeLibrary {
 public:
  // Opens `file_name` (a name the system's search finds, or a path); `label` names the
  // library in errors. Throws std::runtime_error with the system's reason when it cannot be
  // opened. Its symbols are kept local, so its dependencies cannot resolve ours.
  RuntimeLibrary(const std::string& file_name, std::string label);

  // Points `slot` at the named function; throws std::runtime_error "<label> lacks <name>".
  template <class Fn>
  void bind(Fn& slot, const char* name) const {
    slot = reinterpret_cast<Fn>(symbol(name));
  }

 private:
  void* symbol(const char* name) const;  // never nullptr: throws instead

  void* _handle = nullptr;
  std::string _label;
};

// The functions `load` returns, loaded on the first call (thread-safe) and kept for the
// rest of the run; a load that throws is tried again at the next call. After the first call
// it takes no lock, so it may stand in front of every call into the library (OpenSSL's are
// several per TLS record).
template <class Api, Api (*load)()>
const Api& load_once() {
  // Never destroyed: a worker may still call through the table while the process exits.
  static const Api* const api = new Api(load());
  return *api;
}

}  // namespace vocarel
