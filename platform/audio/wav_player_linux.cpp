#include <stdexcept>

#include "base/wav/wav_file.h"
#include "platform/audio/sdl_mixer.h"
#include "platform/audio/wav_player.h"

namespace vocarel {

namespace {

constexpr int WAV_END_POLL_MS = 10;

// Played as streamed music rather than a preloaded chunk: a chunk is converted to the output
// format whole before the first sample sounds, which for a long phrase costs more than rendering it.
// The gain is already in the samples, so the music volume stays at full.
void play_wav(const std::filesystem::path& path, const std::atomic<bool>* stop) {
  try {
    play_music_file(path, 1.0, WAV_END_POLL_MS, stop);
  } catch (const std::runtime_error&) {
    // SDL refuses a WAV without frames; a sound of no length has simply been played.
    bool empty = false;
    try {
      empty = read_wav_file(path).frame_count() == 0;
    } catch (const std::runtime_error&) {
    }
    if (!empty) throw;
  }
}

}  // namespace

void play_wav_file(const std::filesystem::path& path) { play_wav(path, nullptr); }

void play_wav_file_until(const std::filesystem::path& path, const std::atomic<bool>& stop) {
  play_wav(path, &stop);
}

}  // namespace vocarel
