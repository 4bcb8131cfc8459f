// VocarelApp construction, the ui_queue poll with its dispatcher, and the orderly close.
#include "ui/app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMetaObject>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "base/files/config_file.h"
#include "core/i18n.h"
#include "core/log_format.h"
#include "core/tiktok_accounts.h"
#include "core/version.h"
#include "core/voice_commands.h"
#include "ui/overlay.h"
#include "ui/qt_translations.h"
#include "ui/theme.h"
#include "ui/widgets/widget_look.h"

namespace vocarel {

VocarelApp::VocarelApp(std::filesystem::path base_dir_, const std::filesystem::path& data_dir,
                       AppComponents components, const std::string& data_error)
    : VocarelApp(std::move(base_dir_), data_dir, std::make_unique<Settings>(data_dir), std::move(components),
                 data_error) {}

VocarelApp::VocarelApp(std::filesystem::path base_dir_, const std::filesystem::path& data_dir,
                       std::unique_ptr<Settings> settings_, AppComponents components,
                       const std::string& data_error)
    : base_dir(std::move(base_dir_)), settings(std::move(settings_)), _components(std::move(components)) {
  // Settings first: the language decides every text built below. The file is written on a
  // thread of its own; a failed write is shown from this thread.
  settings->write_in_background([this](const std::string& reason) {
    QMetaObject::invokeMethod(
        this, [this, reason] { _report_save_problem(std::runtime_error(reason)); }, Qt::QueuedConnection);
  });
  _drag_saves = std::make_unique<SaveCoalescer>([this] { settings->save(); },
                                                [this](std::chrono::milliseconds delay) {
                                                  QTimer::singleShot(delay, this, [this] {
                                                    try {
                                                      _drag_saves->due();
                                                    } catch (const std::exception& e) {
                                                      _report_save_problem(e);
                                                    }
                                                  });
                                                });
  // Always set, so that a stored value that is no language code gives the default language.
  set_language(settings->get(setting::LANGUAGE));
  use_qt_translations(get_language());

  // ui_queue exists from here on (a member); the callbacks below post into it.
  tts = _components.make_tts([this](const SpeechFailureReport& failure) {
    ui_queue.put(SpeechFailureEvent{failure.kind, failure.detail});
  });
  std::string voices_error;
  voices = _components.list_voices(voices_error);
  _voices_complete = !_components.list_all_voices;

  tones = _components.make_tone_player ? _components.make_tone_player() : nullptr;
  // The output's notes come from an audio thread; the window takes them on its own.
  if (_components.make_audio_output) {
    _audio_output = _components.make_audio_output([this](const AudioOutputNote& note) {
      QMetaObject::invokeMethod(
          this, [this, note] { _on_audio_output_note(note); }, Qt::QueuedConnection);
    });
  }
  SessionParts parts;
  parts.make_source = [this](SourceKind kind, SourceCallbacks callbacks) {
    switch (kind) {
      case SourceKind::tiktok:
        return _components.make_tiktok(std::move(callbacks));
      case SourceKind::twitch:
        return _components.make_twitch(std::move(callbacks));
      case SourceKind::kick:
        return _components.make_kick(std::move(callbacks));
      case SourceKind::youtube:
        break;
    }
    return _components.make_youtube(std::move(callbacks));
  };
  parts.speech = tts.get();
  parts.tones = tones.get();
  parts.debug_log = _debug_log_path();
  parts.data_dir = data_dir;
  // The system's region says which currency the streamer counts in.
  parts.own_currency = QLocale::system().currencySymbol(QLocale::CurrencyIsoCode).toStdString();
  parts.live_dropped_delay = std::chrono::milliseconds(_components.timings.live_dropped_ms);
  _session = std::make_unique<Session>(std::move(parts), ui_queue, static_cast<SessionListener&>(*this));

  voice_commands = _components.make_voice_commands(
      [this](const std::string& command_id, const std::string& heard_text) {
        ui_queue.put(VoiceCommandEvent{command_id, heard_text});
      },
      [this](VoiceStatus status, const std::string& detail) {
        ui_queue.put(VoiceStatusEvent{status, detail});
      });
  _apply_voice_command_language();

  icon_path = resource_dir(base_dir) / "assets" / "icon.ico";
  apply_theme(base_dir);
  root = new QWidget();
  _root_guard = root;
  root->setObjectName("main_window");
  root->installEventFilter(this);

  _build_window();
  _build_ui();
  _read_entries_from_cards();

  overlay = std::make_unique<ChatOverlay>(
      root, [this](const std::string& geometry) { _on_overlay_geometry_change(geometry); },
      [this](bool editable) { _on_overlay_editable_change(editable); });
  // A child object as well, so the overlay is found the way the window's widgets are. The
  // unique_ptr still deletes it first, which takes it off the children before ~QObject runs.
  overlay->setObjectName("chat_overlay");
  overlay->setParent(this);
  overlay->set_default_place([this](QSize size) { return _overlay_default_place(size); });
  if (_components.make_web_overlay) web_overlay = _components.make_web_overlay();
  _session->set_web_overlay(web_overlay.get());

  _load_settings_into_ui();
  _session->follow(*settings);
  _show_read_aloud();
  _follow_settings();
  _apply_tts_settings();
  _refresh_texts();
  if (!data_error.empty()) {
    _report_problem([reason = data_error, folder = data_dir.string()] {
      return t("problem_data_folder") + " (" + reason + "); " + t("problem_settings_kept_in") + " " + folder;
    });
  }
  if (const auto refusal = settings->refusal(); !refusal.empty())
    _report_problem([refusal] { return t("config_refused", {{"text", refusal}}); });
  if (const auto copy = settings->unreadable_copy(); !copy.empty())
    _report_problem([copy = path_text(copy)] { return t("config_unreadable", {{"text", copy}}); });
  if (!voices_error.empty())
    _report_problem([reason = voices_error] { return t("problem_local_voices") + " " + reason; });

  // A record wakes the interface thread as it is queued: a queued call on its event loop,
  // one per batch (the queue calls again only once a turn has found it empty). The first
  // turn still comes by itself, for a window never drawn to start its hot keys.
  ui_queue.set_wake([this] {
    QMetaObject::invokeMethod(
        this, [this] { _poll_queue(); }, Qt::QueuedConnection);
  });
  QTimer::singleShot(_components.timings.poll_ms, this, [this] { _poll_queue(); });
  // A window that is never drawn (started minimised) gets its local voices all the same.
  QTimer::singleShot(std::chrono::seconds(2), this, [this] { _read_all_voices(); });
  _queue_count_refresh.setSingleShot(true);
  connect(&_queue_count_refresh, &QTimer::timeout, this, [this] { _poll_queue(); });
  _autostart();
}

VocarelApp::~VocarelApp() {
  // The main window normally goes in _on_close; a test may drop the app without closing.
  ui_queue.set_wake({});              // a worker's record after this calls nothing of ours
  _hotkeys.reset();                   // its thread posts to this object; it ends before anything else goes
  settings->stop_telling_failures();  // the writer's thread posts to this object as well
  _audio_output.reset();              // so does the sound output's listener
  if (_components.page_speech) _components.page_speech->set_on_played({});  // and the speech worker's
  if (!_closing) _finish_drag_saves();
  finish_settings_saves();
  if (overlay) overlay->destroy();
  if (_root_guard) delete _root_guard.data();
}

void VocarelApp::_build_window() {
  root->setWindowTitle(QString::fromStdString(std::string(APP_NAME) + " " + display_version()));
  root->setMinimumSize(MAIN_WINDOW_MIN_WIDTH, MAIN_WINDOW_MIN_HEIGHT);
  set_background(root, palette_color("bg"));

  // The blocks of _build_ui stack in this column; a hidden line above them reports
  // settings that could not be saved.
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _problem_label = new QLabel(root);
  _problem_label->setObjectName("problem_label");
  _problem_label->setTextFormat(Qt::PlainText);  // paths and error texts from outside
  _problem_label->setWordWrap(true);
  set_text_color(_problem_label, QColor(Qt::white));
  set_background(_problem_label, palette_color("red_h"));
  _problem_label->setContentsMargins(20, 4, 20, 4);
  _problem_label->setVisible(false);
  column->addWidget(_problem_label);

  // Inside the work area of its screen, where it was left if that is still on a screen.
  QCoreApplication::processEvents();
  _place_main_window();
}

void VocarelApp::_set_window_icon() {
  if (!root) return;
  if (std::error_code ec; std::filesystem::exists(icon_path, ec)) {
    QIcon icon(QString::fromStdString(icon_path.string()));
    if (!icon.isNull()) root->setWindowIcon(icon);
  }
}

int VocarelApp::run() {
  root->show();
  return QApplication::exec();
}

QWidget* VocarelApp::main_window() const { return root; }

void VocarelApp::_read_all_voices() {
  if (!_all_voices_due || _closing || !_components.list_all_voices) return;
  _all_voices_due = false;
  using Catalogue = std::pair<std::vector<Voice>, std::string>;
  // A detached worker and a shared promise: closing the window never waits for the read.
  auto result = std::make_shared<std::promise<Catalogue>>();
  auto arrived = std::make_shared<std::future<Catalogue>>(result->get_future());
  std::thread([result, list = _components.list_all_voices] {
    std::string error;
    std::vector<Voice> all = list(error);
    result->set_value({std::move(all), std::move(error)});
  }).detach();
  auto* check = new QTimer(this);
  check->setInterval(20);
  QObject::connect(check, &QTimer::timeout, this, [this, check, arrived] {
    if (arrived->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    check->deleteLater();
    auto [all, error] = arrived->get();
    if (_closing) return;
    voices = std::move(all);
    _voices_complete = true;
    _reorder_voice_menus();  // the stored choices are found again among the new voices
    if (!error.empty())
      _report_problem([reason = error] { return t("problem_local_voices") + " " + reason; });
  });
  check->start();
}

bool VocarelApp::has_pending_reports() const { return !ui_queue.empty(); }

std::size_t VocarelApp::pending_report_count() const { return ui_queue.size(); }

void VocarelApp::_poll_queue() {
  if (_closing) return;
  _start_hotkeys();  // a window that was never drawn (started minimised) still gets its keys
  const auto started = std::chrono::steady_clock::now();
  const auto budget = std::chrono::milliseconds(_components.timings.poll_budget_ms);
  bool out_of_time = false;
  _in_poll = true;
  overlay->begin_batch();
  _session->begin_batch();
  while (auto event = ui_queue.get_nowait()) {
    // One bad record must not stop the others nor the next poll.
    try {
      _handle_event(*event);
    } catch (const std::exception& e) {
      std::cerr << "[Vocarel] falha ao tratar o evento " << event_kind(*event) << ": " << e.what()
                << std::endl;
    } catch (...) {
      std::cerr << "[Vocarel] falha ao tratar o evento " << event_kind(*event) << std::endl;
    }
    if (_closing) break;
    if (std::chrono::steady_clock::now() - started >= budget) {
      out_of_time = true;
      break;
    }
  }
  _in_poll = false;
  if (overlay) overlay->end_batch();
  _session->end_batch();
  _flush_logs();
  if (_closing) return;
  _update_queue_status();
  // What is left waits only for the window to paint and take input; the queue will not call
  // for it, since this turn did not find it empty. Otherwise the next record wakes us.
  if (out_of_time && !ui_queue.empty()) QTimer::singleShot(0, this, [this] { _poll_queue(); });
}

void VocarelApp::_handle_event(const Event& event) { _session->handle(event); }

void VocarelApp::queue_changed() {
  _refresh_reading_texts();  // the pause button's word, the counts and the title
}

void VocarelApp::unhandled(const Event& event) {
  if (const auto* voice_status = std::get_if<VoiceStatusEvent>(&event)) {
    _show_voice_status(voice_status->status, voice_status->detail);
  } else if (const auto* room = std::get_if<RoomFoundEvent>(&event)) {
    _room_found(*room);
  } else if (const auto* speech = std::get_if<SpeechFailureEvent>(&event)) {
    if (speech->kind == SpeechFailureKind::online_scheme_accepted) {
      // Kept for the next run, so that it starts with the scheme the service takes.
      if (const int scheme = std::atoi(speech->detail.c_str()); scheme > 0)
        _store(setting::EDGE_TOKEN_SCHEME, static_cast<long long>(scheme));
      return;
    }
    _report_problem([failure = SpeechFailureReport{speech->kind,
                                                   speech->detail}] { return speech_failure_text(failure); },
                    "speech");
  }
  // Any other kind is ignored.
}

bool VocarelApp::eventFilter(QObject* watched, QEvent* event) {
  if (watched == root && event->type() == QEvent::Paint && _window_icon_due) {
    _window_icon_due = false;
    // After this paint has reached the screen.
    QTimer::singleShot(0, this, [this] {
      _set_window_icon();
      _start_hotkeys();
      // The frame is known now: a title bar taller than assumed still stays on the screen.
      _hold_main_window_inside_screen();
      _geometry_remembered = true;
      _read_all_voices();
    });
  }
  if (watched == root && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
    _remember_main_window_geometry();
  if (watched == root && event->type() == QEvent::Close && !_closing) {
    event->ignore();  // _on_close destroys the window itself
    _on_close();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void VocarelApp::_on_close() {
  if (_closing) return;
  _finish_drag_saves();
  finish_settings_saves();
  _closing = true;
  _session->stop_all();
  voice_commands->stop();
  if (_hotkeys) _hotkeys->unbind_all();
  _flush_logs();
  if (_web_overlay_control) _web_overlay_control->shut_down();
  overlay->destroy();
  if (_root_guard) {
    QObject::connect(_root_guard.data(), &QObject::destroyed, qApp, [] { QCoreApplication::quit(); });
    _root_guard->deleteLater();
  }
  root = nullptr;
}

// ---- what the session shows ------------------------------------------------------------

void VocarelApp::source_status_shown(std::size_t slot, SourceStatus status, const std::string& detail,
                                     bool dropped) {
  _cards.at(slot)->show_status(status, detail, dropped);
}

void VocarelApp::log_line_added(const std::string& line) {
  _log_pending += QString::fromStdString(line);
  if (!_in_poll) _flush_logs();
}

void VocarelApp::overlay_message(const MessageEvent& shown) {
  overlay->add_message(shown.platform, shown.kind, shown.author, shown.text, shown.count, shown.amount);
}

void VocarelApp::viewer_counts_changed(const ViewerCounts& counts) { overlay->set_viewer_counts(counts); }

void VocarelApp::top_viewers_changed(const std::vector<std::string>& entries) {
  overlay->set_top_viewers(entries);
}

void VocarelApp::schedule(std::chrono::milliseconds delay, std::function<void()> task) {
  QTimer::singleShot(delay, this, std::move(task));
}

void VocarelApp::problem(const std::string& key, std::function<std::string()> words) {
  _report_problem(std::move(words), key);
}

void VocarelApp::problem_cleared(const std::string& key) { _clear_problem(key); }

void VocarelApp::_follow_settings() {
  // After the session's own listener: the rules it reads are new by then.
  settings->on_change([this](std::string_view section, std::string_view name) {
    if (_closing || !_root_guard) return;  // the cards may be gone; nothing is read any more
    if (section.empty()) {
      _show_read_aloud();
      if (name == setting::OVERLAY_ENABLED.name) _show_overlay_as_stored();
    } else if (section == setting::HOTKEYS) {
      _bind_hotkeys();
    }
  });
}

void VocarelApp::_storing(const std::function<void()>& write) {
  try {
    write();
  } catch (const std::exception& e) {
    _report_save_problem(e);
  }
}

void VocarelApp::finish_settings_saves() {
  _storing([this] { settings->finish_saves(); });
}

void VocarelApp::_report_save_problem(const std::exception& e) {
  std::cerr << "[Vocarel] " << e.what() << std::endl;
  // Our own sentence in the interface language; the system's reason stays as it came.
  _report_problem(
      [reason = std::string(e.what())] { return t("problem_settings_save") + " (" + reason + ")"; },
      "settings_save");
}

void VocarelApp::_request_drag_save() {
  try {
    _drag_saves->request();
  } catch (const std::exception& e) {
    _report_save_problem(e);
  }
}

void VocarelApp::_finish_drag_saves() {
  try {
    _drag_saves->flush();
  } catch (const std::exception& e) {
    _report_save_problem(e);
  }
}

void VocarelApp::_report_problem(std::function<std::string()> words, std::string kind) {
  const std::string message = words();
  const auto same = std::find_if(_problems.begin(), _problems.end(), [&](const ShownProblem& shown) {
    return shown.kind == kind && (!kind.empty() || shown.words() == message);
  });
  // Repeats of a failure already on the line (a full disk at every poll) do not flash it.
  if (same != _problems.end() && same->words() == message) return;
  if (same != _problems.end()) _problems.erase(same);
  _problems.insert(_problems.begin(), ShownProblem{std::move(kind), std::move(words)});
  // More than a few lines would push the window's controls away; the oldest is the most
  // likely to be over.
  constexpr std::size_t MAX_SHOWN_PROBLEMS = 5;
  if (_problems.size() > MAX_SHOWN_PROBLEMS) _problems.resize(MAX_SHOWN_PROBLEMS);
  _refresh_problem_text();
}

void VocarelApp::_clear_problem(const std::string& kind) {
  const auto before = _problems.size();
  std::erase_if(_problems, [&](const ShownProblem& shown) { return shown.kind == kind; });
  if (_problems.size() != before) _refresh_problem_text();
}

void VocarelApp::_refresh_problem_text() {
  if (!_problem_label) return;
  std::string text;
  for (const ShownProblem& shown : _problems) {
    if (!text.empty()) text += '\n';
    text += shown.words();
  }
  _problem_label->setText(QString::fromStdString(text));
  _problem_label->setVisible(!_problems.empty());
}

}  // namespace vocarel
