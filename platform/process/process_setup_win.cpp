#include <windows.h>

#include <cstdio>

#include "platform/process/process_setup.h"

namespace vocarel {

void redirect_missing_output_streams() {
  // A GUI-subsystem program has no console: stdout/stderr are not attached to anything.
  if (_fileno(stdout) < 0 || GetStdHandle(STD_OUTPUT_HANDLE) == nullptr) freopen("nul", "w", stdout);
  if (_fileno(stderr) < 0 || GetStdHandle(STD_ERROR_HANDLE) == nullptr) freopen("nul", "w", stderr);
}

DpiAwarenessCall make_dpi_aware() {
  // SetProcessDpiAwareness lives in shcore.dll (Windows 8.1+); older systems only have
  // SetProcessDPIAware. Neither result is examined. (The casts go through void (*)() because
  // GetProcAddress's FARPROC matches no real signature.)
  using SetAwarenessFn = HRESULT(WINAPI*)(int);
  if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
    if (auto set_awareness = reinterpret_cast<SetAwarenessFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(shcore, "SetProcessDpiAwareness")))) {
      set_awareness(2);  // per-monitor aware
      return DpiAwarenessCall::per_monitor;
    }
  }
  using SetAwareFn = BOOL(WINAPI*)();
  if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
    if (auto set_aware = reinterpret_cast<SetAwareFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(user32, "SetProcessDPIAware")))) {
      set_aware();
      return DpiAwarenessCall::system_wide;
    }
  }
  return DpiAwarenessCall::none;
}

std::filesystem::path executable_dir() {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
  std::error_code ec;
  const auto exe = std::filesystem::canonical(std::filesystem::path(std::wstring(buffer, length)), ec);
  return ec ? std::filesystem::path(std::wstring(buffer, length)).parent_path() : exe.parent_path();
}

}  // namespace vocarel
