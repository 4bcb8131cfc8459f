// VocarelApp: owns every component and all application state, builds the main window,
// and is the one place where worker reports meet the interface (through ui_queue).
// Its members are split by concern over app*.cpp files; all run on the interface thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/event_queue.h"
#include "core/live_drop_watch.h"
#include "core/live_source.h"
#include "core/narration.h"
#include "core/source_callbacks.h"
#include "core/speaking_rules.h"
#include "core/speech_queue.h"
#include "core/version.h"
#include "core/voice_info.h"
#include "core/voice_listener.h"
#include "platform/audio/tone_player.h"
#include "ui/bool_var.h"

class QWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QComboBox;
class QCheckBox;
class QPlainTextEdit;
class QFrame;
class QGridLayout;
class QBoxLayout;
class QHBoxLayout;
class QToolButton;
class QEvent;

namespace vocarel {

class ChatOverlay;
class OnOffSwitch;
class ValueSlider;

// The product name of the version line, as the window title and dialogs show it.
inline constexpr const char* APP_NAME = PRODUCT_NAME.data();

// Delays of the interface thread's timers; tests shorten them.
struct AppTimings {
  int poll_ms = 100;            // from the end of one queue poll to the next
  int live_dropped_ms = 25000;  // a dropped live is announced when nothing follows within this
  int copy_restore_ms = 1500;   // the copy button's feedback lasts this long
};

// The components VocarelApp creates, as factories so tests can hand in fakes.
// default_components() (ui/default_components.cpp) gives the real ones.
struct AppComponents {
  std::function<std::unique_ptr<SpeechQueue>()> make_tts;
  // The voice catalogue; a local synthesizer that cannot be opened leaves a message in error.
  std::function<std::vector<Voice>(std::string& error)> list_voices;
  std::function<std::unique_ptr<LiveSource>(SourceCallbacks)> make_tiktok;
  std::function<std::unique_ptr<LiveSource>(SourceCallbacks)> make_youtube;
  std::function<std::unique_ptr<VoiceListener>(
      std::function<void(const std::string&, const std::string&)> on_command,
      std::function<void(VoiceStatus, const std::string&)> on_status)>
      make_voice_commands;
  std::function<std::unique_ptr<TonePlayer>()> make_tone_player;
  // Modal yes/no question parented to the main window; true for Yes.
  std::function<bool(QWidget* parent, const std::string& title, const std::string& text)> ask_yes_no;
  // Opens an address in the default web browser; the result is ignored.
  std::function<void(const std::string& url)> open_url;
  // Folder of the speech debug log; empty means the system temporary folder.
  std::filesystem::path temp_dir;
  AppTimings timings;
};

class VocarelApp : public QObject {
  Q_OBJECT

 public:
  // data_error: why the data folder could not be used, shown once in the window.
  VocarelApp(std::filesystem::path base_dir, const std::filesystem::path& data_dir, AppComponents components,
             const std::string& data_error = {});
  ~VocarelApp() override;

  // Enters the event loop; returns when the main window has been destroyed.
  int run();

  // The main window (null once it is closed). Everything a user reaches in it carries a
  // stable object name, so tests and tools find it with findChild; the overlay is a child
  // object of the app itself (findChild<ChatOverlay*>() on the app).
  QWidget* main_window() const;

  // Whether worker reports wait in ui_queue for the next poll. Nothing in the window shows
  // this; tests wait on it instead of sleeping, and the soak bench to know it has drained.
  bool has_pending_reports() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // --- start-up and dispatch -------------------------------------------------------
  void _poll_queue();
  void _handle_event(const Event& event);
  void _on_close();

  // --- narration, alert and activity log -------------------------------------------
  void _append_log(const std::string& platform, RecordKind msg_kind, const std::string& author,
                   const std::string& text);
  void _maybe_speak(const std::string& platform, RecordKind msg_kind, const std::string& author,
                    const std::string& text, long long diamonds = 0);
  void _log_tts_debug(const std::string& debug_line);
  void _build_log_panel(QWidget* parent);
  void _on_test_message();
  void _check_live_dropped(const std::string& platform, long long epoch);
  void _alert_live_dropped(const std::string& platform);

  // --- platform cards and source control -------------------------------------------
  void _build_platform_card(QWidget* parent, QGridLayout* grid, const std::string& key,
                            const std::string& title, int column);
  void _set_status_text(const std::string& platform, SourceStatus status, const std::string& detail);
  void _on_toggle_platform(const std::string& key, bool enabled);
  void _on_apply_handle(const std::string& key);
  void _start_source(const std::string& key, const std::string& handle);
  void _update_top_viewers();
  void _autostart();

  // --- header, settings panel and footer -------------------------------------------
  void _build_ui();
  void _build_header(QWidget* parent);
  void _build_settings_panel(QWidget* parent);
  void _build_footer(QWidget* parent);
  void _refresh_texts();
  void _on_language_change(const std::string& display_name);
  void _load_settings_into_ui();
  void _select_voice_in_menu(const std::string& narrator_key, const std::string& voice_id);
  std::optional<std::string> _voice_id_from_label(const std::string& label) const;
  void _apply_tts_settings();
  void _apply_source_toggles();
  void _on_toggle_settings();
  void _on_voice_change(const std::string& narrator_key, const std::string& label);
  void _on_slider_change(double value);
  void _on_toggle_overlay();
  void _on_overlay_alpha_change(double value);
  void _on_toggle_overlay_edit();
  void _on_overlay_editable_change(bool editable);
  void _update_overlay_edit_button_text();
  void _on_overlay_geometry_change(const std::string& geometry);
  void _on_copy_pix();

