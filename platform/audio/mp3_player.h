// Synchronous MP3 playback through SDL2_mixer, for the online voices.
#pragma once

#include <filesystem>

namespace vocarel {

// Plays the file once at volume 0..1 (clamped) and returns when it has ended (noticed within
// 50 ms); the file is released before returning. Throws std::runtime_error on failure.
void play_mp3_file(const std::filesystem::path& path, double volume);

}  // namespace vocarel
