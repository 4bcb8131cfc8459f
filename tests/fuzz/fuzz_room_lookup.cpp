// TikTok's answers about an account: the live page's HTML with its embedded state, the
// api-live JSON and the room liveness check, all read from the same bytes. A room is live
// only with an id the webcast socket can use; every other state carries no id.
#include <algorithm>

#include "platform/tiktok_live/room_lookup.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void check_lookup(const vocarel::RoomLookup& lookup) {
  if (lookup.state == vocarel::RoomState::live) {
    const auto id = vocarel::parse_room_id(lookup.room_id);
    FUZZ_CHECK(id.has_value() && *id != 0);
  } else {
    FUZZ_CHECK(lookup.room_id.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = vocarel::fuzz::as_text(data, size);
  check_lookup(vocarel::parse_live_page(text));
  check_lookup(vocarel::parse_api_live(text));
  (void)vocarel::parse_check_alive(text, "7318296421436115745");
  if (vocarel::parse_room_id(text)) {
    FUZZ_CHECK(!text.empty() && text.size() <= 20);
    FUZZ_CHECK(std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }));
  }
  return 0;
}