  // --- reading rules and the speech queue's controls (app_reading.cpp) ---------------
  void _build_queue_controls(QWidget* parent, QBoxLayout* column);
  void _on_queue_skip();
  void _on_queue_clear();
  void _on_queue_pause_toggle();
  void _set_queue_paused(bool paused);
  void _update_queue_status();
  void _load_reading_rules();
  void _store_reading_rule(const char* key, const nlohmann::ordered_json& value);
  void _add_read_aloud_toggle(QWidget* title_line, QHBoxLayout* top, const std::string& key);
  void _show_read_aloud_state(const std::string& key);
  QPushButton* _make_rules_button(QWidget* parent);
  void _refresh_reading_texts();
  void _apply_voice_command_language();
  void _show_reading_rules();

  // --- voice command controls ------------------------------------------------------
  void _on_toggle_voice_commands();
  void _show_voice_command_list();
  void _on_voice_command(const std::string& command_id, const std::string& heard_text);
  void _show_voice_status(VoiceStatus status, const std::string& detail);

  // --- members ---------------------------------------------------------------------
  std::filesystem::path base_dir;
  std::unique_ptr<ConfigManager> config;
  EventQueue ui_queue;
  std::unique_ptr<SpeechQueue> tts;
  std::vector<Voice> voices;
  std::unique_ptr<LiveSource> tiktok;
  std::unique_ptr<LiveSource> tiktok2;
  std::unique_ptr<LiveSource> youtube;
  std::vector<std::pair<std::string, LiveSource*>> sources;  // "tiktok", "tiktok2", "youtube"
  std::map<std::string, std::optional<long long>> _viewer_counts;
  std::map<std::string, std::vector<std::string>> _top_viewers;
  LiveDropWatch _live_drops;
  std::map<std::string, std::pair<SourceStatus, std::string>> _last_status;
  std::optional<LastComment> _last_comment;
  std::unique_ptr<VoiceListener> voice_commands;
  std::unique_ptr<TonePlayer> tones;
  std::filesystem::path icon_path;
  QWidget* root = nullptr;

  std::map<std::string, QLabel*> _status_dots;
  std::map<std::string, QLabel*> _status_labels;
  std::map<std::string, QLineEdit*> _handle_entries;
  std::map<std::string, BoolVar> _enable_switches;
  std::map<std::string, QPushButton*> _apply_buttons;

  std::unique_ptr<ChatOverlay> overlay;

  // Log panel.
  QLabel* activity_label = nullptr;
  QPlainTextEdit* log_box = nullptr;
  QComboBox* test_platform_menu = nullptr;
  QLineEdit* test_entry = nullptr;
  QPushButton* test_button = nullptr;

  // Reading rules and the queue's row above the log.
  SpeakingRules _speaking_rules;
  SpeechQueueCounts _shown_queue_counts;
  bool _queue_paused = false;
  QLabel* queue_status_label = nullptr;
  QPushButton* queue_skip_btn = nullptr;
  QPushButton* queue_clear_btn = nullptr;
  QPushButton* queue_pause_btn = nullptr;
  QPushButton* rules_btn = nullptr;
  std::map<std::string, QToolButton*> _read_aloud_buttons;

  // Header.
  QLabel* subtitle_label = nullptr;
  QLabel* language_label = nullptr;
  QComboBox* language_menu = nullptr;

  // Settings panel.
  BoolVar var_comments, var_follows, var_gifts, var_announce_name;
  QCheckBox* chk_comments = nullptr;
  QCheckBox* chk_follows = nullptr;
  QCheckBox* chk_gifts = nullptr;
  QCheckBox* chk_announce_name = nullptr;
  QLabel* voice_tiktok_label = nullptr;
  QLabel* voice_youtube_label = nullptr;
  QComboBox* voice_tiktok_menu = nullptr;
  QComboBox* voice_youtube_menu = nullptr;
  QLabel* volume_label = nullptr;
  QLabel* rate_label = nullptr;
  ValueSlider* volume_slider = nullptr;
  ValueSlider* rate_slider = nullptr;
  QLabel* overlay_label = nullptr;
  QLabel* overlay_alpha_label = nullptr;
  BoolVar var_overlay_enabled{false};
  OnOffSwitch* overlay_switch = nullptr;
  ValueSlider* overlay_alpha_slider = nullptr;
  QPushButton* overlay_edit_btn = nullptr;
  QLabel* voice_cmd_label = nullptr;
  BoolVar var_voice_cmd_enabled{true};
  OnOffSwitch* voice_cmd_switch = nullptr;
  QPushButton* voice_list_btn = nullptr;
  QLabel* voice_cmd_status = nullptr;

  // Footer.
  QLabel* footer_follow_label = nullptr;
  QLabel* footer_pix_label = nullptr;
  QLineEdit* pix_entry = nullptr;
  QPushButton* footer_copy_btn = nullptr;

  // Problems with the settings file, shown once each in a line at the top of the window.
  QLabel* _problem_label = nullptr;

  void _build_window();
  // Stores a setting; a failed save is reported once and the handler goes on.
  void _store(std::initializer_list<std::string> keys, const nlohmann::ordered_json& value);
  void _report_problem(const std::string& message);
  SourceCallbacks _callbacks_for(const std::string& platform_key);
  std::filesystem::path _debug_log_path() const;

  AppComponents _components;
  std::string _last_problem;
  bool _closing = false;
  QPointer<QWidget> _root_guard;
};

// Left/top edges that centre a window on a screen, each by floor division.
std::pair<int, int> centred_origin(int screen_width, int screen_height, int width, int height);

}  // namespace vocarel
