// The browser-source overlay's row of the settings panel (switch, address, copy button, how
// to use it, its port) over the policy of core/web_overlay_control.h.
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "core/i18n.h"
#include "core/log_format.h"
#include "core/web_overlay.h"
#include "ui/app.h"
#include "ui/app_window_helpers.h"
#include "ui/overlay.h"
#include "ui/theme.h"
#include "ui/widgets/on_off_switch.h"
#include "ui/widgets/widget_look.h"

namespace vocarel {

// Creates the widgets and their connections but leaves most of them blank:
// _refresh_web_overlay_texts fills in the labels, hint and address, and _load_web_overlay_settings
// sets the two speech boxes. Both use the pointers stored here, so this has to run first. The
// block has two lines, the switch with its address and speech options, and under it the hint, the
// retry note and the port.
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
  // The stretch of 1 gives the address the row's spare width; the other widgets have none.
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
  // The voice as the browser source's own audio, and whether it still plays here.
  row->addSpacing(12);
  chk_speech_to_page = new QCheckBox(row_widget);
  chk_speech_to_page->setObjectName("chk_speech_to_page");
  // toggled also fires when code calls setChecked, not only on a click, which is why loading the
  // settings blocks the signals of both boxes. They share one handler because it reads both states
  // itself.
  QObject::connect(chk_speech_to_page, &QCheckBox::toggled, this, [this] { _on_toggle_page_speech(); });
  row->addWidget(chk_speech_to_page);
  row->addSpacing(8);
  chk_speech_local = new QCheckBox(row_widget);
  chk_speech_local->setObjectName("chk_speech_local");
  QObject::connect(chk_speech_local, &QCheckBox::toggled, this, [this] { _on_toggle_page_speech(); });
  row->addWidget(chk_speech_local);

  // Under it: how to use it (or why it does not listen), and the port of its address, which
  // the streamer changes when another program holds it.
  QHBoxLayout* under = nullptr;
  QWidget* under_widget = make_row(block, &under, 0, 0, 0, 0);
  under->setSpacing(6);
  lines->addWidget(under_widget);
  web_overlay_hint = make_label(under_widget, "muted", 11);
  web_overlay_hint->setObjectName("web_overlay_hint");
  web_overlay_hint->setWordWrap(true);
  under->addWidget(web_overlay_hint, 1);
  web_overlay_retry_note = make_label(under_widget, "yellow", 11);
  web_overlay_retry_note->setObjectName("web_overlay_retry_note");
  web_overlay_retry_note->setWordWrap(true);
  // A hidden widget takes no room in a Qt layout, so the hint has the whole stretch until a retry
  // is pending; then the two share it equally.
  web_overlay_retry_note->setVisible(false);
  under->addWidget(web_overlay_retry_note, 1);
  web_overlay_port_label = make_label(under_widget, "muted", 11);
  web_overlay_port_label->setObjectName("web_overlay_port_label");
  under->addWidget(web_overlay_port_label);
  web_overlay_port_box = new QLineEdit(under_widget);
  web_overlay_port_box->setObjectName("web_overlay_port");
  web_overlay_port_box->setValidator(new QIntValidator(1, 65535, web_overlay_port_box));
  web_overlay_port_box->setPlaceholderText("-");  // none picked yet: the system picks a free one
  web_overlay_port_box->setFont(theme_font(12));
  // Room for six digits, one more than the longest port, plus 22 pixels (2 * 8 + 6) around them.
  web_overlay_port_box->setFixedWidth(web_overlay_port_box->fontMetrics().horizontalAdvance("655350") +
                                      2 * 8 + 6);
  web_overlay_port_label->setBuddy(web_overlay_port_box);
  under->addWidget(web_overlay_port_box);
  // An unset port becomes an empty text, which lets the "-" placeholder show. Setting the text
  // from code does not emit editingFinished, so this cannot set off the handler below.
  const auto show_port = [this] {
    const std::optional<int> port = settings->web_overlay_port();
    web_overlay_port_box->setText(port ? QString::number(*port) : QString());
  };
  panel->binding().follow(setting::WEB_OVERLAY_PORT.section, setting::WEB_OVERLAY_PORT.name, show_port);
  // The port counts once typed (Enter or leaving the field), not digit by digit; an emptied
  // field shows the kept port again.
  QObject::connect(web_overlay_port_box, &QLineEdit::editingFinished, this, [this, show_port] {
    bool whole = false;
    const int port = web_overlay_port_box->text().toInt(&whole);
    // An unchanged port is not stored again: with 8080 kept, typing 8080 only redraws the field.
    // When no port is kept, the empty optional equals no number, so the first one typed is stored.
    if (!whole || settings->web_overlay_port() == port) {
      show_port();
      return;
    }
    _store(setting::WEB_OVERLAY_PORT, port);
  });
}

