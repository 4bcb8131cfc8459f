// The listener's worker against a scripted recognizer: its reports, its single worker, stop,
// and how each failure of the microphone, the capture and the transcription is handled.
#include "core/voice_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/voice_command_tables.h"
#include "tests/voice/scripted_recognizer.h"
#include "tests/voice/test_wait.h"

namespace vocarel {
namespace {

using testing::Gate;
using testing::ScriptedRecognizer;
using testing::wait_until;

// Equality leaves out the thread, so an expected record built by status() or command() with an
// empty thread id equals one that add() stamped. Tests that care who reported compare the thread
// field on its own.
struct Record {
  std::string kind;  // "status" or "command"
  std::string first;
  std::string second;
  std::thread::id thread;
  bool operator==(const Record& o) const { return kind == o.kind && first == o.first && second == o.second; }
};

// Lets gtest print a failed comparison as status(erro, text) instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Record& r) {
  return out << r.kind << "(" << r.first << ", " << r.second << ")";
}

// Collects what the listener reports, in order of arrival. The callbacks capture this object's
// address, so a Recorder must outlive the listener and any worker that can still call them.
// Reports arrive from the worker and, for stop, from the test's own thread, so every access to the
// list takes the lock.
class Recorder {
 public:
  CommandCallback commands() {
    // The thread id stays empty here; add() fills it in.
    return [this](const std::string& id, const std::string& text) { add({"command", id, text, {}}); };
  }
  VoiceStatusCallback statuses() {
    return [this](VoiceStatus status, const std::string& detail) {
      add({"status", std::string(status_word(status)), detail, {}});
    };
  }
  // Returns a copy made under the lock, so a test can index and compare it while the worker goes
  // on reporting.
  std::vector<Record> all() {
    std::lock_guard lock(_mutex);
    return _records;
  }
  std::size_t size() { return all().size(); }

 private:
  void add(Record record) {
    // Taken inside the callback, so it names the thread that made the report and not the one that
    // later reads it.
    record.thread = std::this_thread::get_id();
    std::lock_guard lock(_mutex);
    _records.push_back(std::move(record));
  }
  std::mutex _mutex;
  std::vector<Record> _records;
};

// Builds an expected record. The thread id can stay empty because equality ignores it.
Record status(std::string word, std::string detail = "") {
  return {"status", std::move(word), std::move(detail), {}};
}
Record command(std::string id, std::string heard) { return {"command", std::move(id), std::move(heard), {}}; }

// The first three values differ from each other, so the first test below would notice two of them
// being swapped on the way to the recognizer. The one-millisecond pause keeps the scripted capture
// failures from slowing the tests.
constexpr VoiceTimings FAST{
    .calibration_ms = 11, .start_timeout_ms = 22, .phrase_limit_ms = 33, .capture_failure_pause_ms = 1};

class VoiceCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recognizer = std::make_shared<ScriptedRecognizer>();
    // A weak pointer counts the owners without becoming one, which is what worker_ended() and
    // TearDown() rely on.
    watched = recognizer;
    listener =
        std::make_unique<VoiceCommands>(recorder.commands(), recorder.statuses(), "pt-BR", recognizer, FAST);
    listener->set_commands(VOICE_COMMANDS);
  }
  // Every worker must be gone before the recorder is: it holds the recognizer until it ends.
  void TearDown() override {
    // Drops the two owners the fixture knows of, the listener and its own pointer. Whatever still
    // keeps the recognizer alive after that is a worker. Both resets do nothing if the test has
    // already done them.
    listener.reset();
    recognizer.reset();
    EXPECT_TRUE(wait_until([&] { return watched.expired(); })) << "a worker is still running";
  }
  // Two owners remain when no worker runs: the fixture's pointer and the listener's. A running
  // worker is the third. This works only while the fixture still holds both, and it is also true
  // before the first start, so call it after a point where the worker is known to have run.
  bool worker_ended() {
    return wait_until([&] { return watched.use_count() == 2; });
  }

  // Declared first and so destroyed last, after the listener whose callbacks point into it.
  Recorder recorder;
  std::shared_ptr<ScriptedRecognizer> recognizer;
  std::weak_ptr<ScriptedRecognizer> watched;
  std::unique_ptr<VoiceCommands> listener;
};

