// The session with no window and no Qt: records in, what the streamer would see and hear
// out, through a recording listener, a recording speech queue and sources that only count.
#include "core/session.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "core/i18n.h"
#include "core/voice_command_tables.h"

namespace vocarel {
namespace {

namespace fs = std::filesystem;

// The defaulted comparison lets a test check a whole vector of phrases, order included, in one
// EXPECT_EQ that fails on a wrong narrator as well as on a wrong text.
struct Spoken {
  std::string narrator;
  std::string phrase;
  bool operator==(const Spoken&) const = default;
};

// Stands in for the speech queue and keeps what it was given. spoken and origins are parallel:
// entry i of one belongs to entry i of the other, so whatever adds to or erases from one must do
// the same to the other, or remove_waiting would match a deletion against the wrong phrase.
class RecordingQueue : public SpeechQueue {
 public:
  void configure(const std::string& narrator, std::optional<std::string> voice, int rate,
                 double volume) override {
    // Written as "narrator=voice@rate/volume", with "-" for a missing voice. std::to_string gives
    // a double six decimals, so a volume of 0.5 is expected as "0.500000".
    configured.push_back(narrator + "=" + voice.value_or("-") + "@" + std::to_string(rate) + "/" +
                         std::to_string(volume));
  }
  void speak(const std::string& narrator, const std::string& text) override {
    spoken.push_back({narrator, text});
    // An empty origin for a phrase that came without one keeps the two vectors the same length.
    origins.emplace_back();
  }
  void speak_from(const std::string& narrator, const std::string& text, const PhraseOrigin& origin) override {
    spoken.push_back({narrator, text});
    origins.push_back(origin);
  }
  // Takes back, like the real queue, the phrases not yet spoken that the deletion covers.
  std::size_t remove_waiting(const ChatDeletion& deletion) override {
    std::size_t removed = 0;
    // Goes from the last index to the first, so an erase moves only entries already looked at. The
    // test before the decrement ends the loop at 0 without wrapping the unsigned index, and an
    // empty queue skips it.
    for (std::size_t i = spoken.size(); i-- > 0;) {
      if (!deletion.covers(origins[i].platform, origins[i].message_id, origins[i].sender)) continue;
      spoken.erase(spoken.begin() + static_cast<long>(i));
      origins.erase(origins.begin() + static_cast<long>(i));
      ++removed;
    }
    return removed;
  }
  void preview(const std::string& narrator, const std::string& /*text*/) override {
    // A preview goes to calls, not to spoken, so it can't upset a test that counts phrases.
    calls.push_back("preview:" + narrator);
  }
  void skip_current() override { calls.push_back("skip"); }
  void clear_waiting() override { calls.push_back("clear"); }
  void set_paused(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
  void set_limits(SpeechLimits given) override {
    // Each call adds "wait/queue", such as "60/5", so the size of the vector also shows how often
    // the limits were sent.
    limits.push_back(std::to_string(given.max_wait_s) + "/" + std::to_string(given.max_queue));
  }
  // Returns whatever the test put in shown_counts; nothing here works the numbers out from spoken.
  SpeechQueueCounts counts() const override { return shown_counts; }

  std::vector<Spoken> spoken;
  std::vector<PhraseOrigin> origins;
  std::vector<std::string> calls;
  std::vector<std::string> configured;
  std::vector<std::string> limits;
  SpeechQueueCounts shown_counts;
};

// Stands in for a live source with no network. It posts nothing by itself: tests speak for it
// through callbacks_made.
class CountingSource : public LiveSource {
 public:
  void start(const std::string& name) override { _name = name; }
  // Only counts. The name stays as start left it, so current_name() after a stop still gives the
  // last name started, and a test must look at stops to see that a source was stopped.
  void stop() override { ++stops; }
  std::string current_name() const override { return _name; }
  int stops = 0;

