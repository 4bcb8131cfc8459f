// The process's one SDL2_mixer output: opened on first use with the library's default format and
// kept open for the rest of the run, shared by speech (as music) and tones (on channels).
#pragma once

#include <atomic>
#include <filesystem>

namespace vocarel {

// Opens the output when it is not open yet; throws std::runtime_error with SDL's reason, and the
// next call tries again.
void ensure_mixer_open();

// Plays a file once as the mixer's music (WAV, MP3, ...) at volume 0..1 (clamped) and returns when
// it has ended, noticing the end within poll_ms. The file is released before returning. When stop
// is given and becomes set, the music is halted within poll_ms and the call returns early.
void play_music_file(const std::filesystem::path& path, double volume, int poll_ms,
                     const std::atomic<bool>* stop = nullptr);

}  // namespace vocarel
