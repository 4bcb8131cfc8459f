// The rule that keeps the two TikTok cards from watching one account. Names are compared
// as the window normalises them (no leading "@", lower case).
#pragma once

#include <string>
#include <string_view>

namespace vocarel {

// Whether key names a TikTok slot (core/source_slots.h).
bool is_tiktok_key(std::string_view key);

// The other TikTok slot of key.
std::string other_tiktok_key(std::string_view key);

// The other card as it stands when a card starts: its entry, its switch, and the name its
// source was last started with.
struct OtherAccount {
  std::string entry_name;
  bool enabled = false;
  std::string source_name;
};

// True when the card key may not start name. The first TikTok card gives way only when the
// second's source already reads that very name; the second always gives way.
bool refuses_duplicate_account(std::string_view key, std::string_view name, const OtherAccount& other);

}  // namespace vocarel
