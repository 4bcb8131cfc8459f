// Reads the shared captured payloads ($VOCAREL_SHARED_FIXTURES/youtube/...), inflating
// the gzip ones, for the tests, benchmarks and the standalone fake site.
#pragma once

#include <string>

namespace vocarel::testing {

// The folder of the shared YouTube captures: $VOCAREL_SHARED_FIXTURES/youtube, else the
// copy next to the source tree.
std::string youtube_fixture_dir();

// The bytes of a file of that folder; a name ending in ".gz" comes back inflated.
// Throws std::runtime_error when it cannot be read.
std::string read_youtube_fixture(const std::string& name);

// The captured /@handle/live answer of a live channel (video qT5OTDvJK1Q).
inline constexpr const char* LIVE_WATCH_PAGE = "watch-page-live-en-GB-2026-02-17.html.gz";
inline constexpr const char* LIVE_VIDEO_ID = "qT5OTDvJK1Q";

}  // namespace vocarel::testing