// The second phrase holds no command and leaves no record. The third contains phrases of both
// commands but yields only greet, so three phrases give three records: one status and two
// commands.
TEST_F(VoiceCommandsTest, ListensAndDeliversTheFirstCommandOfEachPhrase) {
  recognizer->script_phrase("Olá Francisca");
  recognizer->script_phrase("bom dia chat");
  recognizer->script_phrase("oi francisca leia o ultimo comentario");
  listener->start();
  // The third record comes from the third phrase, so once it is there all three transcriptions
  // have been requested and the language list below is complete.
  ASSERT_TRUE(wait_until([&] { return recorder.size() >= 3; }));
  const std::vector<Record> expected = {status("ouvindo"), command("greet", "Olá Francisca"),
                                        command("greet", "oi francisca leia o ultimo comentario")};
  EXPECT_EQ(recorder.all(), expected);
  EXPECT_NE(recorder.all()[0].thread, std::this_thread::get_id()) << "reports come from the worker";
  EXPECT_EQ(recognizer->calibration_ms, FAST.calibration_ms);
  EXPECT_EQ(recognizer->last_start_timeout_ms, FAST.start_timeout_ms);
  EXPECT_EQ(recognizer->last_phrase_limit_ms, FAST.phrase_limit_ms);
  EXPECT_EQ(recognizer->languages_seen(), std::vector<std::string>(3, "pt-BR"));
  listener->stop();
}

// The fixture built the listener for pt-BR, so seeing de-DE alone shows that the setter replaced
// the constructor's language before the first request.
TEST_F(VoiceCommandsTest, ANewRecognitionLanguageServesTheNextPhrase) {
  listener->set_recognition_language("de-DE");
  listener->set_commands(voice_commands_for("de"));
  recognizer->script_phrase("Hallo Francisca überspringen");
  listener->start();
  ASSERT_TRUE(wait_until([&] { return recorder.size() >= 2; }));
  EXPECT_EQ(recorder.all()[1], command(std::string(SKIP_COMMAND), "Hallo Francisca überspringen"));
  EXPECT_EQ(recognizer->languages_seen(), std::vector<std::string>{"de-DE"});
  listener->stop();
}