 private:
  std::string _name;
};

class RecordingTones : public TonePlayer {
 public:
  bool beep(int frequency_hz, int /*duration_ms*/) override {
    beeps.push_back(frequency_hz);
    // Reports success at once and plays nothing, so a run of beeps takes no time and ends up in
    // beeps in order.
    return true;
  }
  std::vector<int> beeps;
};

// Stands in for the server behind the OBS page: it opens no port, echoes the one asked for and
// says it is running even if start was not called.
class RecordingWebOverlay : public WebOverlayServer {
 public:
  WebOverlayStart start(int port, const std::string& /*token*/) override {
    WebOverlayStart started;
    started.port = port;
    return started;
  }
  void stop() override {}
  bool running() const override { return true; }
  void publish_line(const WebOverlayLine& line) override { lines.push_back(line.tag + " " + line.text); }
  void publish_viewer_line(const std::string& line) override { viewer_lines.push_back(line); }
  void remove_lines(const ChatDeletion& deletion) override {
    // Joined as "platform/message/sender". A deletion of one message with no sender therefore ends
    // in a slash, as in "twitch/m2/".
    removals.push_back(deletion.platform + "/" + deletion.message_id + "/" + deletion.sender);
  }
  std::vector<std::string> lines;
  std::vector<std::string> removals;
  std::vector<std::string> viewer_lines;
};

// Writes down what the session tells its window. Most calls append to a list, while the viewer
// counts and top viewers keep only the latest value, since each call replaces the one before.
class RecordingListener : public SessionListener {
 public:
  void source_status_shown(std::size_t slot, SourceStatus status, const std::string& detail,
                           bool dropped) override {
    // Reads "key:status:detail", with ":dropped" added for a dropped live. An empty detail leaves
    // two colons together, as in "tiktok2:aguardando::dropped".
    statuses.push_back(std::string(SOURCE_SLOTS[slot].key) + ":" + std::string(status_word(status)) + ":" +
                       detail + (dropped ? ":dropped" : ""));
  }
  void log_line_added(const std::string& line) override { log.push_back(line); }
  // Keeps the author alone, so the native overlay's checks tell who was shown and in what order;
  // the wording is checked on the web lines.
  void overlay_message(const MessageEvent& shown) override { overlay.push_back(shown.author); }
  void viewer_counts_changed(const ViewerCounts& counts) override { last_counts = counts; }
  void top_viewers_changed(const std::vector<std::string>& entries) override { top = entries; }
  void unhandled(const Event& event) override { passed_on.push_back(event_kind(event)); }
  // Holds the task instead of running it. A test looks at the delay and then calls the task by
  // hand, so a wait of 25 seconds costs nothing and its moment is exact.
  void schedule(std::chrono::milliseconds delay, std::function<void()> task) override {
    delays.push_back(delay);
    tasks.push_back(std::move(task));
  }
  void problem(const std::string& key, std::function<std::string()> /*words*/) override {
    problems.push_back(key);
  }
  void problem_cleared(const std::string& /*key*/) override {}
  void queue_changed() override { ++queue_changes; }

  std::vector<std::string> statuses, log, overlay, passed_on, problems, top;
  // Empty until the session first reports, and at() throws for a platform not in it, so a test
  // must cause a report before it reads one.
  ViewerCounts last_counts;
  int queue_changes = 0;
  std::vector<std::chrono::milliseconds> delays;
  std::vector<std::function<void()>> tasks;
};

// Builds a real session on the recording parts, with a temporary folder of its own for each test,
// so logs and settings don't pass from one test to the next.
struct SessionFixture : ::testing::Test {
  SessionFixture() {
    // The expected phrases and log words are Portuguese. Set before the session is built, and
    // again for each test, whatever language the last one left.
    set_language("pt");
    // mkdtemp writes the folder's name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vocarel-session-XXXXXX";
    folder = mkdtemp(pattern);
    SessionParts parts;
    // Each slot's callbacks and source are kept in the order the session asks for them, so the
    // same index serves both vectors: 0 is tiktok, 1 tiktok2, 2 youtube and 3 twitch.
    parts.make_source = [this](SourceKind /*kind*/, SourceCallbacks callbacks) {
      callbacks_made.push_back(std::move(callbacks));
      auto source = std::make_unique<CountingSource>();
      // The session owns the source; this is a plain pointer for looking at it, good only while
      // the session lives.
      sources.push_back(source.get());
      return source;
    };
    parts.speech = &queue;
    parts.tones = &tones;
    parts.debug_log = folder / "debug.log";
    parts.data_dir = folder;
    session = std::make_unique<Session>(std::move(parts), records, listener);
    session->set_web_overlay(&web);
  }
  ~SessionFixture() override {
    // The session goes before the folder, since its debug log and data are in there.
    session.reset();
    fs::remove_all(folder);
  }

