#include <windows.h>

#include <string>

#include "platform/curl_loader/curl_library.h"

namespace vocarel {

namespace {

constexpr const wchar_t* CURL_LIBRARY = L"libcurl.dll";

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
  return out;
}

std::wstring chosen_library() {
  const DWORD needed = GetEnvironmentVariableW(L"VOCAREL_LIBCURL", nullptr, 0);
  if (needed <= 1) return CURL_LIBRARY;
  std::wstring name(needed, L'\0');
  const DWORD written = GetEnvironmentVariableW(L"VOCAREL_LIBCURL", name.data(), needed);
  if (written == 0 || written >= needed) return CURL_LIBRARY;
  name.resize(written);
  return name;
}

}  // namespace

std::string curl_library_name() { return narrow(chosen_library()); }

}  // namespace vocarel
