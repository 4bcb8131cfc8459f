// Reading TikTok's answers about an account: its live page, the api-live endpoint and the
// room liveness check. Pure parsers: any unexpected input yields a result, never a throw.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vocarel {

enum class RoomState {
  live,       // room_id is set
  offline,    // the account exists but is not live now
  not_found,  // no such account, or one that cannot go live
  blocked,    // captcha or an IP/region block instead of the data
  invalid,    // an answer we cannot read
};

struct RoomLookup {
  RoomState state = RoomState::invalid;
  std::string room_id;
  std::string detail;  // TikTok's own words, when it gave any
};

// The HTML of https://www.tiktok.com/@{name}/live with its embedded SIGI_STATE JSON.
RoomLookup parse_live_page(std::string_view html);

// The JSON of /api-live/user/room/.
RoomLookup parse_api_live(std::string_view text);

// The JSON of /webcast/room/check_alive/: whether that room is live, absent when unknown.
std::optional<bool> parse_check_alive(std::string_view text, std::string_view room_id);

// A room id is a decimal number of up to 20 digits that fits 64 bits unsigned.
std::optional<unsigned long long> parse_room_id(std::string_view room_id);

}  // namespace vocarel
