// Reads the captured YouTube payloads of tests/fixtures/youtube (see SOURCES.md there),
// inflating the gzip ones, for the tests, benchmarks and the standalone fake site.
#pragma once

#include <string>

namespace vocarel::testing {

// The folder of the captures in this source tree, fixed when the fake site is built.
std::string youtube_fixture_dir();

// The bytes of a file of that folder; a name ending in ".gz" comes back inflated.
// Throws std::runtime_error when it cannot be read.
std::string read_youtube_fixture(const std::string& name);

// The captured /@handle/live answer of a live channel (video qT5OTDvJK1Q).
inline constexpr const char* LIVE_WATCH_PAGE = "watch-page-live-en-GB-2026-02-17.html.gz";
inline constexpr const char* LIVE_VIDEO_ID = "qT5OTDvJK1Q";

}  // namespace vocarel::testing
