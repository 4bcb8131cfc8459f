// Baseline for the start-up benchmark: the smallest Qt 6 program that opens one empty window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Minimal Qt window");
  window.resize(980, 820);
  window.show();
  return app.exec();
}
