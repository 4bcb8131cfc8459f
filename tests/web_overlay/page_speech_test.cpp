// Speech in the browser-source page without a browser: where each phrase goes for each pair of
// options, the queue waiting for the page's end (or the phrase's length), a skip and the other
// controls reaching the page, and each phrase's audio served once, to the page that asked.
#include "core/page_speech.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace vocarel {
namespace {

using namespace std::chrono_literals;
using Kind = PageSpeechEvent::Kind;

// What the pages would have been told; "connected" says whether one is there to hear it.
struct FakePages {
  // Guards told, which a delivery running on a std::async thread fills while the test thread reads
  // it.
  std::mutex mutex;
  std::vector<PageSpeechEvent> told;
  // The announcer hands this back as its result, so false plays the part of a server with no page
  // open. The tests change it only between deliveries.
  bool connected = true;
  PageSpeech::Announcer announcer() {
    return [this](const PageSpeechEvent& event) {
      std::lock_guard lock(mutex);
      told.push_back(event);
      return connected;
    };
  }
  // Hands back a copy, so a test can index and compare the events after the lock is released.
  std::vector<PageSpeechEvent> events() {
    std::lock_guard lock(mutex);
    return told;
  }
  // Searches from the newest event back and passes over stops and other controls: after phrase p1
  // and then stop p1, it still gives p1. Empty means no phrase has been offered yet.
  std::string last_phrase_id() {
    std::lock_guard lock(mutex);
    for (auto it = told.rbegin(); it != told.rend(); ++it)
      if (it->kind == Kind::phrase) return it->id;
    return {};
  }
};

class PageSpeechTest : public ::testing::Test {
 protected:
  PageSpeechTest() {
    // Keeps each result the speech reports through its callback, which lets a test tell reported
    // phrases from those that were only returned by deliver.
    speech.set_on_played([this](const PageSpeech::Played& p) {
      std::lock_guard lock(mutex);
      played.push_back(p);
    });
  }

  // The local playback here only counts its call and returns at once, so any time deliver takes
  // comes from waiting on the page.
  PageSpeech::Played play(std::chrono::milliseconds length = 1000ms) {
    return speech.deliver(phrase, 0.5, length, stop, [this] { ++local_plays; });
  }
  // With the page alone, deliver blocks until the phrase ends, so it needs its own thread for the
  // test to act as the page meanwhile. The future's destructor also waits for that thread, so a
  // test that leaves early still lasts until deliver returns.
  std::future<PageSpeech::Played> play_async(std::chrono::milliseconds length = 5000ms) {
    return std::async(std::launch::async, [this, length] { return play(length); });
  }
  // Polls for up to 300 x 5 ms = 1.5 s and returns an empty id on timeout. A phrase left in told
  // from an earlier round would be returned at once, so told must hold none when this is called.
  std::string wait_for_offer() {
    for (int i = 0; i < 300; ++i) {
      if (const std::string id = pages.last_phrase_id(); !id.empty()) return id;
      std::this_thread::sleep_for(5ms);
    }
    return {};
  }

