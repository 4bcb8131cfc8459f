// The Kick channel and chat room a card's text names. Streamers type the channel's name, paste
// its address, or type the chat room's number when Kick's site will not give it out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vocarel {

// The channel's slug of `text` after trimming blanks: "name", "@name", "kick.com/name" or
// "https://kick.com/name" (also www. and m., with a trailing path or query), in lower case.
// Absent when what remains is not 1 to 64 of the letters, digits, "_" and "-" a slug is made
// of, or the address is not Kick's.
std::optional<std::string> kick_slug_from_input(std::string_view text);

// A chat room id as typed: 1 to 18 digits, blanks around them allowed, more than zero.
std::optional<long long> kick_chatroom_id_from_input(std::string_view text);

}  // namespace vocarel
