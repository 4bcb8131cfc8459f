#include "platform/audio/speaker_output.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/audio/mixer_api.h"
#include "platform/audio/mp3_stream_decoder.h"
#include "platform/audio/sdl_api.h"
#include "platform/audio/sdl_audio_lock.h"
#include "platform/audio/sdl_mixer.h"

namespace vocarel {
namespace {

using namespace std::chrono_literals;

// How often a phrase waiting for its end looks at the stop flag: a skip is heard at once
// anyway (the mixing stops taking its samples), this only frees the worker.
constexpr auto STOP_POLL = 5ms;

// One phrase's samples in the output's format, waiting for SDL's audio thread to take them.
struct Voice {
  explicit Voice(const std::atomic<bool>& stop_flag) : stop(stop_flag) {}
  const std::atomic<bool>& stop;
  std::vector<std::int16_t> samples;  // guarded by mix_mutex(), like everything below
  std::size_t taken = 0;              // of samples, by the audio thread
  bool ended = false;                 // every sample of the phrase is in samples
};

// Guards the voices and their samples: taken by SDL's audio thread for every buffer it mixes
// and by the workers that add samples, each time for a copy.
std::mutex& mix_mutex() {
  static auto* mutex = new std::mutex;  // never destroyed: the audio thread may run at exit
  return *mutex;
}

std::vector<Voice*>& voices() {
  static auto* list = new std::vector<Voice*>;
  return *list;
}

// Woken by the audio thread when a voice that ended has been taken whole.
std::condition_variable& voice_drained() {
  static auto* wake = new std::condition_variable;
  return *wake;
}

// SDL's audio thread: adds every voice's next samples to the buffer (silence, or what the
// mixer's channels have put there), saturating.
void mix_voices(void*, Uint8* stream, int length) {
  auto* out = reinterpret_cast<std::int16_t*>(stream);
  const auto count = static_cast<std::size_t>(length) / sizeof(std::int16_t);
  bool drained = false;
  std::lock_guard lock(mix_mutex());
  for (Voice* voice : voices()) {
    if (voice->stop.load()) continue;  // skipped: silent from this buffer on
    const std::size_t available = voice->samples.size() - voice->taken;
    const std::size_t take = std::min(count, available);
    const std::int16_t* from = voice->samples.data() + voice->taken;
    for (std::size_t i = 0; i < take; ++i)
      out[i] = static_cast<std::int16_t>(std::clamp(out[i] + from[i], -32768, 32767));
    voice->taken += take;
    if (voice->ended && voice->taken == voice->samples.size() && take > 0) drained = true;
  }
  if (drained) voice_drained().notify_all();
}

// What the hook is installed with, so that a hook the mixer lost when it was opened again
// (on another device) is seen and put back.
char hook_mark = 0;

// Caller holds sdl_audio_mutex(), as for every call into the open mixer, and never
// mix_mutex(): installing waits for the audio thread's current buffer.
void install_hook_locked() {
  const MixerApi& mix = mixer_api();
  if (mix.GetMusicHookData() != &hook_mark) mix.HookMusic(mix_voices, &hook_mark);
}

void add_voice(Voice* voice) {
  std::lock_guard audio(sdl_audio_mutex());
  {
    std::lock_guard lock(mix_mutex());
    voices().push_back(voice);
  }
  install_hook_locked();
}

void remove_voice(Voice* voice) {
  std::lock_guard audio(sdl_audio_mutex());
  bool last = false;
  {
    std::lock_guard lock(mix_mutex());
    auto& list = voices();
    list.erase(std::remove(list.begin(), list.end(), voice), list.end());
    last = list.empty();
  }
  // The mixer's own music (play_music_file) is heard again once no phrase streams.
  if (last) mixer_api().HookMusic(nullptr, nullptr);
}

// The open output's rate and channels; caller holds sdl_audio_mutex().
std::pair<int, int> output_format_locked() {
  int rate = 0, channels = 0;
  Uint16 sample_format = 0;
  if (mixer_api().QuerySpec(&rate, &sample_format, &channels) == 0)
    throw std::runtime_error(std::string("the audio output is not open: ") + sdl_api().GetError());
  if (sample_format != AUDIO_S16SYS)
    throw std::runtime_error("the audio output does not take 16-bit samples");
  return {rate, channels};
}

struct AudioStreamDeleter {
  void operator()(SDL_AudioStream* stream) const { sdl_api().FreeAudioStream(stream); }
};

struct ChunkDeleter {
  void operator()(Mix_Chunk* chunk) const { mixer_api().FreeChunk(chunk); }
};

class SpeakerOutput : public PhraseOutput {
 public:
  SpeakerOutput(const PhraseFormat& format, const std::atomic<bool>& stop, bool decode_mp3)
      : _format(format), _voice(stop) {
    {
      std::lock_guard audio(sdl_audio_mutex());
      std::tie(_out_rate, _out_channels) = output_format_locked();
    }
    if (format.encoding == PhraseEncoding::mp3 && decode_mp3) _decoder.emplace();
    add_voice(&_voice);
  }

