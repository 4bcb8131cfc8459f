// <windows.h> must come first: <mmsystem.h> relies on its types.
// clang-format off
#include <windows.h>

#include <mmsystem.h>
// clang-format on

#include <chrono>
#include <stdexcept>
#include <thread>

#include "base/wav/wav_file.h"
#include "platform/audio/wav_player.h"

namespace vocarel {

// SND_FILENAME alone makes the call synchronous: it returns when the sound has ended.
void play_wav_file(const std::filesystem::path& path) {
  if (!PlaySoundW(path.wstring().c_str(), nullptr, SND_FILENAME)) {
    // path.string() would throw for a name outside the ANSI code page (a user folder such as
    // C:\Users\João), hiding the real failure.
    const std::u8string name = path.u8string();
    throw std::runtime_error("PlaySound could not play " + std::string(name.begin(), name.end()));
  }
}

// PlaySound cannot be asked whether an asynchronous sound still plays, so the wait is the
// sound's own length, read from the file, with the stop flag looked at every 10 ms.
void play_wav_file_until(const std::filesystem::path& path, const std::atomic<bool>& stop) {
  const WavAudio audio = read_wav_file(path);
  if (audio.frame_rate <= 0 || audio.frame_count() == 0) return;
  if (!PlaySoundW(path.wstring().c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT)) {
    const std::u8string name = path.u8string();
    throw std::runtime_error("PlaySound could not play " + std::string(name.begin(), name.end()));
  }
  const auto length =
      std::chrono::microseconds(static_cast<long long>(audio.frame_count()) * 1'000'000LL / audio.frame_rate);
  const auto until = std::chrono::steady_clock::now() + length;
  while (std::chrono::steady_clock::now() < until) {
    if (stop.load()) {
      PlaySoundW(nullptr, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace vocarel
