// gzip decoding of webcast payloads, bounded so that a hostile or broken
// payload cannot make us allocate without limit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vocarel {

constexpr std::size_t GUNZIP_MAX_BYTES = std::size_t{32} * 1024 * 1024;

bool looks_gzipped(std::string_view data);

// Absent when the data is not a complete gzip stream or inflates past `max_bytes`.
std::optional<std::string> gunzip(std::string_view data, std::size_t max_bytes = GUNZIP_MAX_BYTES);

}  // namespace vocarel
