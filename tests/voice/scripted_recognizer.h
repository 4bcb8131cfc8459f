// A speech recognizer driven by a script, for tests of the listener's worker. Each capture
// and each transcription takes the next step of its script; a step may block on a gate.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/recognizer.h"

namespace vocarel::testing {

// Opens once; a step waiting on it blocks until then.
class Gate {
 public:
  void open() {
    {
      std::lock_guard lock(_mutex);
      _open = true;
    }
    _changed.notify_all();
  }
  void wait() {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [&] { return _open; });
  }

 private:
  std::mutex _mutex;
  std::condition_variable _changed;
  bool _open = false;
};

class ScriptedRecognizer : public SpeechRecognizer {
 public:
  using ListenStep = std::function<AudioClip()>;
  using RecognizeStep = std::function<std::string()>;

  std::function<void()> on_find = [] {};
  std::function<void()> on_calibrate = [] {};

  void script_listen(ListenStep step) {
    std::lock_guard lock(_mutex);
    _listens.push_back(std::move(step));
  }
  void script_recognize(RecognizeStep step) {
    std::lock_guard lock(_mutex);
    _recognitions.push_back(std::move(step));
  }
  // A capture that hears a phrase which transcribes as `transcript`.
  void script_phrase(const std::string& transcript) {
    script_listen([] { return AudioClip{{1, 2, 3}, 16000}; });
    script_recognize([transcript] { return transcript; });
  }

  void use_default_microphone() override {
    ++finds;
    on_find();
  }
  void adjust_for_ambient_noise(int duration_ms) override {
    calibration_ms = duration_ms;
    ++calibrations;
    on_calibrate();
  }
  AudioClip listen(int start_timeout_ms, int phrase_limit_ms) override {
    last_start_timeout_ms = start_timeout_ms;
    last_phrase_limit_ms = phrase_limit_ms;
    ++listens;
    ListenStep step;
    {
      std::lock_guard lock(_mutex);
      if (!_listens.empty()) {
        step = std::move(_listens.front());
        _listens.pop_front();
      }
    }
    if (!step) {
      // Nobody speaks once the script has run out.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      throw WaitTimeoutError("silence");
    }
    return step();
  }
  std::string recognize(const AudioClip& /*audio*/, const std::string& language) override {
    {
      std::lock_guard lock(_mutex);
      _languages.push_back(language);
    }
    ++recognitions;
    RecognizeStep step;
    {
      std::lock_guard lock(_mutex);
      if (!_recognitions.empty()) {
        step = std::move(_recognitions.front());
        _recognitions.pop_front();
      }
    }
    if (!step) throw UnknownValueError("no words");
    return step();
  }

  std::vector<std::string> languages_seen() {
    std::lock_guard lock(_mutex);
    return _languages;
  }

  std::atomic<int> finds{0};
  std::atomic<int> calibrations{0};
  std::atomic<int> listens{0};
  std::atomic<int> recognitions{0};
  std::atomic<int> calibration_ms{0};
  std::atomic<int> last_start_timeout_ms{0};
  std::atomic<int> last_phrase_limit_ms{0};

 private:
  std::mutex _mutex;
  std::deque<ListenStep> _listens;
  std::deque<RecognizeStep> _recognitions;
  std::vector<std::string> _languages;
};

}  // namespace vocarel::testing
