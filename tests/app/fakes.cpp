/*
 * Builds the app under test on fake components and lets a test act as the outside world. Each
 * factory gives the app a fake tied to a record held by the harness, so the test can still read
 * and drive that record once the app owns the fake. An event passed to report() goes through the
 * callbacks the app supplied. The app then holds it in a queue, so a test must run the event loop
 * with drained(), wait_until() or pump() before checking the result.
 */
#include "fakes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace vocarel::testing {

Harness::Harness() {
  std::random_device rd;
  // The random suffix gives each harness its own folder, so settings left by one test are not read
  // by another.
  folder = std::filesystem::temp_directory_path() / ("vocarel_app_test_" + std::to_string(rd()));
  std::filesystem::create_directories(data_dir());
  std::filesystem::create_directories(tmp_dir());
  std::filesystem::create_directories(base_dir());
  tiktok_sources = {std::make_shared<SourceRecord>(), std::make_shared<SourceRecord>()};
}

Harness::~Harness() {
  // The error_code overload reports a failed removal through ec, where the other overload would
  // throw out of a destructor and end the test program.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

void Harness::write_config(const std::string& json) const {
  // The temporary stream closes at the end of this statement, so the JSON is on disk before a
  // following build() reads it.
  std::ofstream(data_dir() / "config.json", std::ios::binary) << json;
}

// Most factories capture this, so the harness must outlive the app; a fixture declares it before
// the app pointer.
AppComponents Harness::components() {
  AppComponents c;
  c.make_tts = [this](SpeechFailureCallback on_failure) {
    speech_failures = std::move(on_failure);
    return std::make_unique<RecordingSpeechQueue>(speech);
  };
  c.list_voices = [this](std::string&) { return voices; };
  if (all_voices) {
    c.list_all_voices = [all = *all_voices, asked = all_voices_asked](std::string&) {
      ++*asked;
      return all;
    };
  }
  // Shared by copies of the factory and fresh for each build: the first call takes record 0, the
  // second record 1, and a third would throw from at(). A second app from the same harness starts
  // at record 0 again.
  auto next_tiktok = std::make_shared<size_t>(0);
  c.make_tiktok = [this, next_tiktok](SourceCallbacks callbacks) {
    return std::make_unique<FakeSource>(tiktok_sources.at((*next_tiktok)++), std::move(callbacks));
  };
  c.make_youtube = [this](SourceCallbacks callbacks) {
    return std::make_unique<FakeSource>(youtube_source, std::move(callbacks));
  };
  c.make_twitch = [this](SourceCallbacks callbacks) {
    return std::make_unique<FakeSource>(twitch_source, std::move(callbacks));
  };
  c.make_kick = [this](SourceCallbacks callbacks) {
    return std::make_unique<FakeSource>(kick_source, std::move(callbacks));
  };
  c.make_voice_commands = [this](auto on_command, auto on_status) {
    listener->on_command = on_command;
    listener->on_status = on_status;
    return std::make_unique<FakeVoiceListener>(listener);
  };
  c.make_tone_player = [this] { return std::make_unique<FakeTonePlayer>(tones); };
  c.make_web_overlay = [this] { return std::make_unique<RecordingWebOverlay>(web_overlay); };
  c.make_audio_output = [this](AudioOutputListener listener) {
    return std::make_unique<RecordingAudioOutput>(audio_output, std::move(listener));
  };
  // The token is read when the app asks for it, while timings below is copied now, so a test must
  // change timings before build().
  c.make_web_overlay_token = [this] { return next_token; };
  c.page_speech = page_speech;
  c.make_global_hotkeys = [this](PostToInterface post) {
    hotkeys->post = std::move(post);
    return std::make_unique<RecordingHotkeys>(hotkeys);
  };
  c.ask_yes_no = [this](QWidget*, const std::string&, const std::string& text) {
    questions.push_back(text);
    return answer_yes;
  };
  c.open_url = [this](const std::string& url) { opened_urls.push_back(url); };
  c.temp_dir = tmp_dir();
  c.timings = timings;
  return c;
}

std::unique_ptr<VocarelApp> Harness::build() {
  auto app = std::make_unique<VocarelApp>(base_dir(), data_dir(), components());
  built = app.get();
  return app;
}

namespace {
// A file that cannot be opened gives an empty string, not an error.
std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}
}  // namespace

