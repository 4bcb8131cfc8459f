/*
 * Builds a voice's menu text, omitting the parentheses without a gender.
 */
#include "core/voice_info.h"

namespace vocarel {

std::string menu_label(const Voice& voice) {
  if (voice.gender.empty()) return voice.name;
  return voice.name + " (" + voice.gender + ")";
}

}  // namespace vocarel
