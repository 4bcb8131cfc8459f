// The main window over the recording fakes, filled with a live-looking state (statuses,
// log lines, a voice error), for screenshots and for looking at the layout by hand.
// Not a test. Usage: window_demo [language] [--dialog | --rules]
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <string>

#include "fakes.h"

using namespace vocarel;
using namespace vocarel::testing;

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  const std::string language = argc > 1 ? argv[1] : "pt";
  const bool dialog = argc > 2 && std::string(argv[2]) == "--dialog";
  const bool rules = argc > 2 && std::string(argv[2]) == "--rules";

  Harness h;
  h.timings = AppTimings{};  // production delays: this is for looking at
  h.voices = {{"edge:pt-BR-FranciscaNeural", "Microsoft Francisca Online (Natural) - Portuguese (Brazil)",
               "Feminina", std::nullopt},
              {"edge:pt-BR-AntonioNeural", "Microsoft Antonio Online (Natural) - Portuguese (Brazil)",
               "Masculina", std::nullopt}};
  h.write_config(R"({"language": ")" + language + R"(",
      "tiktok": {"enabled": true, "handle": "@fulano"}, "tiktok2": {"enabled": true, "handle": "fulano"},
      "youtube": {"enabled": true, "handle": "canal_do_fulano"},
      "voice_commands_enabled": true, "voice_commands_consent": true,
      "hotkeys": {"skip": "Ctrl+Alt+S", "pause": "Shift+F9"}})");
  // The shipped theme and icon, so the window looks as the program's own does.
  std::filesystem::create_directories(h.base_dir() / "assets");
  for (const char* file : {"red_theme.json", "icon.ico"}) {
    std::error_code ec;
    std::filesystem::copy_file(std::filesystem::path(VOCAREL_SOURCE_DIR) / "assets" / file,
                               h.base_dir() / "assets" / file, ec);
  }
  std::unique_ptr<VocarelApp> app = h.build();

  // Reported as the workers would, through the callbacks the app gave the fakes.
  h.report(StatusEvent{"tiktok", SourceStatus::connected, "fulano"});
  h.report(StatusEvent{"youtube", SourceStatus::waiting, "canal_do_fulano"});
  h.report(VoiceStatusEvent{VoiceStatus::error, "Nao foi possivel abrir o microfone"});
  h.report(MessageEvent{"tiktok", RecordKind::comment, "Ana", "vc e demais kkkk"});
  h.report(MessageEvent{"tiktok", RecordKind::gift, "Bia", "enviou 5x Rose"});
  h.report(MessageEvent{"youtube", RecordKind::comment, "Caio", "boa noite, chat!"});
  h.report(MessageEvent{"tiktok2", RecordKind::follow, "Duda", "comecou a seguir"});

  app->main_window()->show();
  if (dialog) QTimer::singleShot(800, app.get(), [&] { find<QPushButton>(*app, "voice_list_btn")->click(); });
  if (rules) QTimer::singleShot(800, app.get(), [&] { find<QPushButton>(*app, "rules_btn")->click(); });
  return QApplication::exec();
}
