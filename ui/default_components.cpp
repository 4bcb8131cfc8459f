#include "ui/default_components.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>
#include <utility>

#include "base/files/paths.h"
#include "core/browser_headers.h"
#include "core/edge_engine.h"
#include "core/kick_source.h"
#include "core/page_speech.h"
#include "core/speech_failure.h"
#include "core/tiktok_source.h"
#include "core/tts_engine.h"
#include "core/twitch_source.h"
#include "core/voice_commands.h"
#include "core/youtube_source.h"
#include "platform/audio/sdl_audio_output.h"
#include "platform/audio/sdl_mixer.h"
#include "platform/audio/speaker_output.h"
#include "platform/audio/tone_player.h"
#include "platform/edge_tts/edge_tts_client.h"
#include "platform/hotkeys/system_hotkeys.h"
#include "platform/http/curl_http_client.h"
#include "platform/kick_pusher/kick_pusher_client.h"
#include "platform/recognizer/recognizer_settings.h"
#include "platform/recognizer/web_speech_recognizer.h"
#include "platform/speech_synth/system_synthesizer.h"
#include "platform/tiktok_live/tiktok_live_settings.h"
#include "platform/tiktok_live/webcast_client.h"
#include "platform/twitch_irc/twitch_irc_client.h"
#include "platform/web_overlay/overlay_server.h"
#include "platform/youtube_chat/youtube_chat.h"
#include "platform/youtube_chat/youtube_site.h"

