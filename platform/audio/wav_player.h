// Synchronous playback of a WAV file on the default audio device.
#pragma once

#include <filesystem>

namespace vocarel {

// Returns when the sound has ended; throws std::runtime_error when it cannot be played.
void play_wav_file(const std::filesystem::path& path);

}  // namespace vocarel
