// Recording fakes of the application's components, a helper that builds a VocarelApp
// over them in a fresh settings folder, and the ways tests reach a built app: worker
// reports through the callbacks the app handed to the fakes, widgets by object name.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ui/app.h"
#include "ui/overlay.h"

namespace vocarel::testing {

struct SpeechRecord {
  std::vector<std::tuple<std::string, std::optional<std::string>, int, double>> configured;
  std::vector<std::pair<std::string, std::string>> spoken;    // narrator, text
  std::vector<std::pair<std::string, std::string>> previews;  // narrator, text
  std::vector<std::string> controls;  // "skip", "clear", "pause", "resume", "limits:<wait>/<size>"
  SpeechQueueCounts counts;           // what counts() answers; paused follows set_paused
};

class RecordingSpeechQueue : public SpeechQueue {
 public:
  explicit RecordingSpeechQueue(std::shared_ptr<SpeechRecord> record) : _record(std::move(record)) {}
  void configure(const std::string& narrator_key, std::optional<std::string> voice_id, int rate,
                 double volume) override {
    _record->configured.emplace_back(narrator_key, voice_id, rate, volume);
  }
  void speak(const std::string& narrator_key, const std::string& text) override {
    _record->spoken.emplace_back(narrator_key, text);
  }
  void preview(const std::string& narrator_key, const std::string& text) override {
    _record->previews.emplace_back(narrator_key, text);
  }
  void skip_current() override { _record->controls.push_back("skip"); }
  void clear_waiting() override { _record->controls.push_back("clear"); }
  void set_paused(bool paused) override {
    _record->controls.push_back(paused ? "pause" : "resume");
    _record->counts.paused = paused;
  }
  void set_limits(SpeechLimits limits) override {
    _record->controls.push_back("limits:" + std::to_string(limits.max_wait_s) + "/" +
                                std::to_string(limits.max_queue));
  }
  SpeechQueueCounts counts() const override { return _record->counts; }

 private:
  std::shared_ptr<SpeechRecord> _record;
};

struct SourceRecord {
  std::vector<std::string> calls;  // "start:<name>" or "stop"
  std::string name;
  std::string known_room;  // as the window last set it
  SourceCallbacks callbacks;
  LiveSource* source = nullptr;
};

// Behaves like a source without a worker: start remembers the name, stop reports "parado".
class FakeSource : public LiveSource {
 public:
  FakeSource(std::shared_ptr<SourceRecord> record, SourceCallbacks callbacks) : _record(std::move(record)) {
    _record->callbacks = std::move(callbacks);
    _record->source = this;
  }
  void start(const std::string& name) override {
    _record->calls.push_back("start:" + name);
    _record->name = name;
  }
  void stop() override {
    _record->calls.push_back("stop");
    if (_record->callbacks.on_status) _record->callbacks.on_status(SourceStatus::stopped, "");
  }
  std::string current_name() const override { return _record->name; }
  void set_known_room(const std::string& room) override { _record->known_room = room; }

 private:
  std::shared_ptr<SourceRecord> _record;
};

struct ListenerRecord {
  std::vector<std::string> calls;  // "start", "stop"
  CommandTable commands;
  std::string recognition_language;
  std::function<void(const std::string&, const std::string&)> on_command;
  std::function<void(VoiceStatus, const std::string&)> on_status;
};

class FakeVoiceListener : public VoiceListener {
 public:
  explicit FakeVoiceListener(std::shared_ptr<ListenerRecord> record) : _record(std::move(record)) {}
  void set_commands(const CommandTable& commands) override { _record->commands = commands; }
  void set_recognition_language(const std::string& language) override {
    _record->recognition_language = language;
  }
  void start() override { _record->calls.push_back("start"); }
  void stop() override {
    _record->calls.push_back("stop");
    if (_record->on_status) _record->on_status(VoiceStatus::stopped, "");
  }

