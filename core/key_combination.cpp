/*
 * Converts between a typed key combination and its structured form. Parsing splits the text at
 * plus signs, requires each part but the last to be a new modifier, and reads the last one as the
 * key; one bad part rejects the whole text. Formatting writes modifiers in a fixed order with
 * canonical key names, so different spellings of a combination end up the same: "meta + pgup"
 * becomes "Super+PageUp". The named-key table serves both directions and must stay in enum order.
 */
#include "core/key_combination.h"

#include <array>
#include <vector>

namespace vocarel {

namespace {

// Parsing accepts the canonical spelling and the aliases, while formatting writes only the
// canonical one. Unused alias slots are empty views.
struct NamedKeySpelling {
  NamedKey key;
  std::string_view canonical;
  std::array<std::string_view, 3> aliases;  // other spellings people (and Qt's key editor) write
};

constexpr std::array<NamedKeySpelling, NAMED_KEY_COUNT> NAMED_KEYS{{
    {NamedKey::space, "Space", {}},
    {NamedKey::tab, "Tab", {}},
    {NamedKey::enter, "Enter", {"Return"}},
    {NamedKey::escape, "Esc", {"Escape"}},
    {NamedKey::backspace, "Backspace", {}},
    {NamedKey::insert, "Insert", {"Ins"}},
    {NamedKey::delete_key, "Delete", {"Del"}},
    {NamedKey::home, "Home", {}},
    {NamedKey::end, "End", {}},
    {NamedKey::page_up, "PageUp", {"PgUp", "Page Up"}},
    {NamedKey::page_down, "PageDown", {"PgDown", "PgDn", "Page Down"}},
    {NamedKey::left, "Left", {}},
    {NamedKey::up, "Up", {}},
    {NamedKey::right, "Right", {}},
    {NamedKey::down, "Down", {}},
    {NamedKey::pause, "Pause", {"Break"}},
    {NamedKey::print_screen, "Print", {"PrintScreen", "PrtSc"}},
    {NamedKey::scroll_lock, "ScrollLock", {"Scroll Lock"}},
}};

// key_name reads the table by the key's index.
constexpr bool table_follows_enum() {
  for (std::size_t i = 0; i < NAMED_KEYS.size(); ++i) {
    if (static_cast<std::size_t>(NAMED_KEYS[i].key) != i) return false;
  }
  return true;
}
// A row moved out of order stops the build. So does a forgotten row: it would be zero-filled and
// carry the first key, space, at a later index.
static_assert(table_follows_enum());

constexpr int MAX_FUNCTION_KEY = 24;

// ASCII only, whatever the process's locale: key names are English words.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_ascii_letter(char c) { return ascii_lower(c) >= 'a' && ascii_lower(c) <= 'z'; }

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  auto is_space = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Returns at least one part, even for empty text, so the caller may use back(). "Ctrl++" gives
// "Ctrl" and two empty parts, so the plus sign cannot be named as a key.
std::vector<std::string_view> split_on_plus(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t plus = text.find('+');
    parts.push_back(trimmed(text.substr(0, plus)));
    if (plus == std::string_view::npos) return parts;
    text.remove_prefix(plus + 1);
  }
}

// Marks the modifier that part names; false when part names none (or one already set).
bool take_modifier(std::string_view part, Modifiers& modifiers) {
  bool* flag = nullptr;
  if (same_letters(part, "Ctrl") || same_letters(part, "Control")) {
    flag = &modifiers.ctrl;
  } else if (same_letters(part, "Alt")) {
    flag = &modifiers.alt;
  } else if (same_letters(part, "Shift")) {
    flag = &modifiers.shift;
  } else if (same_letters(part, "Super") || same_letters(part, "Meta") || same_letters(part, "Win")) {
    flag = &modifiers.super;
  }
  // Both spellings of a modifier share one flag, so "Ctrl+Control+S" is refused as a repeat.
  if (flag == nullptr || *flag) return false;
  *flag = true;
  return true;
}

std::optional<Key> function_key(std::string_view part) {
  // The length and leading-zero tests refuse "F0" and "F01" and limit the number to two digits, so
  // it cannot overflow. "F12" is read as 1, then 1 * 10 + 2 = 12; "F25" fails the range check
  // below.
  if (part.size() < 2 || part.size() > 3 || ascii_lower(part[0]) != 'f' || part[1] == '0')
    return std::nullopt;
  int number = 0;
  for (char c : part.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > MAX_FUNCTION_KEY) return std::nullopt;
  return Key::function(number);
}

std::optional<Key> parse_key(std::string_view part) {
  if (part.size() == 1) {
    char c = part[0];
    if (is_ascii_letter(c)) return Key::letter(c);
    if (c >= '0' && c <= '9') return Key::digit(c - '0');
    return std::nullopt;
  }
  if (auto key = function_key(part)) return key;
  for (const NamedKeySpelling& spelling : NAMED_KEYS) {
    if (same_letters(part, spelling.canonical)) return Key::named(spelling.key);
    for (std::string_view alias : spelling.aliases) {
      // Without the empty test, the missing key in "Ctrl+" would match the first unused alias slot
      // and turn into Space.
      if (!alias.empty() && same_letters(part, alias)) return Key::named(spelling.key);
    }
  }
  return std::nullopt;
}

std::string key_name(const Key& key) {
  switch (key.kind) {
    case Key::Kind::letter:
      return std::string(1, static_cast<char>('A' + key.index));
    case Key::Kind::digit:
      return std::string(1, static_cast<char>('0' + key.index));
    case Key::Kind::function:
      return "F" + std::to_string(key.index);
    case Key::Kind::named:
      return std::string(NAMED_KEYS[key.index].canonical);
  }
  return {};
}

}  // namespace

// Expects an ASCII letter, which parse_key checks first. Both 's' and 'S' give 18, and key_name
// turns that back into 'A' + 18, 'S'.
Key Key::letter(char upper_or_lower) {
  return {Kind::letter, static_cast<std::uint8_t>(ascii_lower(upper_or_lower) - 'a')};
}

Key Key::digit(int value) { return {Kind::digit, static_cast<std::uint8_t>(value)}; }

Key Key::function(int number) { return {Kind::function, static_cast<std::uint8_t>(number)}; }

Key Key::named(NamedKey name) { return {Kind::named, static_cast<std::uint8_t>(name)}; }

std::optional<KeyCombination> parse_key_combination(std::string_view text) {
  std::vector<std::string_view> parts = split_on_plus(text);
  KeyCombination combination;
  // Stops before the last part, so a lone "S" needs no modifier, while "S+Ctrl" fails because "S"
  // is not one.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (!take_modifier(parts[i], combination.modifiers)) return std::nullopt;
  }
  std::optional<Key> key = parse_key(parts.back());
  if (!key) return std::nullopt;
  combination.key = *key;
  return combination;
}

std::string format_key_combination(const KeyCombination& combination) {
  std::string text;
  const Modifiers& m = combination.modifiers;
  if (m.ctrl) text += "Ctrl+";
  if (m.alt) text += "Alt+";
  if (m.shift) text += "Shift+";
  if (m.super) text += "Super+";
  return text + key_name(combination.key);
}

}  // namespace vocarel
