#include "ui/default_components.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QString>
#include <QUrl>

#include "core/tiktok_source.h"
#include "core/tts_engine.h"
#include "core/voice_commands.h"
#include "core/youtube_source.h"
#include "platform/recognizer/recognizer_settings.h"
#include "platform/recognizer/web_speech_recognizer.h"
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
  // local ones are missing.
  components.list_voices = [](std::string& error) { return list_voices(&error); };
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
