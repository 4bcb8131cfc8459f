// SDL's audio subsystem (its reference count and device table) must not be changed from two
// threads at once; the speech player and the microphone both start it from their workers.
#pragma once

#include <mutex>

namespace vocarel {

// The one lock every SDL audio init, quit, open and close of this process is made under.
// Never destroyed, since a worker may still hold it while the process exits.
std::mutex& sdl_audio_mutex();

}  // namespace vocarel