namespace vocarel {
namespace {

// An empty value keeps the component's own default.
void set_if_given(std::string& target, const std::string& value) {
  if (!value.empty()) target = value;
}

// The switch has no default label, so a compiler can warn when a new failure is left out. Values
// without a case of their own end as online_other.
SpeechFailureKind speech_failure_kind(edge_tts::EdgeTtsFailure failure) {
  switch (failure) {
    case edge_tts::EdgeTtsFailure::refused:
      return SpeechFailureKind::online_refused;
    case edge_tts::EdgeTtsFailure::unreachable:
      return SpeechFailureKind::online_unreachable;
    case edge_tts::EdgeTtsFailure::no_audio:
      return SpeechFailureKind::online_no_audio;
    case edge_tts::EdgeTtsFailure::other:
      break;
  }
  return SpeechFailureKind::online_other;
}

// The speech debug log holds viewers' words: it goes where no other account can read or
// redirect it.
std::filesystem::path private_folder() {
  try {
    return private_temp_dir();
  } catch (const std::exception& e) {
    std::cerr << "[Vocarel] " << e.what() << std::endl;
    return ".";  // the log would be lost without a folder; the current one still works
  }
}

// on_failure also hears of a token scheme the service accepted, for the window to store.
TTSEngine::Parts speech_parts(const RuntimeSettings& settings, const SpeechFailureCallback& on_failure,
                              const std::shared_ptr<PageSpeech>& page) {
  edge_tts::EdgeTtsOptions online;
  set_if_given(online.service_url, settings.edge_tts_url);
  if (const auto version = edge_tts::parse_browser_version(settings.edge_browser_version)) {
    online.browser_version = version->version;
    online.first_scheme = version->scheme;
  }
  online.schemes = std::make_shared<edge_tts::TokenSchemeMemory>(settings.edge_token_scheme);
  online.on_scheme_accepted = [on_failure](int scheme) {
    if (on_failure) on_failure({SpeechFailureKind::online_scheme_accepted, std::to_string(scheme)});
  };

  TTSEngine::Parts parts;
  parts.make_synthesizer = make_speech_synthesizer;
  parts.online_fallback = settings.online_voice_fallback;
  parts.synth_online = [online](const std::string& text, const std::string& voice_id, int rate,
                                const edge_tts::AudioCallback& on_audio) {
    try {
      edge_tts::EdgeTtsClient(online).stream(text, edge_voice_name(voice_id), _rate_to_percent(rate),
                                             on_audio);
    } catch (const edge_tts::EdgeTtsError& e) {
      throw SpeechFailure(speech_failure_kind(e.kind()), e.what());
    }
  };
  // Each phrase goes where the page's options say: here, to the browser-source page, or both;
  // a voice heard with a hear button is the streamer's alone, here.
  parts.open_output = page_aware_output(page, open_speaker_output);
  parts.open_preview_output = open_speaker_output;
  return parts;
}

TikTokLiveSettings tiktok_settings(const RuntimeSettings& settings) {
  TikTokLiveSettings tiktok;
  set_if_given(tiktok.web_base_url, settings.tiktok_web_url);
  set_if_given(tiktok.api_base_url, settings.tiktok_api_url);
  set_if_given(tiktok.sign_server_url, settings.tiktok_sign_url);
  tiktok.sign_server_urls = settings.tiktok_sign_urls;
  set_if_given(tiktok.sign_api_key, settings.tiktok_sign_api_key);
  // Made once: both accounts' clients share the servers' budget and the rooms found.
  tiktok.sign_servers = make_sign_servers(tiktok);
  tiktok.room_ids = std::make_shared<RoomIdCache>();
  return tiktok;
}

YouTubeSourceDeps youtube_deps(const RuntimeSettings& settings) {
  YouTubeSourceDeps deps;
  // Settled first because the chat factory and the consent cookies below are both made from it;
  // all three then refer to the same site.
  deps.base_url = settings.youtube_base_url.empty() ? default_youtube_base_url() : settings.youtube_base_url;
  deps.http_factory = [](const HttpOptions& options) { return make_http_client(options); };
  deps.chat_factory = make_youtube_chat_factory(deps.base_url);
  deps.cookies = youtube_consent_cookies(deps.base_url);
  return deps;
}

RecognizerSettings recognizer_settings(const RuntimeSettings& settings) {
  RecognizerSettings recognizer;
  set_if_given(recognizer.service.url, settings.speech_url);
  set_if_given(recognizer.service.api_key, settings.speech_api_key);
  return recognizer;
}

}  // namespace

AppComponents default_components(const RuntimeSettings& settings) {
  AppComponents components;
  // Shared by the speech queue's playback, the overlay server and the window's options.
  components.page_speech = std::make_shared<PageSpeech>();
  components.make_tts = [settings, page = components.page_speech](SpeechFailureCallback on_failure) {
    TTSEngine::Parts parts = speech_parts(settings, on_failure, page);
    return std::make_unique<PageAwareSpeechQueue>(
        std::make_unique<TTSEngine>(std::move(parts), std::move(on_failure)), page);
  };
  // The window opens with the online voices; the local ones follow once it is drawn, read
  // on a worker: opening espeak-ng loads the system's library and its audio stack, which
  // would hold up the first frame (the system loader serves one thread at a time). Without a
  // local synthesizer the online voices still work; the window says why the local ones are
  // missing.
  components.list_voices = [](std::string& error) {
    error.clear();
    return list_edge_voices();
  };
  components.list_all_voices = [](std::string& error) {
    return list_voices(make_speech_synthesizer, &error);
  };
  components.make_tiktok =
      [tiktok = tiktok_settings(settings)](SourceCallbacks callbacks) -> std::unique_ptr<LiveSource> {
    return std::make_unique<TikTokSource>(std::move(callbacks), make_webcast_client_factory(tiktok));
  };
  components.make_youtube =
      [deps = youtube_deps(settings)](SourceCallbacks callbacks) -> std::unique_ptr<LiveSource> {
    return std::make_unique<YouTubeSource>(std::move(callbacks), YouTubeTimings{}, deps);
  };
  components.make_twitch =
      [url = settings.twitch_irc_url](SourceCallbacks callbacks) -> std::unique_ptr<LiveSource> {
    TwitchIrcOptions options;
    options.url = url;
    return std::make_unique<TwitchSource>(std::move(callbacks), make_twitch_irc_factory(options));
  };
  components.make_kick = [pusher_url = settings.kick_pusher_url, api_url = settings.kick_api_url](
                             SourceCallbacks callbacks) -> std::unique_ptr<LiveSource> {
    KickPusherOptions options;
    options.url = pusher_url;
    KickSourceParts parts;
    parts.chat = make_kick_pusher_factory(options);
    parts.http = [] {
      HttpOptions http;
      http.user_agent = std::string(DESKTOP_USER_AGENT);
      return make_http_client(http);
    };
    parts.api_base_url = api_url;
    return std::make_unique<KickSource>(std::move(callbacks), std::move(parts));
  };
  components.make_voice_commands = [recognizer = recognizer_settings(settings)](
                                       auto on_command, auto on_status) -> std::unique_ptr<VoiceListener> {
    return std::make_unique<VoiceCommands>(std::move(on_command), std::move(on_status), "pt-BR",
                                           make_default_recognizer(recognizer));
  };
  components.make_tone_player = [] { return make_tone_player(); };
  components.make_audio_output = [](AudioOutputListener listener) {
    return make_audio_output(std::move(listener));
  };
  components.make_web_overlay = [page = components.page_speech]() -> std::unique_ptr<WebOverlayServer> {
    OverlayServerOptions options;
    options.speech = page;
    return std::make_unique<OverlayServer>(options);
  };
  components.make_web_overlay_token = [] { return new_web_overlay_token(); };
  components.make_global_hotkeys = [](PostToInterface post) { return make_global_hotkeys(std::move(post)); };
  components.ask_yes_no = [](QWidget* parent, const std::string& title, const std::string& text) {
    return QMessageBox::question(parent, QString::fromStdString(title), QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  components.open_url = [](const std::string& url) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
  };
  components.temp_dir = private_folder();  // the speech debug log's
  return components;
}

}  // namespace vocarel
