/*
 * Picks the two TikTok keys out of the slot table at compile time, so finding the other card and
 * settling a duplicate account both follow the table's order.
 */
#include "core/tiktok_accounts.h"

#include <array>

#include "core/source_slots.h"

namespace vocarel {

namespace {

// The platform keys of the TikTok slots, in the slots' order.
constexpr auto TIKTOK_KEYS = [] {
  std::array<std::string_view, 2> keys{};
  std::size_t found = 0;
  for (const SourceSlot& slot : SOURCE_SLOTS)
    if (slot.kind == SourceKind::tiktok && found < keys.size()) keys[found++] = slot.key;
  return keys;
}();

}  // namespace

bool is_tiktok_key(std::string_view key) {
  const SourceSlot* slot = find_slot(key);
  return slot != nullptr && slot->kind == SourceKind::tiktok;
}

std::string other_tiktok_key(std::string_view key) {
  // Any key but the first slot's, even one that is not TikTok's, yields the first.
  return std::string(key == TIKTOK_KEYS[0] ? TIKTOK_KEYS[1] : TIKTOK_KEYS[0]);
}

bool refuses_duplicate_account(std::string_view key, std::string_view name, const OtherAccount& other) {
  const bool duplicate = !name.empty() && name == other.entry_name && other.enabled;
  if (!duplicate) return false;
  // With "ana" in the other, enabled entry but "bia" in its source, the first card may start
  // "ana"; the second may not.
  return key == TIKTOK_KEYS[1] || other.source_name == name;
}

}  // namespace vocarel
