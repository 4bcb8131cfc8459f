// Synchronous playback of a WAV file on the default audio device.
#pragma once

#include <atomic>
#include <filesystem>

namespace vocarel {

// Returns when the sound has ended; throws std::runtime_error when it cannot be played.
void play_wav_file(const std::filesystem::path& path);

// The same, returning early (with the sound cut off) soon after stop becomes set.
void play_wav_file_until(const std::filesystem::path& path, const std::atomic<bool>& stop);

}  // namespace vocarel
