// espeak-ng is linked from its static archive, and the archive expects the functions of
// pcaudio, the audio library that espeak-ng plays through when asked to speak aloud. We never
// ask: the synthesizer is opened in synchronous mode and takes the samples itself (they are
// amplified and played by our own audio output). Linking the real pcaudio would bring
// PulseAudio, ALSA, libsndfile and their codecs into the process for nothing, about 4 ms at
// every start before the window could appear. These stand in for it and report that there is
// no audio device, which is what espeak-ng would say on a machine without sound.
#include <cstddef>
#include <cstdint>

extern "C" {

struct audio_object;

audio_object* create_audio_device_object(const char* /*device*/, const char* /*application_name*/,
                                         const char* /*description*/) {
  return nullptr;
}

int audio_object_open(audio_object* /*object*/, int /*format*/, std::uint32_t /*rate*/,
                      std::uint8_t /*channels*/) {
  return -1;
}

void audio_object_close(audio_object* /*object*/) {}

void audio_object_destroy(audio_object* /*object*/) {}

int audio_object_write(audio_object* /*object*/, const void* /*data*/, std::size_t /*bytes*/) { return -1; }

int audio_object_drain(audio_object* /*object*/) { return -1; }

int audio_object_flush(audio_object* /*object*/) { return -1; }

const char* audio_object_strerror(audio_object* /*object*/, int /*error*/) { return "no audio output"; }

}  // extern "C"
