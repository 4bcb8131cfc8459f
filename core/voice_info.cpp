/*
 * Builds the menu text for a voice, in Portuguese as stored or in a given language, and tells
 * online voices by their id prefix.
 */
#include "core/voice_info.h"

#include "core/i18n.h"

namespace vocarel {

std::string menu_label(const Voice& voice) {
  if (voice.gender.empty()) return voice.name;
  return voice.name + " (" + voice.gender + ")";
}

bool is_online_voice(const Voice& voice) { return voice.id.starts_with("edge:"); }

std::string menu_label_in(const Voice& voice, std::string_view language) {
  std::string label = voice.name;
  std::string gender = voice.gender;
  // Any other gender word is shown as stored.
  if (gender == "Feminina") gender = t_in(language, "voice_gender_female");
  if (gender == "Masculina") gender = t_in(language, "voice_gender_male");
  if (!gender.empty()) label += " (" + gender + ")";
  return label;
}

}  // namespace vocarel
