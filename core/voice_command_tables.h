// The spoken commands in each interface language and the language the recogniser listens
// in for it. The queue commands come after a wake phrase, so a streamer saying "pause" to
// the chat does not pause the reading.
#pragma once

#include <string_view>

#include "core/voice_listener.h"

namespace vocarel {

// The command ids of the speech queue's controls.
inline constexpr std::string_view SKIP_COMMAND = "skip_speech";
inline constexpr std::string_view CLEAR_COMMAND = "clear_queue";
inline constexpr std::string_view PAUSE_COMMAND = "pause_speech";
inline constexpr std::string_view RESUME_COMMAND = "resume_speech";

// The whole table for an interface language code, in priority order: the queue commands
// (each a wake phrase followed by the command's words) before the greeting, whose phrases
// they contain. Portuguese's greeting and reading phrases are VOICE_COMMANDS as they stand.
// A code that is not an interface language gets the Portuguese table.
const CommandTable& voice_commands_for(std::string_view language);

// The recogniser's language for an interface language code ("pt" gives "pt-BR"); Brazilian
// Portuguese for any other code.
std::string_view recognition_language_for(std::string_view language);

}  // namespace vocarel