  ~SpeakerOutput() override { remove_voice(&_voice); }
  SpeakerOutput(const SpeakerOutput&) = delete;
  SpeakerOutput& operator=(const SpeakerOutput&) = delete;

  void pcm(std::span<const std::int16_t> samples) override {
    if (_format.encoding != PhraseEncoding::pcm16) throw std::logic_error("samples given to an MP3 phrase");
    _convert(_format.sample_rate, _format.channels, samples);
  }

  void mp3(std::span<const std::uint8_t> bytes) override {
    if (_format.encoding != PhraseEncoding::mp3) throw std::logic_error("MP3 given to a sample phrase");
    if (!_decoder) {
      _whole_mp3.insert(_whole_mp3.end(), bytes.begin(), bytes.end());
      return;
    }
    _decoder->feed(bytes, [this](int rate, int channels, std::span<const std::int16_t> samples) {
      _scaled.assign(samples.begin(), samples.end());
      _scale(_scaled);
      _convert(rate, channels, _scaled);
    });
  }

  void finish() override {
    if (_format.encoding == PhraseEncoding::mp3 && !_decoder) _decode_whole_mp3();
    _flush();
    std::unique_lock lock(mix_mutex());
    _voice.ended = true;
    while (!_voice.stop.load() && _voice.taken < _voice.samples.size())
      voice_drained().wait_for(lock, STOP_POLL);
  }

 private:
  // Converts to the output's rate and channels and hands the result to the audio thread.
  void _convert(int rate, int channels, std::span<const std::int16_t> samples) {
    if (samples.empty()) return;
    _follow_output();
    if (!_stream) {
      if (rate <= 0 || channels <= 0)
        throw std::runtime_error("a phrase without a sample rate cannot be played");
      _stream.reset(sdl_api().NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels), rate, AUDIO_S16SYS,
                                             static_cast<Uint8>(_out_channels), _out_rate));
      if (!_stream)
        throw std::runtime_error(std::string("cannot convert the phrase's audio: ") + sdl_api().GetError());
      _stream_rate = rate;
      _stream_channels = channels;
    } else if (rate != _stream_rate || channels != _stream_channels) {
      throw std::runtime_error("the phrase's audio changed its format midway");
    }
    if (sdl_api().AudioStreamPut(_stream.get(), samples.data(), static_cast<int>(samples.size_bytes())) != 0)
      throw std::runtime_error(std::string("cannot convert the phrase's audio: ") + sdl_api().GetError());
    _deliver();
  }

