// The process's one SDL2_mixer output, shared by speech (as music) and tones (on channels):
// opened when a sound starts, and closed again once nothing has played for a while, so that
// an idle program has no audio thread waking for every buffer.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/audio_output.h"

namespace vocarel {

// The output stays open while one of these lives; when the last one goes, it is closed after
// mixer_idle_close_after() of silence (a new holder in the meantime keeps it open). The
// constructor opens the output when it is closed, and throws std::runtime_error with SDL's
// reason when that fails (the next holder tries again).
class MixerHold {
 public:
  MixerHold();
  ~MixerHold();
  MixerHold(const MixerHold&) = delete;
  MixerHold& operator=(const MixerHold&) = delete;
};

// How long the output stays open once the last sound has ended: long enough that the phrases
// of a lively chat follow each other on an open device, short enough that a quiet stream goes
// back to no audio thread at all. Tests shorten it.
inline constexpr std::chrono::milliseconds MIXER_IDLE_CLOSE_AFTER{3000};
void set_mixer_idle_close_after(std::chrono::milliseconds delay);

// Whether the output is open now (the audio thread runs only then).
bool mixer_output_open();

// The system's playback devices by SDL's names; empty when the driver has only its default.
std::vector<std::string> playback_devices();
// Sounds go to this device from the next opening of the output on ("" is the default). While
// it is absent they go to the default, and the listener hears of it; when it is back, the
// output returns to it (and the listener hears of that too).
void set_output_device(const std::string& device);
void set_output_device_listener(AudioOutputListener listener);
// Whether a device other than the default has been chosen.
bool output_device_chosen();

// Counts the output's openings. Caller holds sdl_audio_mutex(), under which every mixer call
// made while the output may be moving to another device must be made; a sound that sees the
// count change while it plays was halted by the move and is started again on the new output.
std::uint64_t mixer_output_generation_locked();

// Plays a file once as the mixer's music (WAV, MP3, ...) at volume 0..1 (clamped) and returns when
// it has ended, noticing the end within poll_ms; across a move to another device it goes on
// where it was. The file is released before returning. When stop
// is given and becomes set, the music is halted within poll_ms and the call returns early.
void play_music_file(const std::filesystem::path& path, double volume, int poll_ms,
                     const std::atomic<bool>* stop = nullptr);

}  // namespace vocarel
