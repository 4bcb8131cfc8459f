// The Twitch channel a card's text names. Streamers type the name, the name with "#" as IRC
// writes it, or paste the channel's address; all of them end here as one lower-case login.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vocarel {

// The login of `text` after trimming blanks: "name", "#name", "@name", "twitch.tv/name" or
// "https://www.twitch.tv/name" (also m. and without www., with a trailing path or query).
// Absent when what remains is not 4 to 25 of the letters, digits and "_" Twitch allows, or
// the address is not Twitch's.
std::optional<std::string> twitch_channel_from_input(std::string_view text);

}  // namespace vocarel
