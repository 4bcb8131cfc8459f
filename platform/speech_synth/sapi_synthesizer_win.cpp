// <windows.h> must come first: <mmreg.h> and <sapi.h> rely on its types.
// clang-format off
#include <windows.h>

#include <mmreg.h>
#include <sapi.h>
#include <wrl/client.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/speech_synth/system_synthesizer.h"

namespace vocarel {
namespace {

using Microsoft::WRL::ComPtr;

// The rate SAPI is asked to speak at: that of espeak-ng, which the rest of the chain is tuned for.
constexpr int SAMPLE_RATE = 22050;

// SPDFID_WaveFormatEx, the stream format "described by a WAVEFORMATEX". The SDK's sapi.lib
// defines it, MinGW-w64's libsapi does not; its value is fixed by the SAPI 5 interface.
constexpr GUID WAVE_FORMAT_EX_STREAM = {
    0xC31ADBAE, 0x527F, 0x4FF5, {0xA2, 0x30, 0xF6, 0x2B, 0xB6, 0x1F, 0xF7, 0x0C}};

// A string SAPI allocated for us.
class CoString {
 public:
  CoString() = default;
  ~CoString() { CoTaskMemFree(_text); }
  CoString(const CoString&) = delete;
  CoString& operator=(const CoString&) = delete;
  WCHAR** out() { return &_text; }
  const WCHAR* get() const { return _text; }

 private:
  WCHAR* _text = nullptr;
};

std::wstring widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string narrow(const wchar_t* wide) {
  if (wide == nullptr || *wide == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(n > 0 ? n - 1 : 0));
  return out;
}

void check(HRESULT hr, const char* what) {
  if (FAILED(hr)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    throw std::runtime_error(std::string("SAPI: ") + what + " failed (" + code + ")");
  }
}

// COM for the calling thread, for the life of one call.
class ComScope {
 public:
  ComScope() : _hr(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {
    if (FAILED(_hr) && _hr != RPC_E_CHANGED_MODE) check(_hr, "CoInitializeEx");
  }
  ~ComScope() {
    if (SUCCEEDED(_hr)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT _hr;
};

// SAPI's rate runs from -10 to 10, with each step a factor of 3^(1/10) in speed (10 is three
// times the voice's normal speed, -10 a third of it). Taking 175 wpm as the voice's normal speed,
// wpm maps to 10 * log3(wpm / 175): 100 -> -5, 175 -> 0, 260 -> 4.
long sapi_rate(int rate_wpm) {
  if (rate_wpm <= 0) return -10;
  const double steps = 10.0 * std::log(rate_wpm / 175.0) / std::log(3.0);
  return std::clamp(std::lround(steps), -10L, 10L);
}

// "409;416" (hexadecimal LCIDs) -> {"en-US", "pt-BR"}; a value Windows cannot name stays as it is.
std::vector<std::string> languages_from_lcids(const std::wstring& list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find(L';', start);
    if (end == std::wstring::npos) end = list.size();
    const std::wstring item = list.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    const LCID lcid = static_cast<LCID>(std::wcstoul(item.c_str(), nullptr, 16));
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (lcid != 0 && LCIDToLocaleName(lcid, name, LOCALE_NAME_MAX_LENGTH, 0) > 0)
      out.push_back(narrow(name));
    else
      out.push_back(narrow(item.c_str()));
  }
  return out;
}

class SapiSynthesizer : public SpeechSynthesizer {
 public:
  SapiSynthesizer() {
    // Fails early, at creation, when SAPI is not usable at all.
    ComScope com;
    ComPtr<ISpVoice> voice;
    check(CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&voice)), "creating the voice");
  }

  std::vector<SynthVoice> voices() override {
    ComScope com;
    ComPtr<ISpObjectTokenCategory> category;
    check(CoCreateInstance(CLSID_SpObjectTokenCategory, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&category)),
          "opening the voice list");
    check(category->SetId(SPCAT_VOICES, FALSE), "opening the voice list");
    ComPtr<IEnumSpObjectTokens> tokens;
    check(category->EnumTokens(nullptr, nullptr, &tokens), "listing the voices");
    std::vector<SynthVoice> out;
    for (;;) {
      ComPtr<ISpObjectToken> token;
      if (tokens->Next(1, &token, nullptr) != S_OK) break;
      SynthVoice v;
      CoString id;
      if (SUCCEEDED(token->GetId(id.out()))) v.id = narrow(id.get());
      CoString description;  // the token's default value
      if (SUCCEEDED(token->GetStringValue(nullptr, description.out()))) v.name = narrow(description.get());
      if (v.name.empty()) v.name = v.id;
      ComPtr<ISpDataKey> attributes;
      if (SUCCEEDED(token->OpenKey(L"Attributes", &attributes))) {
        CoString language;
        if (SUCCEEDED(attributes->GetStringValue(L"Language", language.out())))
          v.languages = languages_from_lcids(language.get());
      }
      out.push_back(std::move(v));
    }
    return out;
  }

  // SAPI speaks into a stream in memory, handed over whole when the phrase is complete.
  void render(const std::string& text, int rate_wpm, const std::string& voice_id,
              PcmReceiver& receiver) override {
    ComScope com;
    ComPtr<ISpVoice> voice;
    check(CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&voice)), "creating the voice");
    check(voice->SetRate(sapi_rate(rate_wpm)), "setting the rate");
    if (!voice_id.empty()) {
      ComPtr<ISpObjectToken> token;
      check(CoCreateInstance(CLSID_SpObjectToken, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&token)),
            "finding the voice");
      check(token->SetId(nullptr, widen(voice_id).c_str(), FALSE), "finding the voice");
      check(voice->SetVoice(token.Get()), "selecting the voice");
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = SAMPLE_RATE;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = SAMPLE_RATE * 2;
    ComPtr<IStream> memory;
    check(CreateStreamOnHGlobal(nullptr, TRUE, &memory), "creating the sample buffer");
    ComPtr<ISpStream> stream;
    check(CoCreateInstance(CLSID_SpStream, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&stream)),
          "creating the sample stream");
    check(stream->SetBaseStream(memory.Get(), WAVE_FORMAT_EX_STREAM, &format), "opening the sample stream");
    check(voice->SetOutput(stream.Get(), TRUE), "directing the voice to the samples");
    receiver.start(SAMPLE_RATE, 1);
    // SPF_IS_NOT_XML: chat text is spoken as text; SAPI's own markup (silences, volume, spelling)
    // in a viewer's message would otherwise be obeyed.
    check(voice->Speak(widen(text).c_str(), SPF_DEFAULT | SPF_IS_NOT_XML, nullptr), "speaking");
    STATSTG stat{};
    check(memory->Stat(&stat, STATFLAG_NONAME), "reading the samples");
    HGLOBAL global = nullptr;
    check(GetHGlobalFromStream(memory.Get(), &global), "reading the samples");
    const auto bytes = static_cast<std::size_t>(stat.cbSize.QuadPart);
    std::vector<std::int16_t> samples(bytes / 2);
    if (!samples.empty()) {
      const void* data = GlobalLock(global);
      if (data == nullptr) throw std::runtime_error("SAPI failed reading the samples");
      std::memcpy(samples.data(), data, samples.size() * 2);
      GlobalUnlock(global);
      receiver.samples(samples);
    }
  }
};

}  // namespace

std::unique_ptr<SpeechSynthesizer> make_speech_synthesizer() { return std::make_unique<SapiSynthesizer>(); }

}  // namespace vocarel
