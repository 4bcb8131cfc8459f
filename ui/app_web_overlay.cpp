// The browser-source overlay's row of the settings panel (switch, address, copy button and
// how to use it) and the hand-over of the native overlay's lines to its server.
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/i18n.h"
#include "core/web_overlay.h"
#include "ui/app.h"
#include "ui/app_window_helpers.h"
#include "ui/overlay.h"
#include "ui/theme.h"
#include "ui/widgets/on_off_switch.h"
#include "ui/widgets/widget_look.h"

namespace vocarel {

void VocarelApp::_build_web_overlay_row(SettingsPanel* panel) {
  auto* block = new QWidget(panel);
  auto* lines = new QVBoxLayout(block);
  lines->setContentsMargins(14, 0, 14, 8);
  lines->setSpacing(0);
  panel->add_block(block);

  QHBoxLayout* row = nullptr;
  QWidget* row_widget = make_row(block, &row, 0, 0, 0, 0);
  lines->addWidget(row_widget);
  web_overlay_label = make_label(row_widget, "muted");
  web_overlay_label->setObjectName("web_overlay_label");
  row->addWidget(web_overlay_label);
  row->addSpacing(6);
  web_overlay_switch = panel->add_flag_switch(row_widget, setting::WEB_OVERLAY_ENABLED, "web_overlay_switch");
  row->addWidget(web_overlay_switch);
  row->addSpacing(20);
  web_overlay_url_entry = new QLineEdit(row_widget);
  web_overlay_url_entry->setObjectName("web_overlay_url_entry");
  web_overlay_url_entry->setReadOnly(true);  // selectable and copyable, never editable
  web_overlay_url_entry->setFont(theme_font(12));
  web_overlay_url_entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  row->addWidget(web_overlay_url_entry, 1);
  row->addSpacing(8);
  web_overlay_copy_btn = new QPushButton(row_widget);
  web_overlay_copy_btn->setObjectName("web_overlay_copy_btn");
  web_overlay_copy_btn->setMinimumWidth(80);
  web_overlay_copy_btn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Greyed while there is no address to copy.
  WidgetLook copy_look = compact_button_look(palette_color("primary"), palette_color("primary_h"));
  copy_look.disabled_fill = palette_color("border");
  copy_look.disabled_text = palette_color("muted");
  set_widget_look(web_overlay_copy_btn, copy_look);
  QObject::connect(web_overlay_copy_btn, &QPushButton::clicked, this, [this] { _on_copy_web_overlay_url(); });
  row->addWidget(web_overlay_copy_btn);

  web_overlay_hint = make_label(block, "muted", 11);
  web_overlay_hint->setObjectName("web_overlay_hint");
  web_overlay_hint->setWordWrap(true);
  lines->addWidget(web_overlay_hint);
}

void VocarelApp::_load_web_overlay_settings() {
  if (settings->get(setting::WEB_OVERLAY_ENABLED)) _start_web_overlay();
  _refresh_web_overlay_texts();
}

void VocarelApp::_on_web_overlay_switched() {
  if (settings->get(setting::WEB_OVERLAY_ENABLED)) {
    _start_web_overlay();
  } else {
    if (web_overlay) web_overlay->stop();
    _web_overlay_problem.reset();
  }
  _refresh_web_overlay_texts();
}

void VocarelApp::_start_web_overlay() {
  _web_overlay_problem.reset();
  if (!web_overlay) {
    _web_overlay_problem = t("web_overlay_failed", {{"text", "-"}});
    return;
  }
  // The token and the port are made once and kept, so the address given to the streaming
  // program stays valid from one run to the next.
  std::string token = settings->get(setting::WEB_OVERLAY_TOKEN);
  if (!is_web_overlay_token(token)) {
    token = _components.make_web_overlay_token ? _components.make_web_overlay_token() : "";
    if (!is_web_overlay_token(token)) {
      _web_overlay_problem = t("web_overlay_failed", {{"text", "no random source"}});
      return;
    }
    _store(setting::WEB_OVERLAY_TOKEN, token);
  }
  // 0 until a port has been picked; a hand-edited value that is no port picks anew.
  const int kept_port = settings->web_overlay_port().value_or(0);

  const WebOverlayStart started = web_overlay->start(kept_port, token);
  if (started.error != WebOverlayStartError::none) {
    _web_overlay_problem = started.error == WebOverlayStartError::port_in_use && kept_port != 0
                               ? t("web_overlay_port_busy", {{"text", std::to_string(kept_port)}})
                               : t("web_overlay_failed", {{"text", started.detail}});
    return;
  }
  if (kept_port == 0) _store(setting::WEB_OVERLAY_PORT, started.port);
  _web_overlay_url = web_overlay_url(started.port, token);
  _session->web_overlay_started();
}

void VocarelApp::_refresh_web_overlay_texts() {
  web_overlay_label->setText(qs(t("web_overlay_label")));
  web_overlay_copy_btn->setText(qs(t("footer_copy_button")));
  const bool serving = web_overlay && web_overlay->running();
  web_overlay_url_entry->setText(serving ? qs(_web_overlay_url) : QString());
  web_overlay_url_entry->setCursorPosition(0);
  web_overlay_url_entry->setPlaceholderText(qs(t("web_overlay_off")));
  web_overlay_copy_btn->setEnabled(serving);
  // A failed start says why in place of the hint, in the error colour.
  style_label(web_overlay_hint, _web_overlay_problem ? "red" : "muted", 11);
  web_overlay_hint->setText(qs(_web_overlay_problem.value_or(t("web_overlay_hint"))));
}

void VocarelApp::_on_copy_web_overlay_url() {
  if (!web_overlay || !web_overlay->running()) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(qs(_web_overlay_url));
  web_overlay_copy_btn->setText(qs(t("footer_copied_feedback")));
  QPointer<QPushButton> button = web_overlay_copy_btn;
  QTimer::singleShot(_components.timings.copy_restore_ms, this, [button] {
    if (button) button->setText(qs(t("footer_copy_button")));
  });
}

}  // namespace vocarel
