// Which voice a narrator speaks with before the user has chosen one, and the order the
// voice menus list the catalogue in: both follow the interface language, so a new user
// hears and finds a voice of their own language first.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/voice_info.h"

namespace vocarel {

// The voice's language as a lower-case tag ("pt-br", "en", "en-gb-x-rp"): for an online
// voice from its name, for a local voice its first reported language; empty when unknown.
std::string voice_language_tag(const Voice& voice);

// The voice for a narrator with no voice of its own: the first voice of the interface
// language's usual region (pt-BR, en-US, es-ES, fr-FR, de-DE, it-IT), then the first of
// any region of that language, online voices ahead of local ones at each step; the
// catalogue's first voice when none speaks the language. Nothing for an empty catalogue.
std::optional<std::size_t> default_voice_index(const std::vector<Voice>& voices, std::string_view language);

// Catalogue indexes in menu order: the interface language's voices first (in the order
// default_voice_index prefers them), then the other interface languages' voices in the
// language menu's order, then every other language in the order of its tag, and voices
// of no known language last. Within a language online voices come first; otherwise the
// catalogue's order is kept.
std::vector<std::size_t> voice_menu_order(const std::vector<Voice>& voices, std::string_view language);

}  // namespace vocarel
