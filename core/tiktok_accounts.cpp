/*
 * Tells the two TikTok card keys apart and decides when a start would duplicate the other card's
 * account.
 */
#include "core/tiktok_accounts.h"

namespace vocarel {

bool is_tiktok_key(std::string_view key) { return key == "tiktok" || key == "tiktok2"; }

// Any key but "tiktok", even an unknown one, yields "tiktok".
std::string other_tiktok_key(std::string_view key) { return key == "tiktok" ? "tiktok2" : "tiktok"; }

bool refuses_duplicate_account(std::string_view key, std::string_view name, const OtherAccount& other) {
  // Two empty names, or a switched-off other card, never clash.
  const bool duplicate = !name.empty() && name == other.entry_name && other.enabled;
  if (!duplicate) return false;
  return key == "tiktok2" || other.source_name == name;
}

}  // namespace vocarel
