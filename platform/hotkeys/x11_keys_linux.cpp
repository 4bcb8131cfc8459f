/*
 * Translates keys and modifiers into X11 keysyms and mask bits. The bits read from the display
 * feed both modifier_mask() and significant_modifiers(); they must be the same bits, so that the
 * mask of a combination equals the one taken from its key event.
 */
#include "platform/hotkeys/x11_keys_linux.h"

#include <X11/keysym.h>

#include <array>

namespace vocarel {

namespace {

// Indexed by key.index of a named key, so the order here must follow the numbering of the named
// keys.
constexpr std::array<KeySym, NAMED_KEY_COUNT> NAMED_KEYSYMS{
    XK_space, XK_Tab,  XK_Return, XK_Escape, XK_BackSpace, XK_Insert, XK_Delete, XK_Home,  XK_End,
    XK_Prior, XK_Next, XK_Left,   XK_Up,     XK_Right,     XK_Down,   XK_Pause,  XK_Print, XK_Scroll_Lock,
};

// The bit of the modifier map's row that holds one of keysyms, or 0.
unsigned int bit_holding(Display* display, const XModifierKeymap* map,
                         std::initializer_list<KeySym> keysyms) {
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < map->max_keypermod; ++column) {
      KeyCode code = map->modifiermap[row * map->max_keypermod + column];
      // Zero marks an unused slot. XKeysymToKeycode also gives 0 for a keysym no key carries, so
      // without this skip the two would match.
      if (code == 0) continue;
      for (KeySym keysym : keysyms) {
        // Row 3 gives 1u << 3 = 8, which is Mod1Mask.
        if (XKeysymToKeycode(display, keysym) == code) return 1u << row;
      }
    }
  }
  return 0;
}

}  // namespace

KeySym keysym_for(const Key& key) {
  switch (key.kind) {
    case Key::Kind::letter:
      return XK_a + key.index;
    case Key::Kind::digit:
      return XK_0 + key.index;
    case Key::Kind::function:
      // Function keys count from 1, letters and digits from 0: index 5 gives XK_F1 + 4, which is
      // F5.
      return XK_F1 + (key.index - 1);
    case Key::Kind::named:
      return NAMED_KEYSYMS[key.index];
  }
  return NoSymbol;
}

X11ModifierBits read_modifier_bits(Display* display) {
  X11ModifierBits bits;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (map == nullptr) return bits;
  if (unsigned int alt = bit_holding(display, map, {XK_Alt_L, XK_Alt_R})) bits.alt = alt;
  if (unsigned int super = bit_holding(display, map, {XK_Super_L, XK_Super_R})) bits.super = super;
  if (unsigned int num_lock = bit_holding(display, map, {XK_Num_Lock})) bits.num_lock = num_lock;
  XFreeModifiermap(map);
  return bits;
}

unsigned int modifier_mask(const Modifiers& modifiers, const X11ModifierBits& bits) {
  unsigned int mask = 0;
  if (modifiers.ctrl) mask |= ControlMask;
  if (modifiers.alt) mask |= bits.alt;
  if (modifiers.shift) mask |= ShiftMask;
  if (modifiers.super) mask |= bits.super;
  return mask;
}

unsigned int significant_modifiers(unsigned int event_state, const X11ModifierBits& bits) {
  constexpr unsigned int KEYBOARD_MODIFIERS =
      ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
  // The event state also carries mouse button bits, which the first mask drops. With NumLock on
  // Mod2, Ctrl pressed while NumLock is lit comes out as ControlMask alone.
  return event_state & KEYBOARD_MODIFIERS & ~(LockMask | bits.num_lock);
}

}  // namespace vocarel