  // The first time is how long an unfetched phrase is kept, and the second is the grace added to a
  // phrase's length before the queue stops waiting for the page.
  PageSpeech speech{PageSpeechTimings{2000ms, 300ms, 5ms}};
  FakePages pages;
  const PhraseAudio phrase{"audio/wav", "RIFF-phrase-bytes"};
  // Setting this during a delivery is the skip. It stays set until a test clears it, and a new
  // delivery needs it false.
  std::atomic<bool> stop{false};
  std::atomic<int> local_plays{0};
  std::mutex mutex;
  std::vector<PageSpeech::Played> played;
};

TEST_F(PageSpeechTest, EachPairOfOptionsSendsThePhraseWhereItSays) {
  struct Case {
    // Written as {page, local} in the rows below.
    PageSpeechOutputs outputs;
    bool server;
    bool page_connected;
    int local_plays;
    std::string where;
    std::string end;
  };
  const Case cases[] = {
      // Off: as before the page could speak, and the debug log hears nothing new.
      {{false, true}, true, true, 1, "local", "local"},
      {{true, true}, false, false, 1, "local", "local"},       // the page is not served
      {{true, false}, false, false, 0, "nowhere", "no_page"},  // nothing to speak on
      {{true, true}, true, false, 1, "local", "local"},        // served, no page open
      {{true, false}, true, false, 0, "nowhere", "no_page"},
      {{true, true}, true, true, 1, "local+page", "local"},  // the local playback paces the queue
  };
  // The rows share one PageSpeech, so each sets the options, the connection and the server anew
  // and nothing carries over from the row before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where + " page=" + std::to_string(c.outputs.page) +
                 " local=" + std::to_string(c.outputs.local));
    speech.set_outputs(c.outputs);
    pages.connected = c.page_connected;
    if (c.server) {
      speech.attach(pages.announcer());
    } else {
      speech.detach();
    }
    local_plays = 0;
    const PageSpeech::Played result = play();
    EXPECT_EQ(local_plays, c.local_plays);
    EXPECT_EQ(result.where, c.where);
    EXPECT_EQ(result.end, c.end);
  }
  std::lock_guard lock(mutex);
  // Six rows give five reports: the first, with the page off, is the one that must stay silent.
  EXPECT_EQ(played.size(), std::size(cases) - 1) << "a phrase was logged with the page off";
}

TEST_F(PageSpeechTest, ThePageAloneHoldsTheQueueUntilThePageThatFetchedItSaysItEnded) {
  speech.set_outputs({true, false});
  speech.attach(pages.announcer());
  auto playing = play_async();
  const std::string id = wait_for_offer();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(pages.events().back().mime, "audio/wav");
  EXPECT_DOUBLE_EQ(pages.events().back().volume, 0.5);

  // Has to come before the take below: once pageA has fetched the phrase, the same call would
  // succeed.
  EXPECT_FALSE(speech.ended(id, "pageA")) << "ended before anyone fetched it";
  const auto audio = speech.take(id, "pageA");
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->bytes, "RIFF-phrase-bytes");
  EXPECT_EQ(audio->mime, "audio/wav");
  EXPECT_FALSE(speech.take(id, "pageA")) << "served twice";
  EXPECT_FALSE(speech.take(id, "pageB")) << "served to a second page";
  EXPECT_FALSE(speech.take("p999", "pageA"));
  EXPECT_FALSE(speech.ended(id, "pageB")) << "another page ended it";
  // The phrase is 5000 ms long with 300 ms of grace, so nothing but the page's report could free
  // the queue within this test's waits.
  EXPECT_EQ(playing.wait_for(150ms), std::future_status::timeout)
      << "the queue went on before the page's end";

  EXPECT_TRUE(speech.ended(id, "pageA"));
  ASSERT_EQ(playing.wait_for(1s), std::future_status::ready);
  const auto result = playing.get();
  EXPECT_EQ(result.where, "page");
  EXPECT_EQ(result.end, "page");
  EXPECT_EQ(local_plays, 0);
  EXPECT_FALSE(speech.ended(id, "pageA")) << "a used id is gone";
}

TEST_F(PageSpeechTest, APageThatNeverReportsHoldsTheQueueForThePhrasesLengthAndIsToldToStop) {
  speech.set_outputs({true, false});
  speech.attach(pages.announcer());
  const auto started = std::chrono::steady_clock::now();
  const auto result = play(200ms);  // the grace is 300 ms
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(result.end, "length");
  // 200 ms of length plus 300 ms of grace makes 500 ms. The upper bound stays under the 2000 ms an
  // unfetched phrase is kept, so that limit can't be what ended the wait.
  EXPECT_GE(took, 500ms);
  EXPECT_LT(took, 1500ms);
  const auto events = pages.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].kind, Kind::stop);
  EXPECT_EQ(events[1].id, result.id);
}

