// VocarelApp construction, the ui_queue poll with its dispatcher, and the orderly close.
#include "ui/app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <future>
#include <iostream>
#include <thread>

#include "base/files/config_file.h"
#include "core/chat_text.h"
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
    : base_dir(std::move(base_dir_)),
      settings(std::move(settings_)),
      _components(std::move(components)),
      _activity_file(std::make_unique<ActivityFile>(data_dir)) {
  // Settings first: the language decides every text built below.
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

  for (std::size_t i = 0; i < SOURCE_COUNT; ++i) {
    const SourceSlot& slot = SOURCE_SLOTS[i];
    const std::string key(slot.key);
    SourceCallbacks callbacks = _callbacks_for(key);
    if (slot.kind == SourceKind::tiktok) {
      _top_viewers[key] = {};
      _sources[i] = _components.make_tiktok(std::move(callbacks));
    } else {
      callbacks.on_top_viewers = nullptr;  // YouTube has no top viewers
      _sources[i] = _components.make_youtube(std::move(callbacks));
    }
    _viewer_counts[key] = std::nullopt;
  }
  _last_comment.reset();

  voice_commands = _components.make_voice_commands(
      [this](const std::string& command_id, const std::string& heard_text) {
        ui_queue.put(VoiceCommandEvent{command_id, heard_text});
      },
      [this](VoiceStatus status, const std::string& detail) {
        ui_queue.put(VoiceStatusEvent{status, detail});
      });
  _apply_voice_command_language();
  tones = _components.make_tone_player ? _components.make_tone_player() : nullptr;

  icon_path = resource_dir(base_dir) / "assets" / "icon.ico";
  apply_theme(base_dir);
  root = new QWidget();
  _root_guard = root;
  root->setObjectName("main_window");
  root->installEventFilter(this);

  for (const SourceSlot& slot : SOURCE_SLOTS)
    _last_status[std::string(slot.key)] = {SourceStatus::stopped, ""};
  _build_window();
  _build_ui();

  overlay = std::make_unique<ChatOverlay>(
      root, [this](const std::string& geometry) { _on_overlay_geometry_change(geometry); },
      [this](bool editable) { _on_overlay_editable_change(editable); });
  // A child object as well, so the overlay is found the way the window's widgets are. The
  // unique_ptr still deletes it first, which takes it off the children before ~QObject runs.
  overlay->setObjectName("chat_overlay");
  overlay->setParent(this);
  if (_components.make_web_overlay) web_overlay = _components.make_web_overlay();

  _load_settings_into_ui();
  _load_reading_rules();
  _apply_tts_settings();
  _apply_source_toggles();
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
  ui_queue.set_wake({});  // a worker's record after this calls nothing of ours
  _hotkeys.reset();       // its thread posts to this object; it ends before anything else goes
  if (!_closing) _finish_drag_saves();
  if (overlay) overlay->destroy();
  if (_root_guard) delete _root_guard.data();
}

SourceCallbacks VocarelApp::_callbacks_for(const std::string& platform_key) {
  // The platform key is fixed by the callback, not by the source object.
  SourceCallbacks callbacks;
  // Chat text is bounded here, on the worker, before anything on the interface thread
  // (log, overlay, speech, the last comment) sees it: the window's one intake of it.
  callbacks.on_message = [this, platform_key](RecordKind kind, const std::string& author,
                                              const std::string& text) {
    ui_queue.put(bounded_record(MessageEvent{platform_key, kind, author, text}));
  };
  callbacks.on_status = [this, platform_key](SourceStatus status, const std::string& detail) {
    ui_queue.put(StatusEvent{platform_key, status, detail});
  };
  callbacks.on_viewer_count = [this, platform_key](long long count) {
    ui_queue.put(ViewerCountEvent{platform_key, count});
  };
  callbacks.on_top_viewers = [this, platform_key](const std::vector<std::string>& names) {
    TopViewersEvent record{platform_key, {}};
    record.names.reserve(names.size());
    for (const std::string& name : names)
      record.names.push_back(bounded_text(name, MAX_CHAT_NAME_CHARACTERS));
    ui_queue.put(std::move(record));
  };
  callbacks.on_gift = [this, platform_key](const std::string& author, const std::string& text,
                                           long long diamonds) {
    ui_queue.put(bounded_record(MessageEvent{platform_key, RecordKind::gift, author, text, diamonds}));
  };
  return callbacks;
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
  _flush_logs();
  if (_closing) return;
  _update_queue_status();
  // What is left waits only for the window to paint and take input; the queue will not call
  // for it, since this turn did not find it empty. Otherwise the next record wakes us.
  if (out_of_time && !ui_queue.empty()) QTimer::singleShot(0, this, [this] { _poll_queue(); });
}

