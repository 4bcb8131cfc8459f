// Shared fixture of the main-window tests: an app over the fakes, with helpers to read
// the settings file, to report as the workers do and wait for the dispatch, and to find
// the window's widgets by object name.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <nlohmann/json.hpp>

#include "fakes.h"

namespace vocarel::testing {

class WindowTest : public ::testing::Test {
 protected:
  Harness h;
  std::unique_ptr<VocarelApp> app;

  // Builds the app over the given settings file (none when empty) and runs the first polls.
  void start(const std::string& config_json = {}) {
    if (!config_json.empty()) h.write_config(config_json);
    app = h.build();
    drain();
  }

  void drain() { ASSERT_TRUE(drained(*app)); }

  // One worker report, dispatched before this returns.
  void post(const Event& event) {
    h.report(event);
    drain();
  }

  // The settings file as JSON; null when it has not been written.
  nlohmann::json stored() const {
    const std::string text = h.read_config();
    if (text.empty()) return nullptr;
    return nlohmann::json::parse(text);
  }

  std::vector<std::string>& calls(const std::string& key) { return h.source(key).calls; }

  template <typename T>
  T* widget(const std::string& name) const {
    return find<T>(*app, name);
  }
  QWidget* window() const { return app->main_window(); }
  ChatOverlay& overlay() const { return overlay_of(*app); }

  // The parts of a platform card.
  QLabel* status_label(const std::string& key) const { return widget<QLabel>("status_" + key); }
  QLabel* status_dot(const std::string& key) const { return widget<QLabel>("status_dot_" + key); }
  QLineEdit* handle_entry(const std::string& key) const { return widget<QLineEdit>("handle_" + key); }
  QPushButton* apply_button(const std::string& key) const { return widget<QPushButton>("apply_" + key); }
  QAbstractButton* card_switch(const std::string& key) const {
    return widget<QAbstractButton>("switch_" + key);
  }

  std::string status_text(const std::string& key) const { return status_label(key)->text().toStdString(); }
};

// The user picking an entry in a menu's drop-down list (with the keyboard, so a pick of
// the entry already shown is a pick as well).
inline void choose(QComboBox* menu, int index) {
  menu->showPopup();
  QAbstractItemView* list = menu->view();
  list->setCurrentIndex(menu->model()->index(index, menu->modelColumn()));
  QTest::keyClick(list, Qt::Key_Return);
}

// The same, by the entry's text.
inline void choose(QComboBox* menu, const QString& text) {
  const int index = menu->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  choose(menu, index);
}

// Whether a label shows its text in the colour `hex`.
inline bool has_color(const QWidget* widget, const std::string& hex) {
  return widget->palette().color(widget->foregroundRole()) == QColor(QString::fromStdString(hex));
}

}  // namespace vocarel::testing