 private:
  std::shared_ptr<ListenerRecord> _record;
};

struct ToneRecord {
  std::vector<std::pair<int, int>> played;
  int fail_at = -1;  // index of the tone that fails, or -1
};

class FakeTonePlayer : public TonePlayer {
 public:
  explicit FakeTonePlayer(std::shared_ptr<ToneRecord> record) : _record(std::move(record)) {}
  bool beep(int frequency_hz, int duration_ms) override {
    if (static_cast<int>(_record->played.size()) == _record->fail_at) return false;
    _record->played.emplace_back(frequency_hz, duration_ms);
    return true;
  }

 private:
  std::shared_ptr<ToneRecord> _record;
};

struct AudioOutputRecord {
  std::vector<std::string> devices;  // what the system lists
  std::vector<std::string> chosen;   // every choice handed to the output, in order
  AudioOutputListener listener;      // how the output tells the window of its device
};

class RecordingAudioOutput : public AudioOutput {
 public:
  RecordingAudioOutput(std::shared_ptr<AudioOutputRecord> record, AudioOutputListener listener)
      : _record(std::move(record)) {
    _record->listener = std::move(listener);
  }
  ~RecordingAudioOutput() override { _record->listener = {}; }
  RecordingAudioOutput(const RecordingAudioOutput&) = delete;
  RecordingAudioOutput& operator=(const RecordingAudioOutput&) = delete;
  std::vector<std::string> playback_devices() override { return _record->devices; }
  void choose(const std::string& device) override { _record->chosen.push_back(device); }

 private:
  std::shared_ptr<AudioOutputRecord> _record;
};

struct WebOverlayRecord {
  std::vector<std::string> calls;  // "start:<port>:<token>", "stop"
  std::vector<WebOverlayLine> lines;
  std::vector<std::string> viewer_lines;
  std::vector<ChatDeletion> removals;
  int picked_port = 43210;    // what a start with port 0 gets
  WebOverlayStart fail_with;  // error none: starts succeed
  bool running = false;
};

// A server that never listens: it records what the window starts, stops and hands over.
class RecordingWebOverlay : public WebOverlayServer {
 public:
  explicit RecordingWebOverlay(std::shared_ptr<WebOverlayRecord> record) : _record(std::move(record)) {}
  WebOverlayStart start(int port, const std::string& token) override {
    _record->calls.push_back("start:" + std::to_string(port) + ":" + token);
    if (_record->fail_with.error != WebOverlayStartError::none) return _record->fail_with;
    _record->running = true;
    return {port == 0 ? _record->picked_port : port, WebOverlayStartError::none, {}};
  }
  void stop() override {
    _record->calls.push_back("stop");
    _record->running = false;
  }
  bool running() const override { return _record->running; }
  void publish_line(const WebOverlayLine& line) override { _record->lines.push_back(line); }
  void publish_viewer_line(const std::string& viewer_line) override {
    _record->viewer_lines.push_back(viewer_line);
  }
  void remove_lines(const ChatDeletion& deletion) override { _record->removals.push_back(deletion); }

 private:
  std::shared_ptr<WebOverlayRecord> _record;
};

struct HotkeyRecord {
  std::vector<std::string> calls;  // "bind:<combination>", "unbind_all"
  std::map<std::string, std::function<void()>> bound;
  std::map<std::string, HotkeyBinding> refuse;  // combinations answered with another outcome
  PostToInterface post;
};

// Answers as the system would and keeps what is bound, so a test can press a combination.
class RecordingHotkeys : public GlobalHotkeys {
 public:
  explicit RecordingHotkeys(std::shared_ptr<HotkeyRecord> record) : _record(std::move(record)) {}
  HotkeyBinding bind(const KeyCombination& combination, std::function<void()> action) override {
    const std::string keys = format_key_combination(combination);
    _record->calls.push_back("bind:" + keys);
    if (const auto refused = _record->refuse.find(keys); refused != _record->refuse.end())
      return refused->second;
    if (_record->bound.contains(keys)) return HotkeyBinding::taken;
    _record->bound[keys] = std::move(action);
    return HotkeyBinding::bound;
  }
  void unbind_all() override {
    _record->calls.push_back("unbind_all");
    _record->bound.clear();
  }

