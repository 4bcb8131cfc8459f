#include "ui/default_components.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <future>
#include <memory>
#include <utility>

#include "core/tiktok_source.h"
#include "core/tts_engine.h"
#include "core/voice_commands.h"
#include "core/youtube_source.h"
#include "platform/recognizer/recognizer_settings.h"
#include "platform/recognizer/web_speech_recognizer.h"
#include "platform/speech_synth/speech_synthesizer.h"
#include "platform/tiktok_live/tiktok_live_settings.h"
#include "platform/tiktok_live/webcast_client.h"

namespace vocarel {

AppComponents default_components(const nlohmann::ordered_json& settings_tree) {
  // Members of config.json that the user may add by hand.
  const TikTokLiveSettings tiktok_settings = tiktok_settings_from_config(settings_tree);
  const RecognizerSettings recognizer_settings = recognizer_settings_from_config(settings_tree);

  AppComponents components;
  components.make_tts = [] { return std::make_unique<TTSEngine>(); };
  // Without a local synthesizer the online voices still work; the window says why the
  // local ones are missing. Opening the synthesizer and reading its voice files takes a
  // while, so the first catalogue is read on a worker from here on (main makes the
  // components before it connects to the window system) and the window collects it. The
  // synthesizer's library is loaded here first: loading it on the worker would make the
  // window system's own libraries wait for it.
  preload_speech_synthesizer();
  using Catalogue = std::pair<std::vector<Voice>, std::string>;
  auto first_catalogue = std::make_shared<std::future<Catalogue>>(std::async(std::launch::async, [] {
    std::string error;
    std::vector<Voice> voices = list_voices(&error);
    return Catalogue{std::move(voices), std::move(error)};
  }));
  components.list_voices = [first_catalogue](std::string& error) {
    if (!first_catalogue->valid()) return list_voices(&error);
    auto [voices, first_error] = first_catalogue->get();
    error = std::move(first_error);
    return std::move(voices);
  };
  components.make_tiktok = [tiktok_settings](SourceCallbacks callbacks) -> std::unique_ptr<LiveSource> {
    return std::make_unique<TikTokSource>(std::move(callbacks), make_webcast_client_factory(tiktok_settings));
  };
  components.make_youtube = [](SourceCallbacks callbacks) -> std::unique_ptr<LiveSource> {
    return std::make_unique<YouTubeSource>(std::move(callbacks));
  };
  components.make_voice_commands = [recognizer_settings](auto on_command,
                                                         auto on_status) -> std::unique_ptr<VoiceListener> {
    return std::make_unique<VoiceCommands>(std::move(on_command), std::move(on_status), "pt-BR",
                                           make_default_recognizer(recognizer_settings));
  };
  components.make_tone_player = [] { return make_tone_player(); };
  components.ask_yes_no = [](QWidget* parent, const std::string& title, const std::string& text) {
    return QMessageBox::question(parent, QString::fromStdString(title), QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  components.open_url = [](const std::string& url) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
  };
  return components;
}

}  // namespace vocarel
