// YouTubeSource against a scripted web and scripted chat readers, with the production
// waits scaled down 500 times.
#include "core/youtube_source.h"

#include <gtest/gtest.h>

#include <latch>

#include "core/youtube_live_lookup.h"
#include "tests/youtube/source_fakes.h"

namespace vocarel::testing {
namespace {

// Eleven characters, the length of a YouTube video id; a shorter one is not taken for an id, as
// the "tooShort" page below shows.
constexpr const char* VIDEO = "abcdefghijk";

// The least a page needs to count as a live with a chat: its own watch link, "live now"
// and a chat continuation.
std::string live_page(const std::string& video_id) {
  return "<html><link rel=\"canonical\" href=\"https://www.youtube.com/watch?v=" + video_id +
         "\"><script>var ytInitialPlayerResponse = {\"microformat\":{\"playerMicroformatRenderer\":{"
         "\"liveBroadcastDetails\":{\"isLiveNow\":true}}}};</script><script>var ytInitialData = {"
         "\"contents\":{\"twoColumnWatchNextResults\":{\"conversationBar\":{\"liveChatRenderer\":{"
         "\"continuations\":[{\"reloadContinuationData\":{\"continuation\":\"token\"}}]}}}}};</script></"
         "html>";
}

// The earlier moment comes first. Swapped arguments give a negative duration, which would let the
// EXPECT_LT checks pass for nothing.
Clock::duration since(Clock::time_point from, Clock::time_point to) { return to - from; }

// A test scripts the web and the chat readers, calls make, then starts the source and watches the
// recorder. A test that changes a wait in timings does so before make, which hands them to the
// source.
class YouTubeSourceTest : public ::testing::Test {
 protected:
  // The reference is good until the next make or a reset of source. Without the viewer-count
  // callback the source reads no watch page, which leaves the live-page reads and the chat alone
  // in the script.
  YouTubeSource& make(bool with_viewer_count = true) {
    source = std::make_unique<YouTubeSource>(
        rec.callbacks(with_viewer_count), timings,
        YouTubeSourceDeps{web->factory(), chats->factory(), FAKE_SITE, nullptr});
    return *source;
  }
  // The handle is given with its "@", as it stands in the request. Different handles get the same
  // video id, so tests tell them apart by path.
  void serve_live(const std::string& handle = "@canal") {
    web->set("/" + handle + "/live", live_page(VIDEO));
  }
  // Connections take the readers in the order they were added, so the first one added serves the
  // first connection. When none is left, the source gets a reader that is not alive and the
  // attempt fails.
  std::shared_ptr<FakeChat> add_chat() {
    auto chat = std::make_shared<FakeChat>();
    chats->add(chat);
    return chat;
  }

