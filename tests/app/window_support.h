// Shared fixture of the main-window tests: an app over the fakes, with helpers to read
// the settings file and to drain the event queue.
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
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

  void drain() { ASSERT_TRUE(wait_until([&] { return app->ui_queue.empty(); })); }

  void post(Event event) {
    app->ui_queue.put(std::move(event));
    drain();
  }

  // The settings file as JSON; null when it has not been written.
  nlohmann::json stored() const {
    const std::string text = h.read_config();
    if (text.empty()) return nullptr;
    return nlohmann::json::parse(text);
  }

  std::vector<std::string>& calls(const std::string& key) {
    if (key == "tiktok") return h.tiktok_sources[0]->calls;
    if (key == "tiktok2") return h.tiktok_sources[1]->calls;
    return h.youtube_source->calls;
  }

  std::string status_text(const std::string& key) { return app->_status_labels.at(key)->text().toStdString(); }
  std::string dot_style(const std::string& key) { return app->_status_dots.at(key)->styleSheet().toStdString(); }
};

inline bool has_color(const QWidget* widget, const std::string& hex) {
  return widget->styleSheet().contains(QString::fromStdString(hex), Qt::CaseInsensitive);
}

}  // namespace vocarel::testing
