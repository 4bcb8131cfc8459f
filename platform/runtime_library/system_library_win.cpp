/*
 * Opens libraries by wide name, so UTF-8 names with non-ASCII letters work, and reports failure by
 * null.
 */
#include <windows.h>

#include <string>

#include "platform/runtime_library/system_library.h"

namespace vocarel {

namespace {

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  // The first call only measures. The explicit length leaves the terminator out of the count:
  // "é.dll" is 6 bytes and gives 5 wide characters.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // A failed conversion yields an empty name.
  std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

}  // namespace

void* open_system_library(const std::string& name, std::string& error) {
  HMODULE library = LoadLibraryW(widen(name).c_str());
  if (!library) {
    error = "cannot load " + name + " (Windows error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  return reinterpret_cast<void*>(library);
}

void* system_library_symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace vocarel