// Does without the fixture because each case needs its own recognizer, with the failure installed
// before the worker starts.
TEST(VoiceCommandsMicrophone, FailuresReportTheirTextAndEndTheWorker) {
  struct Case {
    const char* name;
    std::string message;
    // Installs the failure in the recognizer. The same message is thrown and later expected as the
    // detail of the error report, so the text must pass through unchanged.
    std::function<void(ScriptedRecognizer&, const std::string&)> fail;
  };
  const std::vector<Case> cases = {
      {"no microphone", "No microphone was found",
       [](ScriptedRecognizer& r, const std::string& m) { r.on_find = [m] { throw MicrophoneError(m); }; }},
      {"calibration", "Could not open the microphone: busy",
       [](ScriptedRecognizer& r, const std::string& m) {
         r.on_calibrate = [m] { throw MicrophoneError(m); };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    auto recognizer = std::make_shared<ScriptedRecognizer>();
    c.fail(*recognizer, c.message);
    std::weak_ptr<ScriptedRecognizer> watched = recognizer;
    VoiceCommands listener(recorder.commands(), recorder.statuses(), "pt-BR", recognizer, FAST);
    // The same count as in the fixture: the local pointer and the listener's make two, and a
    // worker would be a third.
    const auto worker_ended = [&] { return wait_until([&] { return watched.use_count() == 2; }); };

    listener.start();
    // Once the worker has ended no more reports can come, so the exact comparison below cannot
    // miss a late one.
    ASSERT_TRUE(worker_ended());
    const Record failure = status("erro", c.message);
    // The error is the sole report: "ouvindo" is not announced when the microphone or its
    // calibration fails, and no capture is attempted.
    EXPECT_EQ(recorder.all(), std::vector<Record>{failure});
    EXPECT_EQ(recognizer->listens, 0);

    listener.start();  // no retry by itself, but a new start tries again
    ASSERT_TRUE(worker_ended());
    EXPECT_EQ(recorder.all(), (std::vector<Record>{failure, failure}));
    EXPECT_EQ(recognizer->finds, 2);
  }
}

TEST_F(VoiceCommandsTest, StartWhileRunningKeepsOneWorker) {
  // Holds the worker inside its first capture, so the third start surely meets a running worker.
  // The scripted capture refers to this local gate, so the worker must have ended before the test
  // returns.
  Gate capture;
  recognizer->script_listen([&]() -> AudioClip {
    capture.wait();
    throw WaitTimeoutError("silence");
  });
  listener->start();
  listener->start();
  ASSERT_TRUE(wait_until([&] { return recognizer->listens == 1; }));
  listener->start();
  capture.open();
  listener->stop();
  ASSERT_TRUE(worker_ended());
  // The microphone is looked up once per worker, so one lookup means one worker. The number of
  // captures would prove nothing, as the worker may begin more of them between the gate's opening
  // and the stop.
  EXPECT_EQ(recognizer->finds, 1);
  EXPECT_EQ(recorder.all(), (std::vector<Record>{status("ouvindo"), status("parado")}));
}

TEST_F(VoiceCommandsTest, StopReportsParadoAtOnceOnTheCallersThread) {
  listener->stop();  // no worker has ever run
  // Checked without waiting: stop() has made its report by the time it returns.
  ASSERT_EQ(recorder.size(), 1u);
  EXPECT_EQ(recorder.all()[0], status("parado"));
  EXPECT_EQ(recorder.all()[0].thread, std::this_thread::get_id());

  Gate capture;
  recognizer->script_listen([&]() -> AudioClip {
    capture.wait();
    // One sample is enough, since the scripted transcription does not depend on the audio.
    return AudioClip{{1}, 16000};
  });
  recognizer->script_recognize([] { return std::string("oi francisca"); });
  listener->start();
  ASSERT_TRUE(wait_until([&] { return recognizer->listens == 1; }));
  listener->stop();
  // The gate is still closed here, so the worker cannot have left its capture, and the third
  // record can only come from the stop() call itself.
  ASSERT_EQ(recorder.size(), 3u) << "parado comes before the capture returns";
  EXPECT_EQ(recorder.all()[2].thread, std::this_thread::get_id());

  // A restart while the old worker is still capturing does nothing, and that worker then ends
  // without transcribing what it captured.
  listener->start();
  capture.open();
  ASSERT_TRUE(worker_ended());
  EXPECT_EQ(recognizer->finds, 1);
  // The clip captured before the stop is thrown away, so the scripted "oi francisca" has not been
  // asked for.
  EXPECT_EQ(recognizer->recognitions, 0);
  EXPECT_EQ(recorder.all(), (std::vector<Record>{status("parado"), status("ouvindo"), status("parado")}));

  listener->start();
  // With the old worker gone, a start makes a new one: a second microphone lookup and a fourth
  // record.
  ASSERT_TRUE(wait_until([&] { return recognizer->finds == 2 && recorder.size() == 4; }));
  EXPECT_EQ(recorder.all()[3], status("ouvindo"));
  listener->stop();
}

// The counterpart of the test above: here stop arrives during the transcription instead of the
// capture. The request is already under way, so its command is delivered, and it comes after
// "parado" in the list.
TEST_F(VoiceCommandsTest, CommandUnderTranscriptionAtStopIsStillDelivered) {
  Gate transcription;
  recognizer->script_listen([] { return AudioClip{{1}, 16000}; });
  recognizer->script_recognize([&] {
    transcription.wait();
    return std::string("oi fran");
  });
  listener->start();
  // Makes sure the worker is inside the transcription before stop() is called. Stopping earlier
  // would have the clip discarded, as in the previous test.
  ASSERT_TRUE(wait_until([&] { return recognizer->recognitions == 1; }));
  listener->stop();
  transcription.open();
  ASSERT_TRUE(worker_ended());
  EXPECT_EQ(recorder.all(),
            (std::vector<Record>{status("ouvindo"), status("parado"), command("greet", "oi fran")}));
}

// Capture failures stay silent; a failing request is said (see the next test) and listening
// goes on either way.
TEST_F(VoiceCommandsTest, EveryCaptureAndTranscriptionFailureKeepsListening) {
  // Three captures fail in different ways, and none of them may leave a record or end the worker.
  recognizer->script_listen([]() -> AudioClip { throw WaitTimeoutError("silence"); });
  recognizer->script_listen(
      []() -> AudioClip { throw MicrophoneError("The microphone stopped sending audio"); });
  recognizer->script_listen([]() -> AudioClip { throw std::runtime_error("driver hiccup"); });
  // One clip for each of the four scripted transcriptions below.
  for (int i = 0; i < 4; ++i) recognizer->script_listen([] { return AudioClip{{1}, 16000}; });
  recognizer->script_recognize([]() -> std::string { throw UnknownValueError("no words"); });
  recognizer->script_recognize([]() -> std::string { throw RequestError("Recognition connection failed"); });
  recognizer->script_recognize([]() -> std::string { throw RecognizerError("unreadable answer"); });
  recognizer->script_recognize([] { return std::string("qual foi o último comentário"); });
  listener->start();
  ASSERT_TRUE(wait_until([&] { return recorder.size() >= 5; }));
  // The unknown-words answer adds nothing, and the next two failures are reported with their own
  // text. The successful answer then brings a fresh "ouvindo" ahead of its command, because an
  // error had been shown.
  EXPECT_EQ(recorder.all(),
            (std::vector<Record>{status("ouvindo"), status("erro", "Recognition connection failed"),
                                 status("erro", "unreadable answer"), status("ouvindo"),
                                 command("read_last_comment", "qual foi o último comentário")}));
  EXPECT_EQ(recognizer->recognitions, 4);
  // The script holds seven captures, three failing and four with a clip, so a ninth shows the
  // worker going on well past its end.
  ASSERT_TRUE(wait_until([&] { return recognizer->listens > 8; })) << "still listening afterwards";
  listener->stop();
}

TEST_F(VoiceCommandsTest, ARefusedRequestIsSaidOncePerReasonUntilTheServiceAnswersAgain) {
  // Typed as std::function, like limited and the result of timed_out, because the braced list in
  // the loop below needs one common element type and every lambda has a type of its own.
  const std::function<std::string()> refused = []() -> std::string {
    throw RequestError("Recognition request failed: HTTP 403 (access refused)");
  };
  const std::function<std::string()> limited = []() -> std::string {
    throw RequestError("Recognition request failed: HTTP 429");
  };
  // The same time-out, worded with the milliseconds it happened to wait.
  const auto timed_out = [](int ms) {
    return std::function<std::string()>([ms]() -> std::string {
      throw RequestError("Recognition connection failed: Operation timed out after " + std::to_string(ms) +
                         " milliseconds with 0 bytes received");
    });
  };
  for (int i = 0; i < 11; ++i) recognizer->script_listen([] { return AudioClip{{1}, 16000}; });
  // The order matters. The repeated 403 is silent, the 429 is a new reason, and the 499 ms
  // time-out counts as the same reason as the 500 ms one. The last 403 is silent too, although
  // other reasons came in between, so comparing with the latest error alone would not pass.
  for (auto answer : {refused, refused, limited, timed_out(500), timed_out(499), refused})
    recognizer->script_recognize(answer);
  recognizer->script_recognize([]() -> std::string { throw UnknownValueError("no words"); });  // it answered
  // After an answer the reasons start afresh, so this 403 is said again and the one after it is
  // not.
  recognizer->script_recognize(refused);
  recognizer->script_recognize(refused);
  recognizer->script_recognize([] { return std::string("oi fran"); });
  listener->start();
  ASSERT_TRUE(wait_until([&] { return recorder.size() >= 8; }));
  // Eight records from ten scripted transcriptions: the first "ouvindo", three distinct errors,
  // "ouvindo" for the wordless answer, the 403 said anew, then "ouvindo" and the command for the
  // recognized phrase.
  EXPECT_EQ(recorder.all(), (std::vector<Record>{
                                status("ouvindo"),
                                status("erro", "Recognition request failed: HTTP 403 (access refused)"),
                                status("erro", "Recognition request failed: HTTP 429"),
                                status("erro",
                                       "Recognition connection failed: Operation timed out after 500 "
                                       "milliseconds with 0 bytes received"),
                                status("ouvindo"),
                                status("erro", "Recognition request failed: HTTP 403 (access refused)"),
                                status("ouvindo"),
                                command("greet", "oi fran"),
                            }));
  listener->stop();
}

// A command finished after stop is still delivered, but a failure is not: an error after "parado"
// would make a stopped listener look as if it were in trouble.
TEST_F(VoiceCommandsTest, ARequestThatFailsAfterStopSaysNothingAfterParado) {
  Gate transcription;
  recognizer->script_listen([] { return AudioClip{{1}, 16000}; });
  recognizer->script_recognize([&]() -> std::string {
    transcription.wait();
    throw RequestError("Recognition connection failed: refused");
  });
  listener->start();
  ASSERT_TRUE(wait_until([&] { return recognizer->recognitions == 1; }));
  listener->stop();
  transcription.open();
  ASSERT_TRUE(worker_ended());
  EXPECT_EQ(recorder.all(), (std::vector<Record>{status("ouvindo"), status("parado")}));
}

TEST_F(VoiceCommandsTest, NewTableTakesEffectAtTheNextPhrase) {
  // Keeps the second phrase back until the new table is in place; otherwise the worker could match
  // it against the old one.
  Gate second_phrase;
  recognizer->script_phrase("oi francisca");
  recognizer->script_listen([&] {
    second_phrase.wait();
    return AudioClip{{1}, 16000};
  });
  recognizer->script_recognize([] { return std::string("oi francisca"); });
  listener->start();
  ASSERT_TRUE(wait_until([&] { return recorder.size() == 2; }));
  // The heard text stays the same for both phrases, so the change from greet to wave can only come
  // from the table.
  listener->set_commands({{"wave", {"francisca"}}});
  second_phrase.open();
  ASSERT_TRUE(wait_until([&] { return recorder.size() == 3; }));
  EXPECT_EQ(recorder.all()[2], command("wave", "oi francisca"));
  listener->stop();
}

TEST_F(VoiceCommandsTest, WorkerOutlivesItsListenerSafely) {
  listener->start();
  // Waits until the worker is well into its listening loop, so that the listener is destroyed
  // under a running worker.
  ASSERT_TRUE(wait_until([&] { return recognizer->listens > 2; }));
  listener.reset();  // no stop: the worker sees the flag and ends on its own
  recognizer.reset();
  // worker_ended() would not do here, as both owners it counts on are gone; an expired pointer
  // shows that the worker let go as well.
  EXPECT_TRUE(wait_until([&] { return watched.expired(); }));
  // Destroying the listener reports nothing, whereas stop() would have added "parado".
  EXPECT_EQ(recorder.all(), std::vector<Record>{status("ouvindo")});
}

}  // namespace
}  // namespace vocarel