  // The output may have been opened again meanwhile, on another device (of another rate or
  // channel count): the hook goes back in, and what waits is converted to the new format.
  void _follow_output() {
    std::pair<int, int> rate_and_channels;
    {
      std::lock_guard audio(sdl_audio_mutex());
      install_hook_locked();
      rate_and_channels = output_format_locked();
    }
    const auto [rate, channels] = rate_and_channels;
    if (rate == _out_rate && channels == _out_channels) return;
    const SdlApi& sdl = sdl_api();
    const std::unique_ptr<SDL_AudioStream, AudioStreamDeleter> move(
        sdl.NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(_out_channels), _out_rate, AUDIO_S16SYS,
                           static_cast<Uint8>(channels), rate));
    if (!move) throw std::runtime_error(std::string("cannot convert the phrase's audio: ") + sdl.GetError());
    {
      std::lock_guard lock(mix_mutex());
      const auto waiting = std::span(_voice.samples).subspan(_voice.taken);
      sdl.AudioStreamPut(move.get(), waiting.data(), static_cast<int>(waiting.size_bytes()));
      sdl.AudioStreamFlush(move.get());
      std::vector<std::int16_t> moved(static_cast<std::size_t>(sdl.AudioStreamAvailable(move.get())) / 2);
      const int got = sdl.AudioStreamGet(move.get(), moved.data(), static_cast<int>(moved.size() * 2));
      moved.resize(static_cast<std::size_t>(std::max(got, 0)) / 2);
      _voice.samples = std::move(moved);
      _voice.taken = 0;
    }
    _out_rate = rate;
    _out_channels = channels;
    _stream.reset();  // made again for the new format by the next samples
  }

  void _flush() {
    if (!_stream) return;
    sdl_api().AudioStreamFlush(_stream.get());
    _deliver();
  }

  void _deliver() {
    const int available = sdl_api().AudioStreamAvailable(_stream.get());
    if (available <= 0) return;
    _converted.resize(static_cast<std::size_t>(available) / sizeof(std::int16_t));
    const int got = sdl_api().AudioStreamGet(_stream.get(), _converted.data(), available);
    if (got <= 0) return;
    const std::size_t count = static_cast<std::size_t>(got) / sizeof(std::int16_t);
    std::lock_guard lock(mix_mutex());
    auto& queued = _voice.samples;
    // What the audio thread has taken goes, once it is the larger part, so a long phrase
    // holds about what is still to be heard.
    if (_voice.taken > 0 && _voice.taken * 2 >= queued.size()) {
      queued.erase(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(_voice.taken));
      _voice.taken = 0;
    }
    queued.insert(queued.end(), _converted.begin(), _converted.begin() + static_cast<std::ptrdiff_t>(count));
  }

  // Without libmpg123 the mixer's own decoder takes the MP3 once it has arrived whole, from
  // memory, and gives it in the output's format; it is then heard like any other phrase.
  void _decode_whole_mp3() {
    if (_whole_mp3.empty()) return;
    _follow_output();
    const MixerApi& mix = mixer_api();
    const SdlApi& sdl = sdl_api();
    std::vector<std::int16_t> samples;
    {
      std::lock_guard audio(sdl_audio_mutex());
      SDL_RWops* source = sdl.RWFromConstMem(_whole_mp3.data(), static_cast<int>(_whole_mp3.size()));
      if (source == nullptr) throw std::runtime_error(std::string("cannot read the MP3: ") + sdl.GetError());
      const std::unique_ptr<Mix_Chunk, ChunkDeleter> chunk(mix.LoadWAV_RW(source, 1));
      if (!chunk) throw std::runtime_error(std::string("cannot decode the MP3: ") + sdl.GetError());
      const auto* decoded = reinterpret_cast<const std::int16_t*>(chunk->abuf);
      samples.assign(decoded, decoded + chunk->alen / sizeof(std::int16_t));
    }
    _scale(samples);
    std::lock_guard lock(mix_mutex());
    _voice.samples.insert(_voice.samples.end(), samples.begin(), samples.end());
  }

  void _scale(std::vector<std::int16_t>& samples) const {
    const double volume = std::clamp(_format.volume, 0.0, 1.0);
    if (volume < 1.0)
      for (std::int16_t& sample : samples) sample = static_cast<std::int16_t>(std::lround(sample * volume));
  }

  const MixerHold _hold;  // first in, last out: the output stays open while the phrase sounds
  const PhraseFormat _format;
  Voice _voice;
  int _out_rate = 0;
  int _out_channels = 0;
  std::optional<Mp3StreamDecoder> _decoder;
  std::vector<std::uint8_t> _whole_mp3;  // without the decoder, until finish
  std::unique_ptr<SDL_AudioStream, AudioStreamDeleter> _stream;
  int _stream_rate = 0;
  int _stream_channels = 0;
  std::vector<std::int16_t> _scaled;
  std::vector<std::int16_t> _converted;
};

}  // namespace

std::unique_ptr<PhraseOutput> open_speaker_output(const PhraseFormat& format, const std::atomic<bool>& stop) {
  return std::make_unique<SpeakerOutput>(
      format, stop, format.encoding == PhraseEncoding::mp3 && mp3_stream_decoding_available());
}

std::unique_ptr<PhraseOutput> open_speaker_output_playing_mp3_whole(const PhraseFormat& format,
                                                                    const std::atomic<bool>& stop) {
  return std::make_unique<SpeakerOutput>(format, stop, false);
}

}  // namespace vocarel