  std::shared_ptr<ScriptedWeb> web = std::make_shared<ScriptedWeb>();
  std::shared_ptr<ChatScript> chats = std::make_shared<ChatScript>();
  YouTubeTimings timings = fast_timings();
  Recorder rec;
  // Members are destroyed in reverse order, so declaring the source last ends its callbacks while
  // the recorder, the web and the chat script still exist.
  std::unique_ptr<YouTubeSource> source;  // destroyed before rec
};

// Each form gets its own web and recorder, so the first request and the first two statuses belong
// to that form alone.
TEST_F(YouTubeSourceTest, TypedHandleBecomesOnePathSegment) {
  struct Case {
    std::string typed, handle, live_path;
  };
  // Spaces around the name go, including the no-break and the ideographic one. A missing "@" is
  // added but none is removed, so "@@canal" keeps both. The rest is percent-encoded as UTF-8: "/"
  // becomes %2F, so the ".." in "@a/../b" cannot climb out of its segment, and "é" becomes %C3%A9.
  const Case cases[] = {
      {"canal", "@canal", "/@canal/live"},
      {"@canal", "@canal", "/@canal/live"},
      {"  @canal \t", "@canal", "/@canal/live"},
      {"\u00A0canal\u3000", "@canal", "/@canal/live"},
      {"@@canal", "@@canal", "/@@canal/live"},
      {"Canal", "@Canal", "/@Canal/live"},
      {"@a/../b?c=1#d", "@a/../b?c=1#d", "/@a%2F..%2Fb%3Fc%3D1%23d/live"},
      {"@caf\u00E9 x", "@caf\u00E9 x", "/@caf%C3%A9%20x/live"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto web_for_case = std::make_shared<ScriptedWeb>();
    Recorder case_rec;
    {
      YouTubeSource s(case_rec.callbacks(), timings,
                      {web_for_case->factory(), chats->factory(), FAKE_SITE, nullptr});
      s.start(c.typed);
      ASSERT_TRUE(eventually([&] { return web_for_case->count("/") >= 1; }));
      EXPECT_EQ(web_for_case->requests().front().target, c.live_path);
      EXPECT_EQ(s.current_name(), c.handle);
      // A start stops first, then the new worker reports.
      const auto statuses = case_rec.statuses();
      // The worker reports "aguardando" before it reads the page, so once the request has been
      // seen both statuses are there to index.
      ASSERT_GE(statuses.size(), 2u);
      EXPECT_EQ(statuses[0].status, "parado");
      EXPECT_EQ(statuses[1].status, "aguardando");
      EXPECT_EQ(statuses[1].detail, c.handle);
    }
  }
}

// An address that names nothing to watch is said once; no page is read for it.
TEST_F(YouTubeSourceTest, AddressOfAnotherSiteIsAnErrorWithoutARequest) {
  auto& s = make();
  s.start(" https://example.com/@canal ");
  ASSERT_TRUE(eventually([&] { return rec.count("erro") >= 1; }));
  // Three waits give a source that kept trying time to read a page or report again; the exact
  // count of two below shows that it did neither.
  std::this_thread::sleep_for(timings.no_live_wait * 3);
  const auto statuses = rec.statuses();
  ASSERT_EQ(statuses.size(), 2u);
  EXPECT_EQ(statuses[0].status, "parado");
  EXPECT_EQ(statuses[1].detail, "Endereço do YouTube não reconhecido: https://example.com/@canal");
  EXPECT_TRUE(web->requests().empty());
  // The refused text is still kept as the name, trimmed but without an added "@".
  EXPECT_EQ(s.current_name(), "https://example.com/@canal");
}

// Names are compared after trimming and adding the "@", so "canal", "@canal" and "  @canal  " are
// the same running handle. Case counts: "@Canal" is another one.
TEST_F(YouTubeSourceTest, SameHandleWhileRunningDoesNothingButOtherCaseRestarts) {
  auto& s = make();
  s.start("canal");
  ASSERT_TRUE(eventually([&] { return rec.count("aguardando") >= 2; }));
  const size_t reports = rec.statuses().size();
  s.start("@canal");
  s.start("  @canal  ");
  EXPECT_EQ(rec.count("parado"), 1u);             // only the first start's
  EXPECT_LE(rec.statuses().size(), reports + 1);  // at most the worker's next "aguardando"

  s.start("@Canal");
  // No wait is needed here, because a restart reports its "parado" inside the call to start.
  EXPECT_EQ(rec.count("parado"), 2u);
  ASSERT_TRUE(eventually([&] { return web->count("/@Canal/live") >= 1; }));
  EXPECT_EQ(s.current_name(), "@Canal");
  // The retired worker ends: only the new handle is read from now on.
  std::this_thread::sleep_for(timings.no_live_wait * 2);
  // The two waits before this let a last read of the old worker finish. A worker still alive would
  // read again during the four waits that follow.
  const size_t old_reads = web->count("/@canal/live");
  std::this_thread::sleep_for(timings.no_live_wait * 4);
  EXPECT_EQ(web->count("/@canal/live"), old_reads);
}

TEST_F(YouTubeSourceTest, EmptyHandleStopsAndAlwaysReportsParado) {
  auto& s = make();
  // Blanks trim down to an empty handle, which means stop. It reports "parado" with an empty
  // detail even though nothing was running.
  s.start("   ");
  ASSERT_EQ(rec.statuses().size(), 1u);
  EXPECT_EQ(rec.statuses().front().status, "parado");
  EXPECT_EQ(rec.statuses().front().detail, "");

  s.start("@canal");
  ASSERT_TRUE(eventually([&] { return web->count("/@canal/live") >= 1; }));
  s.start("");
  EXPECT_EQ(rec.count("parado"), 3u);  // the first stop, the start's, this one
  std::this_thread::sleep_for(timings.no_live_wait * 2);
  // The count is taken after two waits, so a read already under way when the stop came is not
  // mistaken for a new one.
  const size_t reads = web->count("/@canal/live");
  std::this_thread::sleep_for(timings.no_live_wait * 4);
  EXPECT_EQ(web->count("/@canal/live"), reads);
  EXPECT_EQ(s.current_name(), "@canal");  // a stop keeps the handle
}

TEST_F(YouTubeSourceTest, PageWithoutVideoIdWaitsAndReadsAgain) {
  // The page does carry a "videoId", but eight characters are too few for an id, so it is handled
  // like a page with no live.
  web->set("/@canal/live", "<html>\"videoId\":\"tooShort\"</html>");
  auto& s = make();
  s.start("@canal");
  ASSERT_TRUE(eventually([&] { return web->count("/@canal/live") >= 3; }));
  const auto reads = web->requests_to("/@canal/live");
  // The gap is measured between arrivals at the web, so it holds the wait plus the time the
  // previous read took and can only be longer than the wait.
  for (size_t i = 1; i < reads.size(); ++i)
    EXPECT_GE(since(reads[i - 1].at, reads[i].at), timings.no_live_wait);
  // The third read may not have reported yet: one report at the start and one for each of the two
  // finished reads make three.
  EXPECT_GE(rec.count("aguardando"), 3u);  // the first report, then one per read
  for (const auto& status : rec.statuses("aguardando")) EXPECT_EQ(status.detail, "@canal");
  EXPECT_EQ(rec.statuses().size(), rec.count("aguardando") + 1);  // and the start's "parado"
  EXPECT_EQ(chats->created(), 0);
}

TEST_F(YouTubeSourceTest, FailedPageReadCountsAsNoLive) {
  // The body is a complete live page, so it is the status 500 alone that keeps the chat from being
  // opened.
  web->set("/@canal/live", live_page(VIDEO), 500);
  auto& s = make();
  s.start("@canal");
  ASSERT_TRUE(eventually([&] { return web->count("/@canal/live") >= 2; }));
  EXPECT_EQ(chats->created(), 0);
  EXPECT_EQ(rec.count("erro"), 0u);
}

// A channel the site does not know is read a few times (a passing 404 is not a verdict),
// then named on the card and left alone; any other failure keeps the source trying.
TEST_F(YouTubeSourceTest, UnknownChannelStopsAskingAfterAFewReads) {
  auto& s = make();
  s.start("@nao_existe");
  ASSERT_TRUE(eventually([&] { return rec.count("erro") >= 1; }));
  std::this_thread::sleep_for(timings.no_live_wait * 4);
  // The four extra waits before this would have let more reads in; the exact number shows that
  // asking ended with the "erro".
  EXPECT_EQ(web->count("/@nao_existe/live"), static_cast<size_t>(YOUTUBE_NOT_FOUND_ATTEMPTS));
  EXPECT_EQ(rec.statuses().back().detail,
            "O YouTube n\u00e3o conhece @nao_existe; confira o nome e aplique de novo");

  // Applied again, it asks again.
  s.start("@nao_existe");
  ASSERT_TRUE(eventually([&] { return rec.count("erro") >= 2; }));
  // The count of unknown answers starts from zero with the new start, so the second round takes
  // the full number of reads again.
  EXPECT_EQ(web->count("/@nao_existe/live"), 2u * YOUTUBE_NOT_FOUND_ATTEMPTS);

  // A 404 between good reads starts the count again.
  web->set("/@canal/live", "<html></html>", 404);
  s.start("@canal");
  ASSERT_TRUE(eventually([&] { return web->count("/@canal/live") >= 2; }));
  web->set("/@canal/live", "<html></html>");
  ASSERT_TRUE(eventually([&] { return web->count("/@canal/live") >= 6; }));
  // Both errors are from @nao_existe above; @canal added none, although its first reads were
  // answered with 404.
  EXPECT_EQ(rec.count("erro"), 2u);
}

// A creation that throws and a reader that is not alive both use up an attempt. After six of them
// the source reports one "erro", waits, and begins again with the live page.
TEST_F(YouTubeSourceTest, ChatThatNeverOpensGivesErroAfterSixAttempts) {
  serve_live();
  chats->add(nullptr);  // a creation that throws; the rest are readers that are not alive
  auto& s = make();
  s.start("@canal");
  ASSERT_TRUE(eventually([&] { return rec.count("erro") >= 1; }));
  const auto erro = rec.statuses("erro").front();
  EXPECT_EQ(erro.detail, std::string("Sem conexao com o chat (") + VIDEO + ")");
  // The creation that threw is counted too: one throw and five dead readers.
  EXPECT_EQ(chats->created(), 6);
  const auto creations = chats->creations();
  for (size_t i = 1; i < creations.size(); ++i)
    EXPECT_GE(since(creations[i - 1].second, creations[i].second), timings.chat_attempt_wait);
  EXPECT_GE(since(creations.back().second, erro.at), timings.chat_attempt_wait);  // the sixth wait too
  EXPECT_EQ(creations.front().first, VIDEO);

  // 5 s later a new live-page read starts the next round.
  ASSERT_TRUE(eventually([&] { return web->count("/@canal/live") >= 2; }));
  EXPECT_GE(since(erro.at, web->requests_to("/@canal/live")[1].at), timings.no_chat_wait);
  // Readers that were never alive are just dropped; the source terminates none of them.
  for (const auto& dead : chats->dead_readers()) EXPECT_EQ(dead->terminations, 0);
  EXPECT_EQ(rec.count("conectado"), 0u);

  // Each chat opening gets its own HTTP/2 client with the 10 s time-outs; page reads a plain one.
  for (const auto& request : web->requests()) EXPECT_FALSE(request.options.http2) << request.target;
  size_t http2_clients = 0;
  for (const auto& options : web->client_options()) {
    EXPECT_EQ(options.connect_timeout_ms, 10000);
    EXPECT_EQ(options.stall_timeout_ms, 10000);
    if (options.http2) ++http2_clients;
  }
  // A lower bound, because the second round may have opened further clients by now.
  EXPECT_GE(http2_clients, 6u);
}

// A comment is known by author and text together. In the first batch the second Ana "oi" is
// dropped while Bia's "oi" stays; in the second batch Ana's "oi" is dropped again, since the
// memory outlives a poll, and her "tchau" is new.
TEST_F(YouTubeSourceTest, ConnectedChatDeliversEachPairOnce) {
  serve_live();
  auto chat = add_chat();
  chat->then_items({{"Ana", "oi"}, {"Ana", "oi"}, {"Bia", "oi"}});
  chat->then_items({{"Ana", "oi"}, {"Ana", "tchau"}});
  auto& s = make(false);
  s.start("@canal");
  // A third poll begins only after the second batch has been handled, so no comment is still on
  // its way when the list is compared.
  ASSERT_TRUE(eventually([&] { return chat->polls >= 3; }));
  const std::vector<Recorder::Comment> expected{{"Ana", "oi"}, {"Bia", "oi"}, {"Ana", "tchau"}};
  EXPECT_EQ(rec.comments(), expected);
  for (const auto& kind : rec.kinds()) EXPECT_EQ(kind, "comment");
  ASSERT_EQ(rec.count("conectado"), 1u);
  EXPECT_EQ(rec.statuses("conectado").front().detail, std::string("@canal (") + VIDEO + ")");
  EXPECT_EQ(rec.statuses()[1].status, "aguardando");
  EXPECT_EQ(web->count("/watch"), 0u);  // no viewer-count callback, no watch page
}

// The memory belongs to the source and not to a reader. Ana's pair and viewer0 to viewer198 fill
// its 200 places, so her repeats are dropped. viewer199 is the 201st pair and pushes hers out, as
// the oldest: being repeated did not renew it. Her last "oi" is then new.
TEST_F(YouTubeSourceTest, DuplicateMemoryHolds200PairsAcrossReconnections) {
  serve_live();
  std::vector<ChatItem> others;
  for (int i = 0; i < 200; ++i) others.push_back({"viewer" + std::to_string(i), "msg"});
  auto first = add_chat();
  first->then_items({{"Ana", "oi"}});
  first->then_items(std::vector<ChatItem>(others.begin(), others.begin() + 199));
  first->then_end({{"Ana", "oi"}});  // 199 pairs in between: still remembered
  auto second = add_chat();
  second->then_items({{"Ana", "oi"}});  // a new reader repeats it after the reconnection
  second->then_items({others[199]});
  second->then_items({{"Ana", "oi"}});  // 200 pairs in between: forgotten, so it is new
  auto& s = make(false);
  s.start("@canal");
  // The fourth poll shows that the three scripted batches have been handled.
  ASSERT_TRUE(eventually([&] { return second->polls >= 4; }));
  const auto comments = rec.comments();
  // Ana once, the 200 viewers, and Ana again after she was forgotten.
  ASSERT_EQ(comments.size(), 202u);
  EXPECT_EQ(comments.front(), (Recorder::Comment{"Ana", "oi"}));
  EXPECT_EQ(comments.back(), (Recorder::Comment{"Ana", "oi"}));
  EXPECT_EQ(rec.count("conectado"), 2u);
}

TEST_F(YouTubeSourceTest, ViewerCountFromWatchPageOnItsInterval) {
  serve_live();
  add_chat();
  // The number is read out of the page text and its separator dropped: "1,234" gives 1234.
  web->set(std::string("/watch?v=") + VIDEO, "{\"text\":\"1,234 watching now\"}");
  auto& s = make();
  s.start("@canal");
  ASSERT_TRUE(eventually([&] { return rec.counts().size() >= 3; }));
  const auto counts = rec.counts();
  EXPECT_EQ(counts.front().first, 1234);
  const auto reads = web->requests_to("/watch");
  // The gap is taken from arrivals at the web and not from the source's own clock readings, hence
  // the millisecond of slack.
  for (size_t i = 1; i < reads.size(); ++i)
    EXPECT_GT(since(reads[i - 1].at, reads[i].at), timings.viewer_count_interval - milliseconds(1));
  EXPECT_EQ(reads.front().target, std::string("/watch?v=") + VIDEO);

  // A failed read reports nothing, and the next one follows on the same interval.
  web->set(std::string("/watch?v=") + VIDEO, "{}", 500);
  const size_t reported = rec.counts().size();
  const size_t tried = web->count("/watch");
  // Two more reads are awaited because the first may have begun before the page was changed; the
  // second then surely met the 500.
  ASSERT_TRUE(eventually([&] { return web->count("/watch") >= tried + 2; }));
  EXPECT_LE(rec.counts().size(), reported + 1);  // at most one read raced the change
}

// Comma and point both count as thousands separators, so "1,234" and "1.234" give 1234. Text with
// no digits gives no count, and neither does "1 234": a space is not skipped, and the 234 is not
// reported as if it were the whole number.
TEST_F(YouTubeSourceTest, ViewerCountReading) {
  struct Case {
    std::string page;
    std::optional<long long> count;
  };
  const Case cases[] = {
      {"\"text\":\"1,234 watching now\"", 1234},     {"\"text\":\"1.234 watching now\"", 1234},
      {"\"text\":\"987 watching now\"", 987},        {"\"text\":\",watching now\"", std::nullopt},
      {"\"text\":\", watching now\"", std::nullopt}, {"\"text\":\"1 234 watching now\"", std::nullopt},
      {"<html>no count here</html>", std::nullopt},
  };
  auto& s = make();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    web->set("/watch?v=abcdefghijk", c.page);
    // The reading is called directly on a source that was never started; it needs the web but no
    // worker.
    EXPECT_EQ(s._fetch_viewer_count("abcdefghijk"), c.count);
  }
  // The text holds a readable 5, so only the status 404 can make the result empty.
  web->set("/watch?v=abcdefghijk", "\"text\":\"5 watching now\"", 404);
  EXPECT_EQ(s._fetch_viewer_count("abcdefghijk"), std::nullopt);
}

// Even a healthy chat is given up after the reconnect interval: the source terminates the reader,
// reports "aguardando", waits, reads the live page again and takes the next reader.
TEST_F(YouTubeSourceTest, ReconnectsAfterTheInterval) {
  serve_live();
  auto first = add_chat();  // stays alive
  add_chat();
  auto& s = make(false);
  s.start("@canal");
  ASSERT_TRUE(eventually([&] { return rec.count("conectado") >= 2; }));
  auto statuses = rec.statuses();
  // With it gone, the indices below follow the worker's own reports from its first "aguardando".
  statuses.erase(statuses.begin());  // the start's "parado"
  // aguardando, conectado, aguardando (after the interval), conectado
  ASSERT_GE(statuses.size(), 4u);
  EXPECT_EQ(statuses[1].status, "conectado");
  EXPECT_EQ(statuses[2].status, "aguardando");
  EXPECT_EQ(statuses[2].detail, "@canal");
  EXPECT_EQ(statuses[3].status, "conectado");
  EXPECT_GT(since(statuses[1].at, statuses[2].at), timings.reconnect_interval);
  EXPECT_GE(since(statuses[2].at, statuses[3].at), timings.after_connection_wait);
  // The reader was still alive, so it went away through the source's own call and not by ending.
  EXPECT_EQ(first->terminations, 1);
  EXPECT_EQ(web->count("/@canal/live"), 2u);  // a new live-page read before reconnecting
  EXPECT_EQ(rec.count("erro"), 0u);
}

// The switch holds back plain comments alone. Of the four items below, Ana's comment is held back,
// the Super Chat and the milestone pass, and the repeated Super Chat is dropped as a duplicate
// even with the milestone in between.
TEST_F(YouTubeSourceTest, CommentsOffHoldsCommentsBackButNotPaidItemsCountsOrReconnection) {
  serve_live();
  auto first = add_chat();
  ChatItem super_chat{"Caio", "valeu", RecordKind::super_chat, "R$\u00A010,50"};
  ChatItem milestone{"Dani", "", RecordKind::member_milestone};
  milestone.count = 6;
  first->then_items({{"Ana", "oi"}, super_chat, milestone, super_chat});
  auto second = add_chat();
  web->set(std::string("/watch?v=") + VIDEO, "\"text\":\"42 watching now\"");
  auto& s = make();
  s.read_comments = false;
  s.start("@canal");
  // A second connection and a second viewer count show that the loop goes on as usual while
  // comments are off.
  ASSERT_TRUE(eventually([&] { return rec.count("conectado") >= 2 && rec.counts().size() >= 2; }));
  EXPECT_TRUE(rec.comments().empty());
  // The same Super Chat twice in a row is one.
  const auto records = rec.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, RecordKind::super_chat);
  EXPECT_EQ(records[0].author, "Caio");
  EXPECT_EQ(records[0].text, "valeu");
  EXPECT_EQ(records[0].amount, "R$\u00A010,50");
  // Currency and value are worked out from the amount text: "R$" gives BRL, and the comma in
  // "10,50" is the decimal mark, giving 10.5. The text itself is passed on unchanged.
  EXPECT_EQ(records[0].currency, "BRL");
  EXPECT_DOUBLE_EQ(records[0].value, 10.5);
  EXPECT_EQ(records[1].kind, RecordKind::member_milestone);
  EXPECT_EQ(records[1].count, 6);

