// Process preparation the entry point needs from the operating system.
#pragma once

#include <filesystem>

namespace vocarel {

// A windowed build starts without standard output and error; point both at the null
// device so later writes succeed silently.
void redirect_missing_output_streams();

// Which display-scaling call make_dpi_aware could make (not whether the system accepted it).
enum class DpiAwarenessCall { per_monitor, system_wide, none };

// Per-monitor DPI awareness on Windows (with the older call as fallback); nothing elsewhere.
DpiAwarenessCall make_dpi_aware();

// The running executable's folder, absolute, with links resolved.
std::filesystem::path executable_dir();

}  // namespace vocarel