// Brings the stored speech choices into the boxes, applies them, then creates the control that
// runs the overlay server and shows its first state. The row's widgets and web_overlay must
// already exist.
void VocarelApp::_load_web_overlay_settings() {
  {
    // Without the blockers, the first setChecked could run _on_toggle_page_speech, which stores
    // both boxes. That would overwrite the local playback setting with the second box's state
    // before it had been read.
    const QSignalBlocker quiet_page(chk_speech_to_page);
    const QSignalBlocker quiet_local(chk_speech_local);
    chk_speech_to_page->setChecked(settings->get(setting::SPEECH_TO_WEB_OVERLAY));
    chk_speech_local->setChecked(settings->get(setting::SPEECH_LOCAL_PLAYBACK));
  }
  _apply_page_speech();
  WebOverlayControl::Parts parts;
  // A plain pointer: web_overlay keeps the ownership of the server.
  parts.server = web_overlay.get();
  parts.make_token = _components.make_web_overlay_token;
  parts.write = [this](const std::function<void()>& write) { _storing(write); };
  parts.schedule = [this](std::chrono::milliseconds delay, std::function<void()> task) {
    // With the window as context, Qt drops a pending task if the window is destroyed before the
    // delay ends.
    QTimer::singleShot(delay, this, std::move(task));
  };
  parts.started = [this] { _session->web_overlay_started(); };
  parts.changed = [this] {
    // The control may report a change while its constructor is still running, when
    // _web_overlay_control is null and the refresh would dereference it. Such a report is skipped,
    // and the refresh at the end of this method covers it. Nothing is refreshed during closing
    // either.
    if (!_closing && _web_overlay_control) _refresh_web_overlay_texts();  // after it is made
  };
  parts.retry_delay = std::chrono::milliseconds(_components.timings.web_overlay_retry_ms);
  _web_overlay_control = std::make_unique<WebOverlayControl>(*settings, std::move(parts));
  _refresh_web_overlay_texts();
}

void VocarelApp::_on_toggle_page_speech() {
  _store(setting::SPEECH_TO_WEB_OVERLAY, chk_speech_to_page->isChecked());
  _store(setting::SPEECH_LOCAL_PLAYBACK, chk_speech_local->isChecked());
  _apply_page_speech();
}

// Turns the two boxes into the outputs for speech, page first and local second. Page off gives
// {false, true} whatever the second box says; page on with local unticked gives {true, false};
// both ticked gives {true, true}. The local box is only greyed, not changed, so its choice returns
// when the page is ticked again.
void VocarelApp::_apply_page_speech() {
  const bool to_page = chk_speech_to_page->isChecked();
  // Playback here can be turned off only while the page speaks: otherwise nothing would.
  chk_speech_local->setEnabled(to_page);
  if (!_components.page_speech) return;
  _components.page_speech->set_outputs({to_page, !to_page || chk_speech_local->isChecked()});
  if (!to_page) {
    // An empty callback ends the reports, as phrases then play only here.
    _components.page_speech->set_on_played({});
    return;
  }
  // Where each phrase went, in the speech debug log; told on the speech worker.
  _components.page_speech->set_on_played([this](const PageSpeech::Played& played) {
    // Moves the report from the speech worker to the window's thread, where the session is used.
    // played is a reference, so the queued lambda takes its own copy. The time in the line is read
    // when the lambda runs, not when the phrase ended.
    QMetaObject::invokeMethod(
        this, [this, played] { _session->speak_debug_line(page_speech_debug_line(now_hms(), played)); },
        Qt::QueuedConnection);
  });
}

// Rewrites all the row's texts from the current language and the control's state. The control must
// exist, since it is dereferenced without a check.
void VocarelApp::_refresh_web_overlay_texts() {
  web_overlay_label->setText(qs(t("web_overlay_label")));
  chk_speech_to_page->setText(qs(t("speech_to_web_overlay_label")));
  chk_speech_local->setText(qs(t("speech_local_playback_label")));
  web_overlay_copy_btn->setText(qs(t("footer_copy_button")));
  const WebOverlayControl::State& state = _web_overlay_control->state();
  // An empty text lets the "off" placeholder show whenever the server is not serving.
  web_overlay_url_entry->setText(state.serving ? qs(state.url) : QString());
  // Shows a long address from its beginning; setText leaves the cursor at the end.
  web_overlay_url_entry->setCursorPosition(0);
  web_overlay_url_entry->setPlaceholderText(qs(t("web_overlay_off")));
  web_overlay_copy_btn->setEnabled(state.serving);
  // A failed start says why in place of the hint, in the error colour.
  const std::string problem = _web_overlay_control->problem_text();
  style_label(web_overlay_hint, problem.empty() ? "muted" : "red", 11);
  web_overlay_hint->setText(qs(problem.empty() ? t("web_overlay_hint") : problem));
  web_overlay_retry_note->setText(qs(t("web_overlay_retrying")));
  web_overlay_retry_note->setVisible(state.retrying);
  web_overlay_port_label->setText(qs(t("web_overlay_port_label")));
}

void VocarelApp::_on_copy_web_overlay_url() {
  const WebOverlayControl::State& state = _web_overlay_control->state();
  // The state is read again at the click, so an address no longer served is never copied.
  if (!state.serving) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(qs(state.url));
  web_overlay_copy_btn->setText(qs(t("footer_copied_feedback")));
  // The timer may fire after the button is gone; the QPointer is then null and nothing happens.
  // The label is translated when the timer fires, so it follows a language changed in the
  // meantime.
  QPointer<QPushButton> button = web_overlay_copy_btn;
  QTimer::singleShot(_components.timings.copy_restore_ms, this, [button] {
    if (button) button->setText(qs(t("footer_copy_button")));
  });
}

}  // namespace vocarel
