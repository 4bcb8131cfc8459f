// A selectable voice (local or online) and its menu label.
#pragma once

#include <optional>
#include <string>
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

}  // namespace vocarel
