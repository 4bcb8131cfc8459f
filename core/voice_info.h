// A selectable voice (local or online) and its menu label.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vocarel {

struct Voice {
  std::string id;
  std::string name;
  std::string gender;                                 // "Feminina", "Masculina" or ""
  std::optional<std::vector<std::string>> languages;  // local voices only
};

// name, followed by " (" gender ")" when the gender is not empty.
std::string menu_label(const Voice& voice);

// The label the voice menus show in an interface language: the name and the gender word in
// that language (the catalogue's Portuguese word read as female or male).
std::string menu_label_in(const Voice& voice, std::string_view language);

// Whether the voice is one of the online voices, which need the internet.
bool is_online_voice(const Voice& voice);

}  // namespace vocarel
