/*
 * Checks the text form of hotkeys in both directions: a table of spellings is parsed, compared
 * with the expected value, written out and parsed again. A second table holds texts the parser
 * must refuse, and a loop over the named keys shows that each can be written and read back. The
 * last test covers the message for a combination that could not be bound, which depends on the
 * language set at that moment.
 */
#include "core/key_combination.h"

#include <gtest/gtest.h>

#include "core/global_hotkeys.h"
#include "core/i18n.h"

namespace vocarel {
namespace {

KeyCombination combo(Modifiers modifiers, Key key) { return {modifiers, key}; }

constexpr Modifiers NONE{};
// C++ wants designated initializers in the order the members are declared, so a new constant must
// keep ctrl, alt, shift, super.
constexpr Modifiers CTRL_ALT{.ctrl = true, .alt = true};
constexpr Modifiers CTRL_SHIFT{.ctrl = true, .shift = true};
constexpr Modifiers ALL{.ctrl = true, .alt = true, .shift = true, .super = true};

// One row: the text as typed, the value it must parse to, and the one spelling that value is
// written in. "Super+Shift+Alt+Ctrl+F24" comes back as "Ctrl+Alt+Shift+Super+F24".
struct Reading {
  const char* text;
  KeyCombination expected;
  const char* canonical;
};

TEST(KeyCombination, ReadsEveryKindOfKeyAndWritesTheCanonicalSpelling) {
  const Reading cases[] = {
      {"Ctrl+Alt+S", combo(CTRL_ALT, Key::letter('S')), "Ctrl+Alt+S"},
      {"ctrl+alt+s", combo(CTRL_ALT, Key::letter('S')), "Ctrl+Alt+S"},
      {"  Alt + Ctrl +  s ", combo(CTRL_ALT, Key::letter('S')), "Ctrl+Alt+S"},
      {"Control+Shift+F9", combo(CTRL_SHIFT, Key::function(9)), "Ctrl+Shift+F9"},
      {"Super+Shift+Alt+Ctrl+F24", combo(ALL, Key::function(24)), "Ctrl+Alt+Shift+Super+F24"},
      {"Meta+f1", combo({.super = true}, Key::function(1)), "Super+F1"},
      {"WIN+0", combo({.super = true}, Key::digit(0)), "Super+0"},
      {"Ctrl+Alt+9", combo(CTRL_ALT, Key::digit(9)), "Ctrl+Alt+9"},
      {"F12", combo(NONE, Key::function(12)), "F12"},
      {"Pause", combo(NONE, Key::named(NamedKey::pause)), "Pause"},
      {"ctrl+PgUp", combo({.ctrl = true}, Key::named(NamedKey::page_up)), "Ctrl+PageUp"},
      {"Ctrl+Page Down", combo({.ctrl = true}, Key::named(NamedKey::page_down)), "Ctrl+PageDown"},
      {"Alt+Return", combo({.alt = true}, Key::named(NamedKey::enter)), "Alt+Enter"},
      {"Alt+escape", combo({.alt = true}, Key::named(NamedKey::escape)), "Alt+Esc"},
      {"Shift+Del", combo({.shift = true}, Key::named(NamedKey::delete_key)), "Shift+Delete"},
      {"Ctrl+Ins", combo({.ctrl = true}, Key::named(NamedKey::insert)), "Ctrl+Insert"},
      {"Ctrl+space", combo({.ctrl = true}, Key::named(NamedKey::space)), "Ctrl+Space"},
      {"Ctrl+PrintScreen", combo({.ctrl = true}, Key::named(NamedKey::print_screen)), "Ctrl+Print"},
      {"Alt+scrolllock", combo({.alt = true}, Key::named(NamedKey::scroll_lock)), "Alt+ScrollLock"},
  };
  for (const Reading& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_key_combination(c.text);
    // ASSERT leaves the test here, so the dereferences below never touch an empty optional; the
    // rows after a failing one are not run.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.expected);
    EXPECT_EQ(format_key_combination(*parsed), c.canonical);
    // The canonical text must parse to the same value, or a combination written out once would
    // read back as another.
    EXPECT_EQ(parse_key_combination(c.canonical), parsed);
  }
}

// Aliases count as the same modifier, so "Meta+Super+S" is refused just like "Ctrl+Ctrl+S".
// Function keys run from F1 to F24 without a leading zero.
TEST(KeyCombination, RefusesTextsThatAreNotOneKeyAfterItsModifiers) {
  const char* cases[] = {
      "",
      "   ",
      "Ctrl",
      "Ctrl+Alt",
      "Ctrl+",
      "+S",
      "Ctrl++",
      "Ctrl++S",
      "S+Ctrl",
      "Ctrl+S+T",
      "Ctrl+Ctrl+S",
      "Meta+Super+S",
      "Ctrl+F0",
      "Ctrl+F25",
      "Ctrl+F01",
      "Ctrl+F100",
      "Ctrl+Fx",
      "Ctrl+é",
      "Ctrl+Hyper+S",
      "Ctrl+Alt+SS",
      "Ctrl+!",
      "Ctrl+Alt+S\n+T",
  };
  for (const char* text : cases) {
    // The quotes keep the empty and the blank text visible in a failure message.
    EXPECT_EQ(parse_key_combination(text), std::nullopt) << '"' << text << '"';
  }
}

TEST(KeyCombination, EveryNamedKeyHasASpellingThatReadsBack) {
  for (std::size_t i = 0; i < NAMED_KEY_COUNT; ++i) {
    // The cast needs the enumerators to run from 0 without gaps up to NAMED_KEY_COUNT.
    KeyCombination named = combo({.alt = true}, Key::named(static_cast<NamedKey>(i)));
    std::string text = format_key_combination(named);
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_key_combination(text), named);
  }
}

TEST(KeyCombination, AProblemNamesTheCombinationInTheCurrentLanguage) {
  KeyCombination keys = combo(CTRL_ALT, Key::letter('S'));
  EXPECT_EQ(hotkey_binding_problem(HotkeyBinding::bound, keys), "");
  for (const Language& language : LANGUAGES) {
    set_language(language.code);
    for (HotkeyBinding outcome :
         {HotkeyBinding::taken, HotkeyBinding::unknown_key, HotkeyBinding::unavailable}) {
      std::string text = hotkey_binding_problem(outcome, keys);
      // Only the combination is looked for, so translators may word the rest freely.
      EXPECT_NE(text.find("Ctrl+Alt+S"), std::string::npos) << language.code << ": " << text;
    }
  }
  // The loop leaves the last language of the list set, so the exact sentence needs its own choice.
  set_language("pt");
  EXPECT_EQ(hotkey_binding_problem(HotkeyBinding::taken, keys),
            "O atalho Ctrl+Alt+S já está em uso por outro programa.");
}

}  // namespace
}  // namespace vocarel