std::string Harness::read_config() const {
  if (built) built->finish_settings_saves();
  return slurp(data_dir() / "config.json");
}
std::string Harness::read_debug_log() const { return slurp(tmp_dir() / "vocarel_tts_debug.log"); }

// False means that the app has not bound these keys; otherwise the bound action goes through the
// app's own post function.
bool Harness::press_hotkey(const std::string& keys) const {
  const auto bound = hotkeys->bound.find(keys);
  if (bound == hotkeys->bound.end()) return false;
  hotkeys->post(bound->second);
  return true;
}

SourceRecord& Harness::source(const std::string& key) const {
  if (key == "tiktok") return *tiktok_sources.at(0);
  if (key == "tiktok2") return *tiktok_sources.at(1);
  if (key == "youtube") return *youtube_source;
  if (key == "twitch") return *twitch_source;
  if (key == "kick") return *kick_source;
  throw std::logic_error("no source has the platform key " + key);
}

namespace {

template <typename Callback, typename... Args>
void call(const Callback& callback, const char* what, Args&&... args) {
  // Names the missing callback in the failure, where calling an empty std::function would only
  // throw bad_function_call.
  if (!callback) throw std::logic_error(std::string("the app gave no ") + what + " callback");
  callback(std::forward<Args>(args)...);
}

}  // namespace

void Harness::report(const Event& event) const {
  if (const auto* e = std::get_if<StatusEvent>(&event)) {
    call(source(e->platform).callbacks.on_status, "on_status", e->status, e->detail);
  } else if (const auto* e = std::get_if<MessageEvent>(&event)) {
    // Gifts take the gift callback when the app gave one, as the TikTok source does.
    const SourceCallbacks& callbacks = source(e->platform).callbacks;
    const bool plain = e->kind == RecordKind::comment || e->kind == RecordKind::gift ||
                       e->kind == RecordKind::follow || e->kind == RecordKind::share;
    // A gift with no on_gift callback counts as plain, so it falls through to on_message and loses
    // its diamonds.
    if (e->kind == RecordKind::gift && callbacks.on_gift) {
      call(callbacks.on_gift, "on_gift", e->author, e->text, e->diamonds);
    } else if (!plain && callbacks.on_record) {
      // The kinds with fields of their own (amounts, counts) come whole, as the sources post them.
      call(callbacks.on_record, "on_record", *e);
    } else {
      call(callbacks.on_message, "on_message", e->kind, e->author, e->text);
    }
  } else if (const auto* e = std::get_if<ViewerCountEvent>(&event)) {
    call(source(e->platform).callbacks.on_viewer_count, "on_viewer_count", e->count);
  } else if (const auto* e = std::get_if<TopViewersEvent>(&event)) {
    call(source(e->platform).callbacks.on_top_viewers, "on_top_viewers", e->names);
  } else if (const auto* e = std::get_if<VoiceStatusEvent>(&event)) {
    call(listener->on_status, "listener on_status", e->status, e->detail);
  } else if (const auto* e = std::get_if<VoiceCommandEvent>(&event)) {
    call(listener->on_command, "listener on_command", e->command_id, e->heard_text);
  } else if (const auto* e = std::get_if<SpeechFailureEvent>(&event)) {
    call(speech_failures, "speech on_failure", SpeechFailureReport{e->kind, e->detail});
  } else if (const auto* e = std::get_if<RoomFoundEvent>(&event)) {
    call(source(e->platform).callbacks.on_room_found, "on_room_found", e->name, e->room);
  } else {
    throw std::logic_error("no component reports a record of kind " + event_kind(event));
  }
}

ChatOverlay& overlay_of(const VocarelApp& app) {
  // The lookup needs both the type and the object name to match, and searches nested children too.
  auto* overlay = app.findChild<ChatOverlay*>("chat_overlay");
  if (overlay == nullptr) throw std::logic_error("the app has no chat overlay");
  return *overlay;
}

bool drained(const VocarelApp& app) {
  return wait_until([&] { return !app.has_pending_reports(); });
}

// The predicate is tested before the clock, so a condition that already holds returns true without
// running any events, and one met during the last pass still counts.
bool wait_until(const std::function<bool()>& pred, int timeout_ms) {
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    if (timer.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

// Runs for the full time with no early exit, which suits checks that something does not happen,
// such as a disarmed warning staying quiet.
void pump(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

}  // namespace vocarel::testing
