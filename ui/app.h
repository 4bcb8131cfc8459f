// VocarelApp: makes the components, builds the main window from its views (ui/views/) and
// drains the worker reports of ui_queue into the Session (core/session.h), which holds the
// live session's state and rules; what the session shows comes back through SessionListener.
// Its members are split by concern over app*.cpp files; all run on the interface thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/audio_output.h"
#include "core/event_queue.h"
#include "core/global_hotkeys.h"
#include "core/live_source.h"
#include "core/narration.h"
#include "core/page_speech.h"
#include "core/save_coalescer.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/source_callbacks.h"
#include "core/source_slots.h"
#include "core/speaking_rules.h"
#include "core/speech_failure.h"
#include "core/speech_queue.h"
#include "core/tone_player.h"
#include "core/version.h"
#include "core/voice_info.h"
#include "core/voice_listener.h"
#include "core/web_overlay.h"
#include "core/web_overlay_control.h"
#include "ui/views/log_panel.h"
#include "ui/views/settings_panel.h"
#include "ui/views/source_card.h"

class QWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QComboBox;
class QCheckBox;
class QGridLayout;
class QEvent;

namespace vocarel {

class ChatOverlay;
class OnOffSwitch;
class ValueSlider;

// The product name of the version line, as the window title and dialogs show it.
inline constexpr const char* APP_NAME = PRODUCT_NAME.data();

// Delays of the interface thread's timers; tests shorten them.
struct AppTimings {
  int poll_ms = 100;            // the first queue poll, and the speech counts' refresh while phrases wait
  int live_dropped_ms = 25000;  // a dropped live is announced when it is not back within this
  int copy_restore_ms = 1500;   // the copy button's feedback lasts this long
  // A poll hands records to the dispatcher for at most this long, then lets the window
  // paint and answer input before the next poll takes the rest; a burst of chat never
  // freezes it for longer than about one frame.
  int poll_budget_ms = 8;
  int web_overlay_retry_ms = 5000;  // a busy port of the browser overlay is tried again this often
};

// The main window's size when nothing is stored and the screen has room for it, and its
// smallest size, which with a frame fits a 1366x768 screen less a 40-pixel task bar. What
// does not fit the smallest height scrolls: the settings panel, never the log's last lines.
inline constexpr int MAIN_WINDOW_WIDTH = 980;
inline constexpr int MAIN_WINDOW_HEIGHT = 820;
inline constexpr int MAIN_WINDOW_MIN_WIDTH = 860;
// The source cards a row holds at most.
inline constexpr std::size_t CARDS_PER_ROW = 3;
// With more sources than that, each card's name field shares its title line, which leaves room
// for two cards a row; a last card alone takes the whole row.
inline constexpr std::size_t ONE_LINE_CARDS_PER_ROW = 2;
inline constexpr int MAIN_WINDOW_MIN_HEIGHT = 600;

// The components VocarelApp creates, as factories so tests can hand in fakes.
// default_components() (ui/default_components.cpp) gives the real ones.
struct AppComponents {
  // The speech queue tells the window of the phrases it could not speak through on_failure.
  std::function<std::unique_ptr<SpeechQueue>(SpeechFailureCallback on_failure)> make_tts;
  // The voice catalogue; a local synthesizer that cannot be opened leaves a message in error.
  std::function<std::vector<Voice>(std::string& error)> list_voices;
  // The whole catalogue, local voices included, read on a worker once the window is first
  // drawn (opening the local synthesizer would delay that frame); it then takes the place of
  // list_voices' catalogue. Absent: list_voices' catalogue is the whole one.
  std::function<std::vector<Voice>(std::string& error)> list_all_voices;
  std::function<std::unique_ptr<LiveSource>(SourceCallbacks)> make_tiktok;
  std::function<std::unique_ptr<LiveSource>(SourceCallbacks)> make_youtube;
  std::function<std::unique_ptr<LiveSource>(SourceCallbacks)> make_twitch;
  std::function<std::unique_ptr<LiveSource>(SourceCallbacks)> make_kick;
  std::function<std::unique_ptr<VoiceListener>(
      std::function<void(const std::string&, const std::string&)> on_command,
      std::function<void(VoiceStatus, const std::string&)> on_status)>
      make_voice_commands;
  std::function<std::unique_ptr<TonePlayer>()> make_tone_player;
  // The sound output's device list and choice; absent, the settings offer the default alone.
  std::function<std::unique_ptr<AudioOutput>(AudioOutputListener listener)> make_audio_output;
  // The browser-source overlay's server and the maker of its address token (128 random
  // bits as 32 hexadecimal digits); either may be absent, and the switch then says so.
  std::function<std::unique_ptr<WebOverlayServer>()> make_web_overlay;
  std::function<std::string()> make_web_overlay_token;
  // Speech in the browser-source page, shared with the speech queue and the overlay server;
  // absent, the page has no speech and its options change nothing.
  std::shared_ptr<PageSpeech> page_speech;
  // The desktop-wide key combinations of the queue's controls; absent means none are bound.
  std::function<std::unique_ptr<GlobalHotkeys>(PostToInterface post)> make_global_hotkeys;
  // Modal yes/no question parented to the main window; true for Yes.
  std::function<bool(QWidget* parent, const std::string& title, const std::string& text)> ask_yes_no;
  // Opens an address in the default web browser; the result is ignored.
  std::function<void(const std::string& url)> open_url;
  // Folder of the speech debug log, of the user's alone; empty means the current folder.
  std::filesystem::path temp_dir;
  AppTimings timings;
};

class VocarelApp : public QObject, private SessionListener {
  Q_OBJECT

