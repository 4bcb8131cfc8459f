// How X11 names our keys and modifiers: the keysym of a Key, and which modifier bits of this
// display's keyboard mean Alt, Super and NumLock (they differ between keyboard set-ups).
#pragma once

#include <X11/Xlib.h>

#include "core/key_combination.h"

namespace vocarel {

struct X11ModifierBits {
  unsigned int alt = Mod1Mask;
  unsigned int super = Mod4Mask;
  unsigned int num_lock = Mod2Mask;
};

KeySym keysym_for(const Key& key);

// Reads the display's modifier map; a modifier the map lacks keeps the usual bit.
X11ModifierBits read_modifier_bits(Display* display);

unsigned int modifier_mask(const Modifiers& modifiers, const X11ModifierBits& bits);

// The modifiers of a key event that a combination is told apart by: the lock keys left out.
unsigned int significant_modifiers(unsigned int event_state, const X11ModifierBits& bits);

}  // namespace vocarel
