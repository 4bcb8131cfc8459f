#include <windows.h>
#include <mmsystem.h>

#include <stdexcept>

#include "platform/audio/wav_player.h"

namespace vocarel {

// SND_FILENAME alone makes the call synchronous: it returns when the sound has ended.
void play_wav_file(const std::filesystem::path& path) {
  if (!PlaySoundW(path.wstring().c_str(), nullptr, SND_FILENAME))
    throw std::runtime_error("PlaySound could not play " + path.string());
}

}  // namespace vocarel