 private:
  std::shared_ptr<HotkeyRecord> _record;
};

// Everything a test may look at after building the app over fakes.
struct Harness {
  std::filesystem::path folder;  // holds data/, tmp/ and base/
  std::shared_ptr<SpeechRecord> speech = std::make_shared<SpeechRecord>();
  // What the window gave the speech queue to report its failures with.
  SpeechFailureCallback speech_failures;
  std::vector<std::shared_ptr<SourceRecord>> tiktok_sources;  // [0] = "tiktok", [1] = "tiktok2"
  std::shared_ptr<SourceRecord> youtube_source = std::make_shared<SourceRecord>();
  std::shared_ptr<SourceRecord> twitch_source = std::make_shared<SourceRecord>();
  std::shared_ptr<SourceRecord> kick_source = std::make_shared<SourceRecord>();
  std::shared_ptr<ListenerRecord> listener = std::make_shared<ListenerRecord>();
  std::shared_ptr<ToneRecord> tones = std::make_shared<ToneRecord>();
  std::shared_ptr<WebOverlayRecord> web_overlay = std::make_shared<WebOverlayRecord>();
  std::shared_ptr<AudioOutputRecord> audio_output = std::make_shared<AudioOutputRecord>();
  std::shared_ptr<PageSpeech> page_speech = std::make_shared<PageSpeech>();  // the real one
  std::shared_ptr<HotkeyRecord> hotkeys = std::make_shared<HotkeyRecord>();
  std::string next_token = "0123456789abcdef0123456789abcdef";  // what the token maker gives
  std::vector<Voice> voices;
  // When set, the whole catalogue the window reads after its first frame, and how often it
  // was asked for (from the reading worker).
  std::optional<std::vector<Voice>> all_voices;
  std::shared_ptr<std::atomic<int>> all_voices_asked = std::make_shared<std::atomic<int>>(0);
  std::vector<std::string> questions;  // texts of the yes/no boxes asked
  bool answer_yes = true;
  std::vector<std::string> opened_urls;
  AppTimings timings{5, 200, 150};  // poll, live-dropped, copy restore (ms)
  QPointer<VocarelApp> built;       // the app build() made last, while it lives

  std::filesystem::path data_dir() const { return folder / "data"; }
  std::filesystem::path tmp_dir() const { return folder / "tmp"; }
  std::filesystem::path base_dir() const { return folder / "base"; }

  Harness();
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Writes data/config.json before the app is built.
  void write_config(const std::string& json) const;
  AppComponents components();
  std::unique_ptr<VocarelApp> build();
  // config.json once the app built last has written every change made so far.
  std::string read_config() const;
  std::string read_debug_log() const;

  // The record of the fake bound to a platform key: "tiktok", "tiktok2" or "youtube";
  // another key throws.
  SourceRecord& source(const std::string& key) const;
  // Posts a record the way its worker does, through the callback the app gave that source
  // (chosen by the record's platform key) or the voice listener; nothing is dispatched
  // until the app's next poll.
  void report(const Event& event) const;
  // A press of a bound combination, delivered through the window's post function as the
  // system's would be; false when nothing is bound to it.
  bool press_hotkey(const std::string& keys) const;
};

// The main window's widget of that object name and type; throws (failing the test) when
// there is none.
template <typename T>
T* find(const VocarelApp& app, const std::string& name) {
  QWidget* window = app.main_window();
  T* widget = window ? window->findChild<T*>(QString::fromStdString(name)) : nullptr;
  if (widget == nullptr) throw std::logic_error("the main window has no widget named " + name);
  return widget;
}

// The app's chat overlay (a child object of the app).
ChatOverlay& overlay_of(const VocarelApp& app);
// Runs the event loop until the app has dispatched every waiting report.
bool drained(const VocarelApp& app);

// Runs the event loop until pred() holds or timeout_ms passes; returns pred().
bool wait_until(const std::function<bool()>& pred, int timeout_ms = 2000);
// Runs the event loop for a while.
void pump(int ms);

}  // namespace vocarel::testing
