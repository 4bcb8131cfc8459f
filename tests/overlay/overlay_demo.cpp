// Shows the chat overlay with a few messages over a busy, coloured "game" scene, so a
// screenshot can show how the backdrop lets the scene through while the text stays solid.
//   overlay_demo [--edit] [--alpha A] [--geometry WxH+X+Y] [--quit-after-ms N]
#include <QApplication>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <string>

#include "ui/overlay.h"

namespace {

// A full-screen stand-in for a game: a gradient with stripes and large letters.
class Scene : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QLinearGradient sky(0, 0, width(), height());
    sky.setColorAt(0.0, QColor("#1d4ed8"));
    sky.setColorAt(0.5, QColor("#16a34a"));
    sky.setColorAt(1.0, QColor("#f59e0b"));
    painter.fillRect(rect(), sky);
    painter.setPen(QPen(QColor(255, 255, 255, 160), 6));
    for (int x = -height(); x < width(); x += 60) painter.drawLine(x, height(), x + height(), 0);
    QFont font = painter.font();
    font.setPointSize(72);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor("#fde047"));
    painter.drawText(rect(), Qt::AlignCenter, "GAME  SCENE");
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Read before Qt sees them: the X11 platform takes "-geometry" (and "--geometry") for itself.
  bool edit = false;
  double alpha = 0.85;
  std::string geometry = "460x300+380+160";
  int quit_after_ms = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--edit")
      edit = true;
    else if (arg == "--alpha" && has_value)
      alpha = std::stod(argv[++i]);
    else if (arg == "--geometry" && has_value)
      geometry = argv[++i];
    else if (arg == "--quit-after-ms" && has_value)
      quit_after_ms = std::stoi(argv[++i]);
  }
  QApplication app(argc, argv);

  Scene scene;
  scene.setWindowFlag(Qt::FramelessWindowHint);
  scene.setGeometry(QGuiApplication::primaryScreen()->geometry());
  scene.show();

  vocarel::ChatOverlay overlay(&scene);
  overlay.set_geometry(geometry);
  overlay.set_alpha(alpha);
  overlay.set_editable(edit);
  overlay.set_viewer_counts({{"tiktok", 1234567}, {"tiktok2", 0}, {"youtube", 1500}});
  overlay.set_top_viewers({"TikTok 1: ana", "TikTok 1: bia_gamer", "TikTok 1: duda.oficial", "TikTok 2: caio",
                           "TikTok 2: eduardo_streams"});
  overlay.add_message("tiktok", vocarel::RecordKind::comment, "ana", "boa noite chat!");
  overlay.add_message("youtube", vocarel::RecordKind::comment, "Marcos Silva", "que jogada kkkkkkk");
  overlay.add_message("tiktok2", vocarel::RecordKind::follow, "caio", "");
  overlay.add_message("tiktok", vocarel::RecordKind::comment, "bia_gamer",
                      "essa mensagem é bem longa para mostrar a quebra de linha por palavras "
                      "dentro do overlay");
  overlay.add_message("youtube", vocarel::RecordKind::comment, "Léo", "vc joga amanhã?");
  overlay.show();

  if (quit_after_ms > 0) QTimer::singleShot(quit_after_ms, &app, &QCoreApplication::quit);
  return app.exec();
}
