/*
 * Creates the process-wide mutex on first call and leaks it.
 */
#include "platform/audio/sdl_audio_lock.h"

namespace vocarel {

std::mutex& sdl_audio_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

}  // namespace vocarel