TEST_F(PageSpeechTest, ASkipReachesThePageAtOnceAndFreesTheQueue) {
  for (const bool local : {false, true}) {
    SCOPED_TRACE(local ? "page and here" : "page alone");
    speech.set_outputs({true, local});
    speech.attach(pages.announcer());
    // The round before left this true, which would skip the new phrase from the start.
    stop = false;
    std::future<PageSpeech::Played> playing;
    if (local) {
      // The local playback returns early at a skip, as the real one does.
      playing = std::async(std::launch::async, [this] {
        return speech.deliver(phrase, 1.0, 5000ms, stop, [this] {
          while (!stop) std::this_thread::sleep_for(1ms);
        });
      });
    } else {
      playing = play_async();
    }
    const std::string id = wait_for_offer();
    // Fetched first, so that the refused end further down is due to the stop and not to a phrase
    // nobody had taken.
    ASSERT_TRUE(speech.take(id, "pageA"));
    const auto skipped_at = std::chrono::steady_clock::now();
    stop = true;
    ASSERT_EQ(playing.wait_for(1s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - skipped_at, 100ms);
    EXPECT_EQ(playing.get().end, "skip");
    EXPECT_EQ(pages.events().back().kind, Kind::stop);
    EXPECT_EQ(pages.events().back().id, id);
    EXPECT_FALSE(speech.ended(id, "pageA")) << "a stopped phrase is forgotten";
    // Locked only now because events() takes the same mutex, which can't be locked twice by one
    // thread.
    std::lock_guard lock(pages.mutex);
    // Without this, wait_for_offer in the second round would return the first round's id, already
    // forgotten.
    pages.told.clear();
  }
}

TEST_F(PageSpeechTest, AnUnfetchedPhraseIsForgottenAfterItsTimeAndWithTheServer) {
  // A separate instance with a 50 ms life for unfetched phrases, so the 80 ms sleep below is
  // enough to outlast it.
  PageSpeech quick{PageSpeechTimings{50ms, 0ms, 5ms}};
  quick.set_outputs({true, true});
  quick.attach(pages.announcer());
  quick.deliver(phrase, 1.0, 0ms, stop, [] {});  // both: nothing waits for the page
  const std::string first = pages.last_phrase_id();
  std::this_thread::sleep_for(80ms);
  EXPECT_FALSE(quick.take(first, "pageA")) << "kept past its minute";

  quick.deliver(phrase, 1.0, 0ms, stop, [] {});
  const std::string second = pages.last_phrase_id();
  EXPECT_NE(second, first) << "an id was used again";
  // Follows the delivery directly, well inside the 50 ms, so it is the detach and not the phrase's
  // age that must drop it.
  quick.detach();
  EXPECT_FALSE(quick.take(second, "pageA")) << "served after the server stopped";
}

// What the speakers would have played of a phrase.
struct Speakers {
  std::vector<std::int16_t> samples;
  int finished = 0;
  OpenPhraseOutput opener() {
    // Each output keeps a reference to this Speakers, which therefore has to outlive the outputs
    // it opens.
    return [this](const PhraseFormat&, const std::atomic<bool>&) -> std::unique_ptr<PhraseOutput> {
      struct Output : PhraseOutput {
        explicit Output(Speakers& to) : speakers(to) {}
        void pcm(std::span<const std::int16_t> s) override {
          speakers.samples.insert(speakers.samples.end(), s.begin(), s.end());
        }
        void mp3(std::span<const std::uint8_t>) override {}
        void finish() override { ++speakers.finished; }
        Speakers& speakers;
      };
      return std::make_unique<Output>(*this);
    };
  }
};

TEST_F(PageSpeechTest, ALocalPhraseReachesThePageAsAWavOfItsSamplesAndTheSpeakersAsTheyCome) {
  auto page = std::make_shared<PageSpeech>(PageSpeechTimings{2000ms, 300ms, 5ms});
  page->attach(pages.announcer());
  Speakers speakers;
  // Wrapped once and used for both halves of the test, so a change of options has to take effect
  // on phrases opened after it, without wrapping again.
  const OpenPhraseOutput open = page_aware_output(page, speakers.opener());
  const std::vector<std::int16_t> samples = {1000, -1000, 32767, -32768};

  page->set_outputs({true, true});
  auto output = open(PhraseFormat{PhraseEncoding::pcm16, 8000, 2, 1.0}, stop);
  output->pcm(samples);
  // Checked before finish(), since the speakers must get samples as they arrive while the page
  // gets the whole phrase once it is complete.
  EXPECT_EQ(speakers.samples, samples) << "held back from the speakers";
  output->finish();
  EXPECT_EQ(speakers.finished, 1);
  const auto audio = page->take(pages.last_phrase_id(), "pageA");
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->mime, "audio/wav");
  // A 44-byte header, then four samples of two bytes each.
  ASSERT_EQ(audio->bytes.size(), 44u + 8u);
  EXPECT_EQ(audio->bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(audio->bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(static_cast<unsigned char>(audio->bytes[22]), 2u);                              // channels
  // The rate is little-endian: 8000 is 0x1F40, stored as 40 1F, and 0x40 | (0x1F << 8) gives 64 +
  // 7936 = 8000. Two bytes are enough for a value this small.
  EXPECT_EQ(static_cast<unsigned char>(audio->bytes[24]) | (audio->bytes[25] << 8), 8000);  // rate
  // The samples low byte first: 1000 is 0x03E8, so e8 03, and -1000 is 0xFC18, so 18 fc. The
  // length of 8 is given because the string holds a zero byte, where a plain literal would be cut
  // short.
  EXPECT_EQ(audio->bytes.substr(44), std::string("\xe8\x03\x18\xfc\xff\x7f\x00\x80", 8));

  // The page off: nothing is gathered or offered, the speakers' output is used as it is.
  page->set_outputs({false, true});
  speakers.samples.clear();
  const auto before = pages.events().size();
  output = open(PhraseFormat{PhraseEncoding::pcm16, 8000, 1, 1.0}, stop);
  output->pcm(samples);
  output->finish();
  EXPECT_EQ(speakers.samples, samples);
  EXPECT_EQ(pages.events().size(), before);
}

TEST_F(PageSpeechTest, TheQueuesControlsReachThePage) {
  // Stands in for the real queue and notes the calls in order. It has no worker and plays nothing,
  // so any event the page hears comes from the wrapper itself.
  struct Recording : SpeechQueue {
    std::vector<std::string> calls;
    void configure(const std::string&, std::optional<std::string>, int, double) override {}
    void speak(const std::string&, const std::string& text) override { calls.push_back("speak:" + text); }
    void skip_current() override { calls.push_back("skip"); }
    void clear_waiting() override { calls.push_back("clear"); }
    void set_paused(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
    void set_limits(SpeechLimits) override {}
    SpeechQueueCounts counts() const override { return {}; }
    void preview(const std::string&, const std::string& text) override { calls.push_back("preview:" + text); }
  };
  auto owned = std::make_unique<Recording>();
  // Taken before the move below; the pointer stays valid for as long as the wrapper owns the
  // queue.
  Recording* queue = owned.get();
  auto page = std::make_shared<PageSpeech>();
  page->attach(pages.announcer());
  PageAwareSpeechQueue aware(std::move(owned), page);
  aware.speak("tiktok", "oi");
  aware.clear_waiting();
  aware.set_paused(true);
  aware.set_paused(false);
  aware.skip_current();  // the worker tells the page of the phrase it stops
  aware.preview("tiktok", "voz");
  EXPECT_EQ(queue->calls,
            (std::vector<std::string>{"speak:oi", "clear", "pause", "resume", "skip", "preview:voz"}));
  const auto events = pages.events();
  // Six calls but three events: speak, preview and skip are passed to the queue without the
  // wrapper announcing anything.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, Kind::clear);
  EXPECT_EQ(events[1].kind, Kind::pause);
  EXPECT_EQ(events[2].kind, Kind::resume);
}

}  // namespace
}  // namespace vocarel