void VocarelApp::_handle_event(const Event& event) {
  if (const auto* status = std::get_if<StatusEvent>(&event)) {
    const std::string& platform = status->platform;
    const SourceStatus prev = _last_status[platform].first;
    _last_status[platform] = {status->status, status->detail};
    const std::optional<long long> check = _live_drops.on_status(platform, prev, status->status);
    // A live that was read and went away looks unlike one not started yet, on the card
    // until it is back or stopped, and in the log once.
    if (check) {
      _dropped_lives.insert(platform);
      _append_log_line(live_dropped_log_line(platform, get_language(), now_hms()));
    } else if (status->status == SourceStatus::connected || status->status == SourceStatus::stopped) {
      _dropped_lives.erase(platform);
    }
    _set_status_text(platform, status->status, status->detail);
    if (status->status != SourceStatus::connected) {
      _viewer_counts[platform] = std::nullopt;
      overlay->set_viewer_counts(_viewer_counts);
      _publish_web_overlay_viewers();
    }
    if (is_tiktok_key(platform) && status->status != SourceStatus::connected) {
      _top_viewers[platform].clear();
      _update_top_viewers();
    }
    if (check) {
      QTimer::singleShot(_components.timings.live_dropped_ms, this,
                         [this, platform, id = *check] { _check_live_dropped(platform, id); });
    }
  } else if (const auto* message = std::get_if<MessageEvent>(&event)) {
    _append_log(message->platform, message->kind, message->author, message->text);
    _maybe_speak(message->platform, message->kind, message->author, message->text, message->diamonds);
    // An ignored user is never read, not even by the command that reads the last comment.
    if (!is_ignored_user(_speaking_rules, message->author))
      _last_comment = after_record(std::move(_last_comment), *message);
    // Both overlays show what overlay_record lets through: never an ignored user, banned
    // words masked.
    if (const auto shown = overlay_record(*message, _speaking_rules)) {
      if (var_overlay_enabled.get())
        overlay->add_message(shown->platform, shown->kind, shown->author, shown->text);
      _publish_web_overlay_line(shown->platform, shown->kind, shown->author, shown->text);
    }
  } else if (const auto* count = std::get_if<ViewerCountEvent>(&event)) {
    _viewer_counts[count->platform] = count->count;
    overlay->set_viewer_counts(_viewer_counts);
    _publish_web_overlay_viewers();
  } else if (const auto* top = std::get_if<TopViewersEvent>(&event)) {
    _top_viewers[top->platform] = top->names;
    _update_top_viewers();
  } else if (const auto* voice_status = std::get_if<VoiceStatusEvent>(&event)) {
    _show_voice_status(voice_status->status, voice_status->detail);
  } else if (const auto* command = std::get_if<VoiceCommandEvent>(&event)) {
    _on_voice_command(command->command_id, command->heard_text);
  } else if (const auto* speech = std::get_if<SpeechFailureEvent>(&event)) {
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
  _closing = true;
  for (const auto& source : _sources) source->stop();
  voice_commands->stop();
  if (_hotkeys) _hotkeys->unbind_all();
  _flush_logs();
  if (web_overlay) web_overlay->stop();
  overlay->destroy();
  if (_root_guard) {
    QObject::connect(_root_guard.data(), &QObject::destroyed, qApp, [] { QCoreApplication::quit(); });
    _root_guard->deleteLater();
  }
  root = nullptr;
}

void VocarelApp::_storing(const std::function<void()>& write) {
  try {
    write();
  } catch (const std::exception& e) {
    _report_save_problem(e);
  }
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
