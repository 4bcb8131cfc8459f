// A key combination as the user writes it ("Ctrl+Alt+S", "Shift+F9"): its modifiers and one key,
// with the parser and the one canonical spelling that the settings file keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vocarel {

// The few keys with a name rather than a character.
enum class NamedKey : std::uint8_t {
  space,
  tab,
  enter,
  escape,
  backspace,
  insert,
  delete_key,
  home,
  end,
  page_up,
  page_down,
  left,
  up,
  right,
  down,
  pause,
  print_screen,
  scroll_lock,
};
inline constexpr std::size_t NAMED_KEY_COUNT = 18;

struct Key {
  enum class Kind : std::uint8_t { letter, digit, function, named };
  Kind kind = Kind::letter;
  // letter: 0..25 for A..Z; digit: 0..9; function: 1..24 for F1..F24; named: a NamedKey.
  std::uint8_t index = 0;

  static Key letter(char upper_or_lower);
  static Key digit(int value);
  static Key function(int number);
  static Key named(NamedKey name);
  NamedKey named_key() const { return static_cast<NamedKey>(index); }
  bool operator==(const Key&) const = default;
};

struct Modifiers {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool super = false;  // the Windows / logo key, which Qt and some desktops call Meta
  bool operator==(const Modifiers&) const = default;
};

struct KeyCombination {
  Modifiers modifiers;
  Key key;
  bool operator==(const KeyCombination&) const = default;
};

// Reads "Ctrl+Alt+S", "ctrl + shift + f9", "Meta+PgUp": modifiers (Ctrl, Alt, Shift, Super; also
// Control, Meta, Win) each at most once, then exactly one key (a letter, a digit, F1 to F24 or a
// named key such as Space, Esc, PageUp), case-insensitive, spaces around the parts ignored.
// Anything else (no key, two keys, a key before a modifier, an empty part) has no combination.
std::optional<KeyCombination> parse_key_combination(std::string_view text);

// The canonical spelling: modifiers in the order Ctrl, Alt, Shift, Super, then the key
// ("Ctrl+Alt+S", "Shift+F9", "Super+PageUp"); parse_key_combination reads it back unchanged.
std::string format_key_combination(const KeyCombination& combination);

}  // namespace vocarel
