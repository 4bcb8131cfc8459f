#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/process/process_setup.h"

namespace vocarel {

namespace {
bool stream_missing(int fd) { return fcntl(fd, F_GETFD) == -1; }
}  // namespace

void redirect_missing_output_streams() {
  if (stream_missing(STDOUT_FILENO)) std::freopen("/dev/null", "w", stdout);
  if (stream_missing(STDERR_FILENO)) std::freopen("/dev/null", "w", stderr);
}

DpiAwarenessCall make_dpi_aware() { return DpiAwarenessCall::none; }

std::filesystem::path executable_dir() {
  std::error_code ec;
  const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

}  // namespace vocarel
