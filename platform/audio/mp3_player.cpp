/*
 * Plays through the shared mixer music player, without an early stop.
 */
#include "platform/audio/mp3_player.h"

#include "platform/audio/sdl_mixer.h"

namespace vocarel {

void play_mp3_file(const std::filesystem::path& path, double volume) { play_music_file(path, volume, 50); }

}  // namespace vocarel
