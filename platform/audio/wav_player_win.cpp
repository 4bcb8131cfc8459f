// <windows.h> must come first: <mmsystem.h> relies on its types.
// clang-format off
#include <windows.h>

#include <mmsystem.h>
// clang-format on

#include <stdexcept>

#include "platform/audio/wav_player.h"

namespace vocarel {

// SND_FILENAME alone makes the call synchronous: it returns when the sound has ended.
void play_wav_file(const std::filesystem::path& path) {
  if (!PlaySoundW(path.wstring().c_str(), nullptr, SND_FILENAME)) {
    // path.string() would throw for a name outside the ANSI code page (a user folder such as
    // C:\Users\João), hiding the real failure.
    const std::u8string name = path.u8string();
    throw std::runtime_error("PlaySound could not play " + std::string(name.begin(), name.end()));
  }
}

}  // namespace vocarel