  // What the sources posted, handed to the session as a poll would.
  void drain() {
    session->begin_batch();
    while (auto event = records.get_nowait()) session->handle(*event);
    session->end_batch();
  }
  // Reads the file afresh on each call. If nothing has been logged and there is no file, the
  // result is an empty string, which is how a test checks for silence.
  std::string debug_log() const {
    std::ifstream in(folder / "debug.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder;
  EventQueue records;
  RecordingQueue queue;
  RecordingTones tones;
  RecordingWebOverlay web;
  RecordingListener listener;
  std::vector<SourceCallbacks> callbacks_made;
  std::vector<CountingSource*> sources;
  // Declared last, so the queue, tones, overlay and listener it was given are built before it and
  // outlive it.
  std::unique_ptr<Session> session;
};

TEST_F(SessionFixture, EachSlotsCallbacksPostRecordsUnderItsOwnKey) {
  ASSERT_EQ(sources.size(), SOURCE_COUNT);
  // An empty callback converts to false; calling it would throw, so a source for this slot must
  // test it first.
  EXPECT_FALSE(callbacks_made[2].on_top_viewers);  // YouTube names no top viewers
  callbacks_made[1].on_message(RecordKind::follow, "Bia", "comecou a seguir");
  callbacks_made[2].on_status(SourceStatus::connected, "canal");
  // The two accounts post apart, and the session joins them into one list: two names from the
  // first and one from the second make the three expected below.
  callbacks_made[0].on_top_viewers({"ana", "bia"});
  callbacks_made[1].on_top_viewers({"caio"});
  drain();
  ASSERT_EQ(listener.log.size(), 1u);
  EXPECT_NE(listener.log[0].find("(tiktok2/seguidor)"), std::string::npos) << listener.log[0];
  EXPECT_EQ(listener.statuses, (std::vector<std::string>{"youtube:conectado:canal"}));
  // Both TikTok accounts' names, first account first, each isolated as shown.
  ASSERT_EQ(listener.top.size(), 3u);
  // U+2068 and U+2069 open and close a Unicode isolate, so a name written right to left can't
  // reorder the text around it.
  EXPECT_EQ(listener.top[2], "TikTok 2: \u2068caio\u2069");
}

TEST_F(SessionFixture, AMessageIsLoggedSpokenByItsNarratorRememberedAndFedToBothOverlays) {
  session->set_overlay_shown(true);
  // Comes from the second account but is spoken by the "tiktok" narrator, which both accounts
  // share. The chat shorthand is put into words for speech only: "vc" becomes "voce" and "kkkk"
  // becomes "hahaha".
  session->handle(MessageEvent{"tiktok2", RecordKind::comment, "Ana", "vc e demais kkkk"});
  session->handle(MessageEvent{"tiktok", RecordKind::gift, "Caio", "enviou 3x Rosa"});
  session->handle(MessageEvent{"youtube", RecordKind::follow, "Bia", ""});

  EXPECT_EQ(listener.log.size(), 3u);
  EXPECT_EQ(queue.spoken[0], (Spoken{"tiktok", "Ana disse: voce e demais hahaha"}));
  EXPECT_EQ(queue.spoken[1].narrator, "tiktok");
  EXPECT_EQ(queue.spoken[2].narrator, "youtube");
  // The debug log names the source, tiktok2, and not the narrator that read it.
  EXPECT_NE(debug_log().find("platform=tiktok2 kind=comment phrase='Ana disse: voce e demais hahaha'"),
            std::string::npos);
  ASSERT_TRUE(session->last_comment());
  // Holds the text as typed, not as spoken, and the gift and the follow handled after it did not
  // replace it.
  EXPECT_EQ(session->last_comment()->text, "vc e demais kkkk");
  // Gifts never reach an overlay.
  EXPECT_EQ(listener.overlay, (std::vector<std::string>{"Ana", "Bia"}));
  ASSERT_EQ(web.lines.size(), 2u);
  EXPECT_EQ(web.lines[0], "[TikTok 2] \u2068vc e demais kkkk\u2069");

  // The test row: logged, spoken and shown, but never the last comment.
  session->set_overlay_shown(false);
  session->test_message("youtube", "oi");
  EXPECT_EQ(queue.spoken.back(), (Spoken{"youtube", "Teste disse: oi"}));
  EXPECT_EQ(session->last_comment()->text, "vc e demais kkkk");
  EXPECT_EQ(listener.overlay.size(), 2u);  // the native overlay is hidden
  EXPECT_EQ(web.lines.size(), 3u);
}

TEST_F(SessionFixture, TheReadingTogglesDecideSpeechAndReachTheSourcesByKind) {
  session->set_reading_toggles({false, false, false, true});
  EXPECT_FALSE(sources[0]->read_follows);
  EXPECT_FALSE(sources[1]->read_gifts);
  EXPECT_FALSE(sources[2]->read_comments);
  // Though the follows toggle is off, as slot 0 shows, this source keeps its flag on.
  EXPECT_TRUE(sources[2]->read_follows);  // YouTube has no follows to hold back
  session->handle(MessageEvent{"tiktok", RecordKind::comment, "Ana", "oi"});
  session->handle(MessageEvent{"tiktok", RecordKind::share, "Bia", ""});
  // The toggles stop the reading, not the log: both records are there.
  EXPECT_EQ(listener.log.size(), 2u);
  EXPECT_TRUE(queue.spoken.empty());
  // With no phrase spoken, no phrase is written to the debug log either.
  EXPECT_EQ(debug_log(), "");
}

TEST_F(SessionFixture, PaidOnlySpeaksThePaidKindsWhileChatIsStillLoggedAndShown) {
  SpeakingRules rules;
  rules.events.paid_only = true;
  session->set_speaking_rules(rules);
  session->set_overlay_shown(true);
  session->handle(MessageEvent{"tiktok", RecordKind::comment, "Ana", "oi"});
  session->handle(MessageEvent{"tiktok", RecordKind::follow, "Bia", ""});
  session->handle(MessageEvent{"twitch", RecordKind::gift, "Caio", "enviou 100 bits"});
  EXPECT_EQ(listener.log.size(), 3u);
  // The paid gift is missing here although it is the one record read aloud: what is spoken and
  // what is shown are decided apart.
  EXPECT_EQ(listener.overlay, (std::vector<std::string>{"Ana", "Bia"}));
  ASSERT_EQ(queue.spoken.size(), 1u);
  EXPECT_EQ(queue.spoken[0].phrase, "Caio enviou 100 bits");
}

TEST_F(SessionFixture, TheLikesThresholdReachesTheTikTokSourcesAndTikToksKindsAreSpokenByTheirRules) {
  SpeakingRules rules;
  rules.events.likes = true;
  rules.events.likes_threshold = 7;
  rules.events.questions = false;
  session->set_speaking_rules(rules);
  EXPECT_EQ(sources[0]->likes_threshold, 7);  // the sources add each viewer's likes up to it
  EXPECT_EQ(sources[1]->likes_threshold, 7);
  MessageEvent likes{"tiktok", RecordKind::like, "Ana", "enviou 7 curtidas"};
  // The number travels in its own field beside the ready-made text. Here it equals the threshold
  // of 7, which is enough for the likes to be read.
  likes.count = 7;
  MessageEvent subscription{"tiktok2", RecordKind::subscription, "Bia", "assinou (2 meses)"};
  subscription.count = 2;
  session->handle(likes);
  session->handle(subscription);
  session->handle(MessageEvent{"tiktok", RecordKind::question, "Caio", "que horas?"});
  EXPECT_EQ(listener.log.size(), 3u);  // a question not read is still logged
  ASSERT_EQ(queue.spoken.size(), 2u);
  EXPECT_EQ(queue.spoken[0].phrase, "Ana enviou 7 curtidas!");
  EXPECT_EQ(queue.spoken[1].phrase, "Bia assina ha 2 meses, muito obrigado!");
}

TEST_F(SessionFixture, TikToksSubscriptionsLikesAndQuestionsAreWordedWholeOnBothOverlays) {
  session->set_overlay_shown(true);
  set_language("en");
  MessageEvent likes{"tiktok", RecordKind::like, "Ana", "sent 1,500 likes"};
  likes.count = 1500;
  session->handle(likes);  // likes not read: logged only
  EXPECT_EQ(listener.log.size(), 1u);
  EXPECT_TRUE(listener.overlay.empty());
  EXPECT_TRUE(web.lines.empty());
  SpeakingRules rules;
  // The same likes record is handled before and after this switch, so the rule alone makes the
  // difference between logged only and shown on both overlays.
  rules.events.likes = true;
  session->set_speaking_rules(rules);
  session->handle(likes);
  session->handle(MessageEvent{"tiktok2", RecordKind::subscription, "Bia", "subscribed"});
  session->handle(MessageEvent{"tiktok", RecordKind::question, "Caio", "what time?"});
  session->handle(MessageEvent{"tiktok", RecordKind::share, "Duda", "shared the live"});  // not shown
  // The lines were worded when each record was handled, so going back to Portuguese here leaves
  // the stored English text as it is.
  set_language("pt");
  EXPECT_EQ(listener.overlay, (std::vector<std::string>{"Ana", "Bia", "Caio"}));
  EXPECT_EQ(web.lines,
            (std::vector<std::string>{"[TikTok 1] \u2068Ana\u2069 sent 1,500 likes!",
                                      "[TikTok 2] \u2068Bia\u2069 subscribed!",
                                      "[TikTok 1] \u2068Caio\u2069 asks: \u2068what time?\u2069"}));
}

TEST_F(SessionFixture, AnEventIsOneWordedLineOnBothOverlaysAndItsMessageIsMasked) {
  set_language("en");
  SpeakingRules rules;
  // The banned word is treated in two ways: the overlay masks it as "***", while the spoken phrase
  // leaves the viewer's message out and keeps the payment.
  rules.banned_words = {"feio"};
  session->set_speaking_rules(rules);
  session->set_overlay_shown(true);
  MessageEvent super_chat{"youtube", RecordKind::super_chat, "@Ana", "tao feio"};
  super_chat.amount = "$5.00";
  session->handle(super_chat);
  session->handle(MessageEvent{"tiktok", RecordKind::gift, "Caio", "sent Rose"});
  EXPECT_EQ(listener.overlay, (std::vector<std::string>{"@Ana"}));  // gifts stay off the overlays
  ASSERT_EQ(web.lines.size(), 1u);
  EXPECT_EQ(web.lines[0], "[YouTube] \u2068@Ana\u2069 \u2068sent a Super Chat of $5.00: tao ***\u2069");
  ASSERT_EQ(queue.spoken.size(), 2u);
  EXPECT_EQ(queue.spoken[0].phrase, "Ana sent a Super Chat of $5.00");  // the payment, not the word
  set_language("pt");
}

TEST_F(SessionFixture, ARecordWithItsFieldsIsPostedUnderTheSlotsKeyAndBounded) {
  // The platform given here is wrong on purpose: the slot's callback must put its own key in its
  // place, whatever the source wrote.
  MessageEvent record{"elsewhere", RecordKind::super_chat, "Ana", "valeu"};
  record.amount = std::string(500, '9');
  record.currency = "BRL";
  record.value = 9.5;
  callbacks_made[2].on_record(record);
  // Taken straight from the queue instead of through drain(), to see the record as the callback
  // posted it, before the session handles it.
  const auto posted = records.get_nowait();
  ASSERT_TRUE(posted);
  const auto& message = std::get<MessageEvent>(*posted);
  EXPECT_EQ(message.platform, "youtube");
  EXPECT_EQ(message.kind, RecordKind::super_chat);
  EXPECT_LT(message.amount.size(), 500u);
  EXPECT_EQ(message.currency, "BRL");
  EXPECT_EQ(message.value, 9.5);
}

// A moderator's deletion, posted by the slot's callback, takes the message out of the waiting
// phrases and off the OBS page; the other platform's message of the same id stays.
TEST_F(SessionFixture, DeletedChatLeavesTheQueueAndTheOBSPage) {
  auto message = [](const char* platform, const char* author, const char* id) {
    MessageEvent record{platform, RecordKind::comment, author, "texto"};
    record.message_id = id;
    record.sender = author;
    return record;
  };
  session->handle(message("twitch", "ana", "m1"));
  session->handle(message("twitch", "troll", "m2"));
  // Has the same id as the troll's message but on another platform, so a match on the id alone
  // would wrongly take this one too.
  session->handle(message("kick", "bia", "m2"));
  ASSERT_EQ(queue.spoken.size(), 3u);
  EXPECT_EQ(queue.origins[1].message_id, "m2");

  // With an id and no sender, the deletion is for one message. drain() then hands it to the
  // session, which passes it to the queue and to the web overlay.
  callbacks_made[3].on_deleted({"elsewhere", "m2", ""});  // the callback names the slot
  drain();
  EXPECT_EQ(queue.spoken,
            (std::vector<Spoken>{{"twitch", "ana disse: texto"}, {"kick", "bia disse: texto"}}));
  EXPECT_EQ(web.removals, (std::vector<std::string>{"twitch/m2/"}));
  EXPECT_NE(debug_log().find("deleted platform=twitch removed=1"), std::string::npos) << debug_log();
  EXPECT_EQ(listener.log.size(), 3u);  // the log keeps what was said
}

// Another channel's line in a Shared Chat is logged, marked, and nothing else.
TEST_F(SessionFixture, AnotherChannelsSharedChatLineIsLoggedMarkedAndNotRead) {
  session->set_overlay_shown(true);
  MessageEvent guest{"twitch", RecordKind::comment, "Guest", "oi de fora"};
  // This flag alone sets the line apart from an ordinary Twitch comment, which would be spoken,
  // shown and remembered.
  guest.other_channel = true;
  session->handle(guest);
  ASSERT_EQ(listener.log.size(), 1u);
  EXPECT_NE(listener.log[0].find("(chat compartilhado, não lido) oi de fora"), std::string::npos)
      << listener.log[0];
  EXPECT_TRUE(queue.spoken.empty());
  EXPECT_TRUE(listener.overlay.empty());
  EXPECT_TRUE(web.lines.empty());
  EXPECT_FALSE(session->last_comment());
}

TEST_F(SessionFixture, ADroppedLiveIsAnnouncedOnceUnlessAnotherReportCameInTime) {
  session->handle(StatusEvent{"tiktok2", SourceStatus::connected, "x"});
  session->handle(StatusEvent{"tiktok2", SourceStatus::waiting, ""});
  ASSERT_EQ(listener.tasks.size(), 1u);
  // The announcement waits 25 seconds from the drop, time for the live to come back.
  EXPECT_EQ(listener.delays[0], std::chrono::milliseconds(25000));
  // The card shows the drop at once, and the log says so once.
  EXPECT_EQ(listener.statuses.back(), "tiktok2:aguardando::dropped");
  EXPECT_EQ(listener.log.size(), 1u);
  // A second bad status in the same drop keeps the mark on the card but adds neither a log line
  // nor another check: the next task, counted below, is YouTube's.
  session->handle(StatusEvent{"tiktok2", SourceStatus::error, "falha"});
  EXPECT_EQ(listener.statuses.back(), "tiktok2:erro:falha:dropped");
  EXPECT_EQ(listener.log.size(), 1u);
  listener.tasks[0]();
  EXPECT_EQ(tones.beeps, (std::vector<int>{880, 660, 440}));
  // The alert names the second account, but the narrator is the shared "tiktok" one.
  EXPECT_EQ(queue.spoken, (std::vector<Spoken>{{"tiktok", "Atencao! A live do TikTok 2 caiu ou terminou!"}}));

  // Back within the wait: the check lapses.
  session->handle(StatusEvent{"youtube", SourceStatus::connected, ""});
  session->handle(StatusEvent{"youtube", SourceStatus::error, "falha"});
  session->handle(StatusEvent{"youtube", SourceStatus::connected, ""});
  ASSERT_EQ(listener.tasks.size(), 2u);
  // The task is not withdrawn when the live returns. It still runs, finds the source connected and
  // does nothing, so the one phrase is still the TikTok alert.
  listener.tasks[1]();
  EXPECT_EQ(queue.spoken.size(), 1u);
  EXPECT_EQ(listener.statuses.back(), "youtube:conectado:");
}

TEST_F(SessionFixture, AStatusOtherThanConnectedTakesTheCountAndTheTopViewersAway) {
  session->handle(ViewerCountEvent{"tiktok", 1500});
  session->handle(ViewerCountEvent{"youtube", 20});
  session->handle(TopViewersEvent{"tiktok", {"ana"}});
  session->handle(StatusEvent{"tiktok", SourceStatus::connected, ""});
  EXPECT_EQ(listener.last_counts.at("tiktok"), 1500);
  EXPECT_EQ(listener.top.size(), 1u);
  session->handle(StatusEvent{"tiktok", SourceStatus::stopped, ""});
  // The platform stays in the map with no value, so at() finds it instead of throwing.
  EXPECT_EQ(listener.last_counts.at("tiktok"), std::nullopt);
  EXPECT_TRUE(listener.top.empty());
  EXPECT_TRUE(listener.tasks.empty());  // a stop on purpose is no drop
  // One line for each change of the counts: 1500, then 20 added, then TikTok taken away. The
  // connected status in between changes no count and adds no line. The dot is the Portuguese
  // thousands separator.
  EXPECT_EQ(web.viewer_lines,
            (std::vector<std::string>{"[TikTok] 1.500", "[TikTok] 1.500  [YouTube] 20", "[YouTube] 20"}));
  // Records the session does not handle go on to the window.
  session->handle(VoiceStatusEvent{VoiceStatus::listening, ""});
  EXPECT_EQ(listener.passed_on, (std::vector<std::string>{"voice_status"}));
}

TEST_F(SessionFixture, TheQueueControlsReachTheQueueAndTheDebugLogOncePerChange) {
  session->queue_control(QueueControl::skip);
  session->queue_control(QueueControl::pause);
  session->queue_control(QueueControl::pause);  // already paused: nothing
  EXPECT_TRUE(session->queue_paused());
  session->queue_control(QueueControl::resume);
  session->queue_control(QueueControl::clear);
  EXPECT_EQ(queue.calls, (std::vector<std::string>{"skip", "pause", "resume", "clear"}));

  queue.shown_counts.overflow = 3;
  session->queue_counts();
  // The counts are the same as in the call before, so this one must log nothing.
  session->queue_counts();
  const std::string log = debug_log();
  for (const char* word : {"queue=skip", "queue=pause", "queue=resume", "queue=clear"})
    EXPECT_NE(log.find(word), std::string::npos) << word;
  // The first and last places found are equal when the words occur once, but also when they don't
  // occur at all. The next check, which needs the whole line, rules that out.
  EXPECT_EQ(log.find("queue=dropped"), log.rfind("queue=dropped"));  // once for one change
  EXPECT_NE(log.find("queue=dropped waiting=0 too_old=0 overflow=3"), std::string::npos) << log;
}

TEST_F(SessionFixture, EveryNarratorGetsItsVoiceWithOneRateAndVolume) {
  // The voices go by position, to tiktok, youtube, twitch and kick. The empty second one still
  // configures its narrator, with no voice named.
  session->configure_speech({std::string("edge:a"), std::nullopt, std::string("edge:c"), std::string("d")},
                            200, 0.5);
  EXPECT_EQ(queue.configured,
            (std::vector<std::string>{"tiktok=edge:a@200/0.500000", "youtube=-@200/0.500000",
                                      "twitch=edge:c@200/0.500000", "kick=d@200/0.500000"}));
}

// Whoever writes a setting (a view, a voice command, a test), the session reads it: the
// toggles reach the sources, the rules the narration, a new limit the queue, the switch the
// overlay's feed.
TEST_F(SessionFixture, WhatSettingsHoldIsWhatTheSessionFollows) {
  // The temporary stream closes at the end of this statement, so the file is complete before
  // Settings reads it.
  std::ofstream(folder / "config.json")
      << R"({"read_gifts": false, "ignored_users": ["bot"], "overlay_enabled": true, "speech_max_queue": 5})";
  Settings settings(folder);
  // What the settings already hold takes effect at once, as the next checks show; later writes
  // reach the session by themselves.
  session->follow(settings);
  EXPECT_FALSE(sources[0]->read_gifts);
  // The 5 is from the file; the 60 is the default, since the file names no wait.
  EXPECT_EQ(queue.limits, std::vector<std::string>{"60/5"});
  session->handle(MessageEvent{"tiktok", RecordKind::comment, "bot", "oi"});
  session->handle(MessageEvent{"tiktok", RecordKind::comment, "Ana", "oi"});
  EXPECT_EQ(queue.spoken, (std::vector<Spoken>{{"tiktok", "Ana disse: oi"}}));
  EXPECT_EQ(listener.overlay, std::vector<std::string>{"Ana"});

  settings.set(setting::READ_GIFTS, true);
  settings.hold(setting::VOLUME, 0.3);  // a drag's step: the limits stay as they were
  settings.set(setting::SPEECH_MAX_QUEUE, 9LL);
  settings.set(setting::IGNORED_USERS, {});
  settings.set(setting::OVERLAY_ENABLED, false);
  EXPECT_TRUE(sources[0]->read_gifts);
  // Five writes followed, yet only the one to the queue's size sent limits again.
  EXPECT_EQ(queue.limits, (std::vector<std::string>{"60/5", "60/9"}));
  session->handle(MessageEvent{"tiktok", RecordKind::comment, "bot", "ola"});
  EXPECT_EQ(queue.spoken.back(), (Spoken{"tiktok", "bot disse: ola"}));
  EXPECT_EQ(listener.overlay.size(), 1u);

  // Also destroys the sources, so the pointers in sources must not be used from here on. The write
  // below has no check of its own: it must simply not reach the session that is gone.
  session.reset();  // gone first, it hears no more
  settings.set(setting::READ_GIFTS, false);
}

// The cards' entries as the user left them, and what the session does with each source.
struct SourceControl : SessionFixture {
  SourceControl() {
    // The session asks for an entry when it needs one, so a test changes the array and then calls
    // the session, with nothing to hand over.
    session->set_entries([this](std::size_t slot) { return entries[slot]; });
  }
  // The refusals the session queued for the cards, as "key:words".
  std::vector<std::string> refusals() {
    // Empties the queue as it reads, so each call gives only what was posted since the last. Every
    // status record counts as a refusal, and records of other types are thrown away.
    std::vector<std::string> shown;
    while (auto event = records.get_nowait()) {
      if (const auto* status = std::get_if<StatusEvent>(&*event))
        shown.push_back(status->platform + ":" + status->detail);
    }
    return shown;
  }
  std::array<SlotEntry, SOURCE_COUNT> entries{};
};

TEST_F(SourceControl, TheSecondTikTokAccountGivesWayToTheFirstsEntryTheFirstOnlyToARunningSecond) {
  // The same account written in two ways: the "@" and the capital are dropped before the names are
  // compared, and the source is started as "fulano".
  entries[0] = {"@Fulano", true};
  entries[1] = {"fulano", true};
  session->autostart();
  EXPECT_EQ(sources[0]->current_name(), "fulano");
  EXPECT_EQ(sources[1]->stops, 1);
  EXPECT_EQ(sources[1]->current_name(), "");
  EXPECT_EQ(refusals(), std::vector<std::string>{"tiktok2:" + t("duplicate_tiktok")});

  // The first takes a name the second's entry holds while the second's source reads another.
  entries[1] = {"beltrano", true};
  session->start_source(1, "beltrano");
  entries[0] = {"beltrano", true};
  session->apply_entry(0);
  EXPECT_EQ(refusals(), std::vector<std::string>{"tiktok:" + t("duplicate_tiktok")});
  // The entry is off and the second source's last name was "beltrano", so nothing holds "ciclano"
  // any more and the first account may take it.
  entries[1] = {"ciclano", false};  // switched off: its entry no longer counts
  session->switch_source(1, false);
  session->start_source(0, "ciclano");
  EXPECT_EQ(sources[0]->current_name(), "ciclano");
  EXPECT_TRUE(refusals().empty());
}

TEST_F(SourceControl, ATextThatNamesNoAccountIsRefusedOnTheCardAndAnEmptyOneStops) {
  const struct {
    std::string typed;
    bool refused;
    std::string started;  // when not refused
  } cases[] = {
      {"https://www.tiktok.com/@ana/live", false, "ana"},
      {"  @bia\u00A0", false, "bia"},
      {"duas palavras", true, ""},
      {"https://example.com/@ana", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Counted from here because earlier rows have already moved the total.
    const int stops = sources[0]->stops;
    session->start_source(0, c.typed);
    EXPECT_EQ(refusals().size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(sources[0]->stops, stops + 1);  // whatever it read goes
    } else {
      EXPECT_EQ(sources[0]->current_name(), c.started);
    }
  }
  session->start_source(0, "ana");
  const int stops = sources[0]->stops;
  session->start_source(0, "");
  EXPECT_EQ(sources[0]->stops, stops + 1);
}

// A switch turned off on purpose is no dropped live; the same name applied again keeps watching.
TEST_F(SourceControl, OnlyADeliberateStopOrANewNameCancelsTheDropAlert) {
  entries[2] = {"canal", true};
  session->autostart();
  session->handle(StatusEvent{"youtube", SourceStatus::connected, ""});
  session->handle(StatusEvent{"youtube", SourceStatus::waiting, ""});
  // Neither this nor switching off another slot may cancel the waiting check, so the task below
  // still sounds its three beeps.
  session->apply_entry(2);  // the same name
  session->switch_source(3, false);
  ASSERT_EQ(listener.tasks.size(), 1u);
  listener.tasks[0]();
  EXPECT_EQ(tones.beeps.size(), 3u);

  session->handle(StatusEvent{"youtube", SourceStatus::connected, ""});
  session->handle(StatusEvent{"youtube", SourceStatus::waiting, ""});
  session->switch_source(2, false);
  // back() is the check from the second drop. It runs after the switch was turned off, so the
  // beeps stay at three.
  listener.tasks.back()();
  EXPECT_EQ(tones.beeps.size(), 3u);
}

// The streamer's spoken commands: a reply in the first narrator's voice whatever the toggles
// say, or the queue's controls, with the window told when its row must change.
TEST_F(SessionFixture, VoiceCommandsAnswerOrDriveTheQueue) {
  session->set_reading_toggles({false, false, false, false});
  session->handle(MessageEvent{"youtube", RecordKind::comment, "Ana", "oi"});
  session->handle(VoiceCommandEvent{"greet", "ola"});
  // The comment was not read, because the toggles are off, but it was remembered, so the command
  // can still read it out.
  session->handle(VoiceCommandEvent{"read_last_comment", "leia"});
  ASSERT_EQ(queue.spoken.size(), 2u);
  EXPECT_EQ(queue.spoken[0], (Spoken{"tiktok", t("voice_greet_reply")}));
  EXPECT_EQ(queue.spoken[1].narrator, "tiktok");
  EXPECT_NE(queue.spoken[1].phrase.find("oi"), std::string::npos);

  // The rows run in order on one session, so the pause carries over: the second pause finds the
  // queue paused already, and resume depends on the first.
  const struct {
    std::string_view command;
    std::vector<std::string> calls;
    int changes;
  } cases[] = {
      {SKIP_COMMAND, {"skip"}, 0},     {CLEAR_COMMAND, {"clear"}, 1},
      {PAUSE_COMMAND, {"pause"}, 1},   {PAUSE_COMMAND, {}, 0},  // paused already: nothing changes
      {RESUME_COMMAND, {"resume"}, 1}, {"no_such_command", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command));
    queue.calls.clear();
    listener.queue_changes = 0;
    session->handle(VoiceCommandEvent{std::string(c.command), ""});
    EXPECT_EQ(queue.calls, c.calls);
    EXPECT_EQ(listener.queue_changes, c.changes);
  }
  // Even the unknown command stops at the session and is not passed on to the window.
  EXPECT_TRUE(listener.passed_on.empty());
}

}  // namespace
}  // namespace vocarel