  // Changed while the worker runs: the next batch is read aloud to the recorder without a restart
  // or a reconnection.
  s.read_comments = true;
  second->then_items({{"Bia", "oi"}});
  ASSERT_TRUE(eventually([&] { return !rec.comments().empty(); }));
  EXPECT_EQ(rec.comments().front(), (Recorder::Comment{"Bia", "oi"}));
}

// After the "parado" is removed, the order is aguardando, conectado, erro, aguardando, conectado.
TEST_F(YouTubeSourceTest, FailedPollReportsErroThenAguardando) {
  serve_live();
  auto first = add_chat();
  first->then_fail("live chat: HTTP 500");
  add_chat();
  auto& s = make(false);
  s.start("@canal");
  ASSERT_TRUE(eventually([&] { return rec.count("conectado") >= 2; }));
  auto statuses = rec.statuses();
  statuses.erase(statuses.begin());  // the start's "parado"
  ASSERT_GE(statuses.size(), 5u);
  EXPECT_EQ(statuses[2].status, "erro");
  EXPECT_EQ(statuses[2].detail, "live chat: HTTP 500");
  EXPECT_EQ(statuses[3].status, "aguardando");
  // "aguardando" follows the error without a pause; the wait comes after it and before the next
  // connection, which the next check measures.
  EXPECT_LT(since(statuses[2].at, statuses[3].at), timings.after_connection_wait);
  EXPECT_GE(since(statuses[3].at, statuses[4].at), timings.after_connection_wait);
  EXPECT_EQ(first->terminations, 1);
}

// An exception from the receiver of a comment takes the same road as one from the chat: its text
// becomes the detail of an "erro" and the worker lives on.
TEST_F(YouTubeSourceTest, FailingCommentCallbackCountsAsFailedPoll) {
  serve_live();
  auto chat = add_chat();
  chat->then_items({{"Ana", "oi"}});
  SourceCallbacks callbacks = rec.callbacks(false);
  callbacks.on_message = [](RecordKind, const std::string&, const std::string&) {
    throw std::runtime_error("queue full");
  };
  YouTubeSource s(callbacks, timings, {web->factory(), chats->factory(), FAKE_SITE, nullptr});
  s.start("@canal");
  ASSERT_TRUE(eventually([&] { return rec.count("erro") >= 1; }));
  EXPECT_EQ(rec.statuses("erro").front().detail, "queue full");
  // The first one is from the start, so the second proves that the worker went on after the
  // exception.
  ASSERT_TRUE(eventually([&] { return rec.count("aguardando") >= 2; }));
}

// stop reports "parado" before it returns and terminates the reader. The worker, whose poll ends
// through that, must neither report after it nor connect again.
TEST_F(YouTubeSourceTest, StopWhileConnectedTerminatesAndTheWorkerEndsQuietly) {
  serve_live();
  auto chat = add_chat();
  auto& s = make(false);
  s.start("@canal");
  ASSERT_TRUE(eventually([&] { return chat->polls >= 2; }));
  s.stop();
  EXPECT_EQ(rec.statuses().back().status, "parado");  // reported by stop itself
  EXPECT_GE(chat->terminations, 1);
  EXPECT_FALSE(chat->is_alive());

  std::this_thread::sleep_for(timings.after_connection_wait * 3);
  EXPECT_EQ(rec.statuses().back().status, "parado");
  // Three waits were enough for a reconnection, and no second live-page read was made.
  EXPECT_EQ(web->count("/@canal/live"), 1u);

  // The worker has ended, so the same handle starts a new one.
  s.start("@canal");
  // The last status leaves "parado" only when a new worker reports.
  ASSERT_TRUE(eventually([&] { return rec.statuses().back().status == "aguardando"; }));
}

TEST_F(YouTubeSourceTest, SameHandleWhileStoppedWorkerFinishesItsWaitStaysStopped) {
  // A long wait, so that the stop and the start below both fall inside it. It has to be set before
  // make.
  timings.no_live_wait = milliseconds(400);
  auto& s = make();
  s.start("@canal");
  ASSERT_TRUE(eventually([&] { return rec.count("aguardando") >= 2; }));  // now in its 15 s wait
  s.stop();
  // The stopped worker has not ended yet, so a start with its handle is ignored and does not undo
  // the stop. After that wait the worker ends, and the same call below starts a new one.
  s.start("@canal");
  EXPECT_EQ(rec.statuses().back().status, "parado");
  std::this_thread::sleep_for(timings.no_live_wait + milliseconds(200));
  EXPECT_EQ(rec.statuses().back().status, "parado");  // the worker ended without a report
  EXPECT_EQ(web->count("/@canal/live"), 1u);

  s.start("@canal");
  ASSERT_TRUE(eventually([&] { return rec.statuses().back().status == "aguardando"; }));
}

// Both workers overlap. The successor delivers Ana and Bia first; then the retired one is released
// and returns Ana "oi", dropped as already delivered, and Caio "fim", which still goes out. That
// makes three comments.
TEST_F(YouTubeSourceTest, RetiredWorkerAndSuccessorShareTheDuplicateMemory) {
  serve_live("@um");
  serve_live("@dois");
  std::latch release(1);
  // Set on the worker's thread and read on the test's. It makes sure the restart comes while the
  // old reader is inside its poll.
  std::atomic<bool> retired_polling{false};
  auto retired = add_chat();
  retired->then([&] {
    retired_polling = true;
    release.wait();  // still polling when the restart comes
    return std::vector<ChatItem>{{"Ana", "oi"}, {"Caio", "fim"}};
  });
  auto successor = add_chat();
  successor->then_items({{"Ana", "oi"}, {"Bia", "oi"}});
  auto& s = make(false);
  s.start("@um");
  ASSERT_TRUE(eventually([&] { return retired_polling.load(); }));
  s.start("@dois");
  ASSERT_TRUE(eventually([&] { return successor->polls >= 1; }));
  release.count_down();
  ASSERT_TRUE(eventually([&] { return rec.comments().size() >= 3; }));
  // Gives a wrongly repeated comment time to arrive before the exact count is checked.
  std::this_thread::sleep_for(milliseconds(50));
  auto comments = rec.comments();
  EXPECT_EQ(std::count(comments.begin(), comments.end(), Recorder::Comment{"Ana", "oi"}), 1);
  EXPECT_EQ(comments.size(), 3u);
  // The retired worker's reader went away through its own termination, not the successor's.
  EXPECT_TRUE(successor->is_alive());
  s.stop();
  EXPECT_FALSE(successor->is_alive());
}

TEST_F(YouTubeSourceTest, DestroyedWhileTheWorkerIsInARequest) {
  // Holds each reply back for 100 ms, so the source is destroyed while the live page is still on
  // its way.
  web->set_delay(milliseconds(100));
  serve_live();
  make();
  source->start("@canal");
  ASSERT_TRUE(eventually([&] { return web->count("/@canal/live") >= 1; }));
  source.reset();
  const size_t events = rec.events();
  // Well past the delayed reply, when a worker still at work would have reported or gone on.
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(rec.events(), events);  // no callback once the source is gone
  // The page did show a live, so a worker that had carried on with the reply would have opened a
  // chat.
  EXPECT_EQ(chats->created(), 0);
}

}  // namespace
}  // namespace vocarel::testing