 public:
  // data_error: why the data folder could not be used (the system's reason), shown once
  // in the window, worded in the interface language with data_dir as the folder in use.
  VocarelApp(std::filesystem::path base_dir, const std::filesystem::path& data_dir, AppComponents components,
             const std::string& data_error = {});
  // With the settings main has read already (config.json is read once per run).
  VocarelApp(std::filesystem::path base_dir, const std::filesystem::path& data_dir,
             std::unique_ptr<Settings> settings, AppComponents components,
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
  // How many reports wait; the benchmarks note it beside each stall.
  std::size_t pending_report_count() const;
  // Waits until every settings change so far is on the disk (a failure is shown as any
  // other); the close does it too, and tests before they read config.json.
  void finish_settings_saves();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // --- start-up and dispatch -------------------------------------------------------
  void _poll_queue();
  void _handle_event(const Event& event);
  void _on_close();

  // --- what the session shows (SessionListener) ------------------------------------
  void source_status_shown(std::size_t slot, SourceStatus status, const std::string& detail,
                           bool dropped) override;
  void log_line_added(const std::string& line) override;
  void overlay_message(const MessageEvent& shown) override;
  void viewer_counts_changed(const ViewerCounts& counts) override;
  void top_viewers_changed(const std::vector<std::string>& entries) override;
  void unhandled(const Event& event) override;
  void schedule(std::chrono::milliseconds delay, std::function<void()> task) override;
  void problem(const std::string& key, std::function<std::string()> words) override;
  void problem_cleared(const std::string& key) override;
  void queue_changed() override;

  // --- activity log panel and test row ----------------------------------------------
  // The log box's lines of one poll go in together here.
  void _flush_logs();

  // --- platform cards and source control -------------------------------------------
  void _build_platform_card(QWidget* parent, QGridLayout* grid, int row, int column, std::size_t slot,
                            int column_span);
  void _read_entries_from_cards();
  void _on_toggle_platform(std::size_t slot, bool enabled);
  void _on_apply_handle(std::size_t slot);
  void _autostart();
  // Keeps the chat room a source looked up, for the channel its card still names.
  void _room_found(const RoomFoundEvent& found);

  // --- header, settings panel and footer -------------------------------------------
  void _build_ui();
  void _build_header(QWidget* parent);
  void _build_settings_panel(QWidget* parent);
  void _build_footer(QWidget* parent);
  void _refresh_texts();
  void _on_language_change(const std::string& display_name);
  void _load_settings_into_ui();
  void _select_voice_in_menu(std::size_t narrator, const std::string& voice_id);
  std::optional<std::string> _voice_id_from_label(const std::string& label) const;
  void _apply_tts_settings();
  void _on_voice_change(std::size_t narrator, const std::string& label);
  void _on_slider_change(double value);
  // The native overlay shown or hidden as its stored switch says.
  void _show_overlay_as_stored();
  void _on_overlay_alpha_change(double value);
  void _on_toggle_overlay_edit();
  void _on_overlay_editable_change(bool editable);
  void _update_overlay_edit_button_text();
  void _on_overlay_geometry_change(const std::string& geometry);
  void _on_copy_pix();

  // --- voice menus, slider values, control names and tips (app_controls.cpp) ------
  QComboBox* _make_voice_menu(QWidget* parent);
  void _fill_voice_menu(QComboBox* menu);
  void _reorder_voice_menus();
  QPushButton* _make_hear_button(QWidget* parent, std::size_t narrator);
  void _on_hear_voice(std::size_t narrator);
  QLabel* _make_value_label(QWidget* parent, ValueSlider* slider,
                            const std::function<std::string(double)>& words);
  void _refresh_control_texts();
  // --- reading rules and the speech queue's controls (app_reading.cpp) ---------------
  void _build_queue_controls();
  void _on_queue_skip();
  void _on_queue_clear();
  void _on_queue_pause_toggle();
  void _set_queue_paused(bool paused);
  void _update_queue_status();
  // The title names the paused queue, so the task bar shows it too.
  void _update_window_title();
  // Each card's speaker as the rules the session follows say.
  void _show_read_aloud();
  // What the window does when a setting changes, whoever wrote it.
  void _follow_settings();
  void _refresh_reading_texts();
  void _apply_voice_command_language();
  void _show_reading_rules();
  // --- global hot keys (app_hotkeys.cpp) ----------------------------------------------
  // The keys' own connection to the window system and its first bindings wait for the
  // window's first paint (or the first poll, if it is never drawn): opening it took a few
  // milliseconds of the start-up.
  void _start_hotkeys();
  // Reads list_all_voices on a worker, once, and fills the voice menus when it is in.
  void _read_all_voices();
  void _bind_hotkeys();
  // A field waiting for keys holds every combination back until no field waits any more.
  void _on_hotkey_field_recording(bool recording);
  int _hotkey_fields_recording = 0;

  // --- voice command controls ------------------------------------------------------
  void _on_toggle_voice_commands(bool on);
  void _show_voice_command_list();
  void _show_voice_status(VoiceStatus status, const std::string& detail);

  // --- browser-source overlay ------------------------------------------------------
  void _build_web_overlay_row(SettingsPanel* panel);
  // The output device menu (app_audio_device.cpp): the default, the system's devices, and a
  // stored device that is not there marked as missing.
  // It ends the row of the volume and rate sliders.
  void _build_audio_device_menu(QWidget* row_widget, QHBoxLayout* row);
  void _load_audio_device_setting();
  void _fill_audio_device_menu();
  void _on_audio_device_chosen(int index);
  void _on_audio_output_note(const AudioOutputNote& note);
  void _refresh_audio_device_texts();
  void _load_web_overlay_settings();
  void _refresh_web_overlay_texts();
  // The page's speech options: the phrases sent to the page, and whether they play here too.
  void _on_toggle_page_speech();
  void _apply_page_speech();
  void _on_copy_web_overlay_url();

  // --- members ---------------------------------------------------------------------
  std::filesystem::path base_dir;
  std::unique_ptr<Settings> settings;
  EventQueue ui_queue;
  std::unique_ptr<SpeechQueue> tts;
  std::vector<Voice> voices;
  std::unique_ptr<Session> _session;  // the sources, the narration and what the overlays get
  std::unique_ptr<VoiceListener> voice_commands;
  std::unique_ptr<TonePlayer> tones;
  std::filesystem::path icon_path;
  QWidget* root = nullptr;

  std::array<SourceCard*, SOURCE_COUNT> _cards{};  // by slot
  SourceCard::Icons _card_icons;                   // drawn once, shared by the cards' speakers

  std::unique_ptr<ChatOverlay> overlay;
  std::unique_ptr<WebOverlayServer> web_overlay;
  std::unique_ptr<WebOverlayControl> _web_overlay_control;  // when it listens, on which port
  std::unique_ptr<AudioOutput> _audio_output;
  QCheckBox* chk_speech_to_page = nullptr;
  QCheckBox* chk_speech_local = nullptr;
  QLabel* audio_device_label = nullptr;
  QComboBox* audio_device_menu = nullptr;

  LogPanel* _log_panel = nullptr;  // the queue's row, the activity log and the test row

  // Reading rules and the queue's row above the log.
  QTimer _queue_count_refresh;              // armed while phrases wait: the worker changes the count unseen
  std::unique_ptr<GlobalHotkeys> _hotkeys;  // null without a maker

  // Header.
  QLabel* subtitle_label = nullptr;
  QLabel* language_label = nullptr;
  QComboBox* language_menu = nullptr;

  // Settings panel.
  SettingsPanel* _settings_panel = nullptr;
  // The voice menus and their labels, by narrator (NARRATORS).
  std::array<QLabel*, NARRATORS.size()> _voice_labels{};
  std::array<QComboBox*, NARRATORS.size()> _voice_menus{};
  QLabel* volume_label = nullptr;
  QLabel* rate_label = nullptr;
  ValueSlider* volume_slider = nullptr;
  ValueSlider* rate_slider = nullptr;
  QLabel* overlay_label = nullptr;
  QLabel* overlay_alpha_label = nullptr;
  OnOffSwitch* overlay_switch = nullptr;
  ValueSlider* overlay_alpha_slider = nullptr;
  QPushButton* overlay_edit_btn = nullptr;
  QLabel* voice_cmd_label = nullptr;
  OnOffSwitch* voice_cmd_switch = nullptr;
  QPushButton* voice_list_btn = nullptr;
  QLabel* voice_cmd_status = nullptr;
  QLabel* web_overlay_label = nullptr;
  OnOffSwitch* web_overlay_switch = nullptr;
  QLineEdit* web_overlay_url_entry = nullptr;
  QPushButton* web_overlay_copy_btn = nullptr;
  QLabel* web_overlay_hint = nullptr;
  QLabel* web_overlay_retry_note = nullptr;
  QLabel* web_overlay_port_label = nullptr;
  QLineEdit* web_overlay_port_box = nullptr;

  // Footer.
  QLabel* footer_follow_label = nullptr;
  QLabel* footer_pix_label = nullptr;
  QLineEdit* pix_entry = nullptr;
  QPushButton* footer_copy_btn = nullptr;

  // The "hear it" buttons by narrator key, and the labels that show the sliders' values.
  std::array<QPushButton*, NARRATORS.size()> _hear_buttons{};
  struct ValueLabel {
    QLabel* label;
    ValueSlider* slider;
    std::function<std::string(double)> words;
  };
  std::vector<ValueLabel> _value_labels;

  // Problems with the settings file, shown once each in a line at the top of the window.
  QLabel* _problem_label = nullptr;

  void _build_window();
  // The main window's place (app_geometry.cpp): opened inside a work area, held inside it
  // once the real frame is known, and stored at each move and resize after that.
  void _place_main_window();
  void _hold_main_window_inside_screen();
  void _remember_main_window_geometry();
  // Beside the main window, inside its screen's work area: the overlay with no place of its own.
  std::optional<QRect> _overlay_default_place(QSize size) const;
  bool _geometry_remembered = false;  // from the first paint on
  QRect _placed_geometry;
  // The window icon is decoded (all its sizes, up to 256 px) and handed to the window
  // manager once the window has drawn itself: it is not part of the first frame.
  void _set_window_icon();
  bool _window_icon_due = true;
  bool _all_voices_due = true;
  // The speech values as the user last set them, unrounded: the speech queue gets these,
  // never what a slider shows.
  double _speech_volume = setting::VOLUME.fallback;
  double _speech_rate = NEUTRAL_RATE;
  // The voice id each menu's entry stands for (first of its label), as the last choice or
  // load left it; absent while a menu shows "-".
  std::array<std::optional<std::string>, NARRATORS.size()> _shown_voice_ids;
  bool _voices_complete = false;  // the catalogue holds the local voices (or there are none to wait for)
  bool _hotkeys_due = true;
  // Stores a setting; a failed save is reported once and the handler goes on.
  template <typename Key, typename Value>
  void _store(const Key& key, const Value& value) {
    _storing([&] { settings->set(key, value); });
  }
  void _storing(const std::function<void()>& write);
  // The same for one step of a drag: held in memory at once, written through _drag_saves.
  template <typename Key, typename Value>
  void _store_during_drag(const Key& key, const Value& value) {
    settings->hold(key, value);
    _request_drag_save();
  }
  void _request_drag_save();
  // Writes what a drag left unwritten (at its release and at close).
  void _finish_drag_saves();
  // words gives the problem's text in the current language, so a language change rewords
  // the line. Every problem keeps its own line, newest first, so none hides another; a
  // problem of the same kind (or, without one, the same text) takes its predecessor's place.
  void _report_problem(std::function<std::string()> words, std::string kind = {});
  // The problem of that kind is over (the disk has room again): its line goes.
  void _clear_problem(const std::string& kind);
  void _refresh_problem_text();
  // A failed save: on standard error as it came, in the window in the interface language.
  void _report_save_problem(const std::exception& e);
  std::filesystem::path _debug_log_path() const;

  AppComponents _components;
  std::unique_ptr<SaveCoalescer> _drag_saves;
  QString _log_pending;   // log box lines of the poll under way
  bool _in_poll = false;  // inside _poll_queue: lines wait for _flush_logs
  struct ShownProblem {
    std::string kind;
    std::function<std::string()> words;
  };
  std::vector<ShownProblem> _problems;  // newest first
  bool _closing = false;
  QPointer<QWidget> _root_guard;
};

}  // namespace vocarel
