#include "core/tts_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <thread>

namespace vocarel {
namespace {

using namespace std::chrono_literals;

// What the fake pieces saw, in order, plus gates that hold a step until the test opens them.
struct Journal {
  // One record serves all four steps, so fields that a step has no value for keep their defaults:
  // a render entry has no samples, and a play_mp3 entry has an empty voice and rate 0.
  struct Entry {
    std::string step;  // "render", "play_wav", "synth_mp3", "play_mp3"
    std::string text;
    std::string voice;
    int rate = 0;
    double volume = 0;
    std::vector<std::int16_t> samples;  // what play_wav was given
    std::string mp3;                    // what play_mp3 was given

    // Fills what is known at rendering or synthesis. Volume, samples and mp3 are set afterwards by
    // FakeOutput::finish, which learns them only once the phrase is complete.
    static Entry of(std::string step, std::string text = "", std::string voice = "", int rate = 0) {
      Entry e;
      e.step = std::move(step);
      e.text = std::move(text);
      e.voice = std::move(voice);
      e.rate = rate;
      return e;
    }
  };

  std::mutex mutex;
  std::condition_variable changed;
  // Grows for the whole test and is never cleared, so the counts given to wait_for are totals
  // since the start, not since the last call.
  std::vector<Entry> entries;
  std::map<std::string, bool> gates;  // text -> held while true
  std::vector<std::int16_t> rendered = {1000, -12000, 12000};
  std::map<std::string, std::function<void()>> failures;  // "text@step" -> what goes wrong there
  std::vector<SynthVoice> local_voices;                   // what the synthesizer lists
  std::vector<std::string> online_asked;                  // every text given to the online voice

  // Journals a step, wakes the waiting test, then blocks the calling thread while the gate of that
  // text is closed. The entry is visible before the block, so a test can wait for a step and know
  // the worker is parked in it.
  void add(Entry e) {
    std::unique_lock lock(mutex);
    entries.push_back(std::move(e));
    changed.notify_all();
    // The predicate looks at the newest entry, which is this call's own as long as no other step
    // is journalled during the hold. Indexing gates creates a missing text as false, so a text
    // nobody held passes straight through. The wait gives up the mutex, which lets the test read
    // entries and call release.
    changed.wait(lock, [&] { return !gates[entries.back().text]; });
  }
  // Callers run this before add, so a step that throws leaves no entry of its own. With a failure
  // under "b@play_wav", phrase b has a render entry but no play_wav entry.
  void fail_if_asked(const std::string& text, const std::string& step) {
    std::function<void()> failure;
    {
      std::lock_guard lock(mutex);
      if (auto it = failures.find(text + "@" + step); it != failures.end()) failure = it->second;
    }
    // Called on a copy after the lock is gone, so the failure may throw or use the journal without
    // holding the mutex.
    if (failure) failure();
  }
  // Blocks until the journal has at least count entries of the step, then returns a copy of all
  // entries, of every step. A timeout marks the test as failed but still returns what is there, so
  // callers that index the result check its size first where a short list would matter.
  std::vector<Entry> wait_for(std::size_t count, const std::string& step) {
    std::unique_lock lock(mutex);
    const auto seen = [&] {
      std::size_t n = 0;
      for (const auto& e : entries) n += e.step == step;
      return n;
    };
    EXPECT_TRUE(changed.wait_for(lock, 10s, [&] { return seen() >= count; }))
        << "waiting for " << count << " " << step;
    return entries;
  }
  // Has to be called before the text is queued; otherwise the worker may pass the step before the
  // gate closes. One gate covers every step with this text, so a release lets both its synthesis
  // and its playback through.
  void hold(const std::string& text) {
    std::lock_guard lock(mutex);
    gates[text] = true;
  }
  void release(const std::string& text) {
    std::lock_guard lock(mutex);
    gates[text] = false;
    // The worker in add and the test in wait_for share one condition variable, so all waiters are
    // woken and each checks its own predicate again.
    changed.notify_all();
  }
};

class FakeSynthesizer : public SpeechSynthesizer {
 public:
  explicit FakeSynthesizer(std::shared_ptr<Journal> journal) : _journal(std::move(journal)) {}
  std::vector<SynthVoice> voices() override {
    std::lock_guard lock(_journal->mutex);
    return _journal->local_voices;
  }
  // The samples reach the receiver before the entry is journalled, so a phrase held at "render"
  // has already delivered its audio. The samples are read without the lock: a test replaces them
  // only while no phrase is being rendered, as between a finished play_wav and the next speak.
  void render(const std::string& text, int rate_wpm, const std::string& voice_id,
              PcmReceiver& receiver) override {
    _journal->fail_if_asked(text, "render");
    receiver.start(22050, 1);
    receiver.samples(_journal->rendered);
    _journal->add(Journal::Entry::of("render", text, voice_id, rate_wpm));
  }

 private:
  std::shared_ptr<Journal> _journal;
};

// What the engine hands a phrase's output, journalled as play_wav (samples) or play_mp3
// (bytes) when the phrase is heard out; the text is that of the render or synthesis before it.
class FakeOutput : public PhraseOutput {
 public:
  FakeOutput(std::shared_ptr<Journal> journal, const PhraseFormat& format)
      : _journal(std::move(journal)), _format(format) {}
  // Appends, so the journalled samples are the whole phrase however many calls the engine splits
  // it into.
  void pcm(std::span<const std::int16_t> samples) override {
    _samples.insert(_samples.end(), samples.begin(), samples.end());
  }
  void mp3(std::span<const std::uint8_t> bytes) override { _mp3.append(bytes.begin(), bytes.end()); }
  // An output is given a format and audio but no text, so the text is taken from the newest render
  // or synth_mp3 entry. This relies on phrases being handled one at a time: with t1 rendered and
  // now playing, the newest render entry is still t1's.
  void finish() override {
    const bool local = _format.encoding == PhraseEncoding::pcm16;
    auto e = Journal::Entry::of(local ? "play_wav" : "play_mp3");
    e.samples = _samples;
    e.mp3 = _mp3;
    e.volume = _format.volume;
    {
      // This inner scope releases the mutex before fail_if_asked and add, which lock it
      // themselves; std::mutex is not recursive, so holding it across them would deadlock.
      std::lock_guard lock(_journal->mutex);
      for (auto it = _journal->entries.rbegin(); it != _journal->entries.rend(); ++it)
        if (it->step == (local ? "render" : "synth_mp3")) {
          e.text = it->text;
          break;
        }
    }
    _journal->fail_if_asked(e.text, e.step);
    _journal->add(std::move(e));
  }

 private:
  std::shared_ptr<Journal> _journal;
  PhraseFormat _format;
  std::vector<std::int16_t> _samples;
  std::string _mp3;
};

// The queue code as it runs in the program, over pieces that write to a journal.
struct Rig {
  // The engine's callbacks capture the journal, the reports and the clock by shared pointer and
  // never the Rig itself, so a worker still busy after the Rig is destroyed has valid objects to
  // use.
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::unique_ptr<TTSEngine> engine;
  // What the engine told the window, under the journal's lock.
  std::shared_ptr<std::vector<SpeechFailureReport>> reports =
      std::make_shared<std::vector<SpeechFailureReport>>();

  std::vector<SpeechFailureReport> failure_reports() {
    std::lock_guard lock(journal->mutex);
    return *reports;
  }

  // The engine's clock: a fixed start plus what the test has advanced it by.
  std::shared_ptr<std::atomic<long long>> clock_s = std::make_shared<std::atomic<long long>>(0);
  // Moves only the time the engine is told; no real time passes. A phrase should have been spoken
  // before the clock is moved, or the engine may read the later time while handling it.
  void advance(std::chrono::seconds by) { clock_s->fetch_add(by.count()); }

  // Without the stand-in, as the program runs with online_voice_fallback off.
  explicit Rig(const std::string& /*name*/, bool online_fallback = false) {
    TTSEngine::Parts parts;
    auto j = journal;
    parts.make_synthesizer = [j] { return std::make_unique<FakeSynthesizer>(j); };
    parts.synth_online = [j](const std::string& text, const std::string& voice, int rate,
                             const std::function<void(std::span<const std::uint8_t>)>& on_audio) {
      {
        std::lock_guard lock(j->mutex);
        // Noted before the failure check, so online_asked lists failed attempts too, whereas the
        // synth_mp3 entries list only the attempts that got past it.
        j->online_asked.push_back(text);
      }
      j->fail_if_asked(text, "synth_mp3");
      // A hold on the text stops here, before any audio is passed on, so a phrase held in
      // synthesis has not yet given its output a single byte.
      j->add(Journal::Entry::of("synth_mp3", text, voice, rate));
      const std::string frame = "mp3:" + text;
      on_audio(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()));
    };
    parts.open_output = [j](const PhraseFormat& format,
                            const std::atomic<bool>&) -> std::unique_ptr<PhraseOutput> {
      // No text is known when an output is opened, so its failure is stored under "@open" and
      // applies to whichever phrase opens an output next.
      j->fail_if_asked("", "open");
      return std::make_unique<FakeOutput>(j, format);
    };
    parts.online_fallback = online_fallback;
    const auto start = std::chrono::steady_clock::now();
    parts.now = [start, clock = clock_s] { return start + std::chrono::seconds(clock->load()); };
    engine =
        std::make_unique<TTSEngine>(std::move(parts), [j, reports = reports](const SpeechFailureReport& r) {
          std::lock_guard lock(j->mutex);
          reports->push_back(r);
        });
  }
};

// Keeps the journal's order, so index 0 is the first phrase that reached the step and back() the
// latest.
std::vector<Journal::Entry> only(const std::vector<Journal::Entry>& all, const std::string& step) {
  std::vector<Journal::Entry> out;
  for (const auto& e : all)
    if (e.step == step) out.push_back(e);
  return out;
}

// What the local gain promises a phrase: no sample past the ceiling, a peak that needs
// lowering brought to it, and every sample between what one gain for the whole phrase would
// give it and what the full gain would, with its sign.
void expect_limited(const std::vector<std::int16_t>& played, const std::vector<std::int16_t>& rendered,
                    double gain) {
  ASSERT_EQ(played.size(), rendered.size());
  const double ceiling = PEAK_CEILING * 32768.0;
  double peak = 0;
  // Converted to double before abs, so -32768, whose magnitude does not fit in 16 bits, counts as
  // 32768.
  for (const std::int16_t sample : rendered) peak = std::max(peak, std::abs(static_cast<double>(sample)));
  // The gain that would just fit the loudest sample under the ceiling, or the full gain if that
  // already fits. With a peak of 12000 and a gain of 3 the full gain would give 36000, beyond the
  // 16-bit range, so the ceiling decides.
  const double whole_phrase_gain = std::min(gain, ceiling / peak);
  for (std::size_t i = 0; i < played.size(); ++i) {
    const double x = rendered[i];
    const double y = played[i];
    // The 1 added here, and taken off in the lower bound, allows for rounding to whole samples.
    EXPECT_LE(std::abs(y), std::min(std::abs(x) * gain, ceiling) + 1) << "sample " << i;
    EXPECT_GE(std::abs(y), std::abs(x) * whole_phrase_gain - 1) << "sample " << i;
    EXPECT_TRUE(x == 0 || (x > 0) == (y > 0)) << "sample " << i;
  }
}

TEST(SpeechQueue, NarratorsShareOneQueueInArrivalOrderEachWithItsOwnRecord) {
  Rig rig("order");
  rig.engine->configure("youtube", "edge:pt-BR-FranciscaNeural", 200, 0.5);
  rig.engine->speak("tiktok", "t1");  // never configured: default voice, 175, gain 3
  rig.engine->speak("youtube", "y1");
  rig.engine->speak("tiktok", "t2");
  rig.engine->speak("youtube", "y2");
  // y2's playback is the last of the eight steps, so after this wait the copy taken next holds all
  // of them and the full order can be compared.
  rig.journal->wait_for(2, "play_mp3");
  const auto entries = rig.journal->wait_for(2, "play_wav");

  std::vector<std::string> order;
  for (const auto& e : entries) order.push_back(e.step + ":" + e.text);
  EXPECT_EQ(order, (std::vector<std::string>{"render:t1", "play_wav:t1", "synth_mp3:y1", "play_mp3:y1",
                                             "render:t2", "play_wav:t2", "synth_mp3:y2", "play_mp3:y2"}));
  for (const auto& e : only(entries, "render")) {
    EXPECT_EQ(e.rate, 175);
    EXPECT_EQ(e.voice, "");
  }
  // Gain 3 would clip the 12000 peaks: they are limited to the ceiling instead.
  for (const auto& e : only(entries, "play_wav")) {
    expect_limited(e.samples, {1000, -12000, 12000}, 3.0);
  }
  for (const auto& e : only(entries, "synth_mp3")) {
    EXPECT_EQ(e.voice, "edge:pt-BR-FranciscaNeural");
    EXPECT_EQ(e.rate, 200);
  }
  for (const auto& e : only(entries, "play_mp3")) {
    EXPECT_DOUBLE_EQ(e.volume, 0.5);    // no gain on the online path
    EXPECT_EQ(e.mp3, "mp3:" + e.text);  // the audio as the service sent it
  }
}

TEST(SpeechQueue, SettingsAreReadWhenAPhraseStartsAndKeptToItsEnd) {
  Rig rig("settings");
  rig.engine->configure("tiktok", "edge:en-US-AriaNeural", 175, 1.0);
  // Parks the worker inside the synthesis of "first", so the configure call below surely falls
  // after that phrase began and before "second" does.
  rig.journal->hold("first");
  rig.engine->speak("tiktok", "first");
  rig.engine->speak("tiktok", "second");
  rig.journal->wait_for(1, "synth_mp3");  // "first" is being synthesised, "second" waits in the queue
  rig.engine->configure("tiktok", "edge:it-IT-ElsaNeural", 260, 0.2);
  rig.journal->release("first");
  const auto entries = rig.journal->wait_for(2, "play_mp3");
  const auto synth = only(entries, "synth_mp3");
  const auto play = only(entries, "play_mp3");
  ASSERT_EQ(synth.size(), 2u);
  EXPECT_EQ(synth[0].voice, "edge:en-US-AriaNeural");
  EXPECT_DOUBLE_EQ(play[0].volume, 1.0);  // the phrase under way keeps its copy
  EXPECT_EQ(synth[1].voice, "edge:it-IT-ElsaNeural");
  EXPECT_EQ(synth[1].rate, 260);
  EXPECT_DOUBLE_EQ(play[1].volume, 0.2);  // queued before the change, started after it

  // From the online path back to a local voice, with a volume above the panel's range: the
  // gain of 4.5 is used as far as the ceiling allows, and nothing clips.
  rig.engine->configure("tiktok", "Some Local Voice", 100, 1.5);
  // Both earlier phrases have been played and nothing is queued, so the worker is not reading the
  // samples now. At a gain of 4.5 the 8000 peak would reach 36000, which forces the limit.
  rig.journal->rendered = {1000, -1000, 8000};
  rig.engine->speak("tiktok", "third");
  const auto local = only(rig.journal->wait_for(1, "play_wav"), "play_wav");
  expect_limited(local.back().samples, {1000, -1000, 8000}, 4.5);
  EXPECT_EQ(only(rig.journal->wait_for(1, "render"), "render").back().voice, "Some Local Voice");
}

TEST(SpeechQueue, EmptyTextIsSpokenAndVolumeZeroPlaysSilenceOfTheFullLength) {
  Rig rig("silence");
  rig.engine->configure("tiktok", std::nullopt, 175, 0.0);
  rig.engine->configure("youtube", "edge:de-DE-KatjaNeural", 175, 0.0);
  rig.journal->rendered = std::vector<std::int16_t>(500, 12000);
  rig.engine->speak("tiktok", "");
  rig.engine->speak("youtube", "");
  // The youtube phrase was queued last, so its playback means that the local one is complete as
  // well.
  const auto entries = rig.journal->wait_for(1, "play_mp3");
  ASSERT_EQ(only(entries, "render").size(), 1u);
  EXPECT_EQ(only(entries, "render")[0].text, "");
  const auto played = only(entries, "play_wav");
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].samples, std::vector<std::int16_t>(500, 0));
  EXPECT_EQ(only(entries, "synth_mp3")[0].text, "");
  EXPECT_DOUBLE_EQ(only(entries, "play_mp3")[0].volume, 0.0);
}

TEST(SpeechQueue, LocalGainTurnsQuietPhrasesUpThreefoldAndLoudOnesOnlyToTheCeiling) {
  Rig rig("peaks");
  // Three times the 3000 peak is 9000, well inside the range, so the samples must come out as
  // exact multiples.
  rig.journal->rendered = {1000, -2000, 3000};  // quiet: the full gain of 3 fits
  rig.engine->speak("tiktok", "quiet");
  EXPECT_EQ(only(rig.journal->wait_for(1, "play_wav"), "play_wav").back().samples,
            (std::vector<std::int16_t>{3000, -6000, 9000}));

  // A loud rendering, near full scale in both directions: lowered, never clipped.
  rig.journal->rendered = {30000, -32768, 12000, -500};
  rig.engine->speak("tiktok", "loud");
  // Waits for two because the quiet phrase's playback is still in the journal and counts as the
  // first.
  const auto loud = only(rig.journal->wait_for(2, "play_wav"), "play_wav").back().samples;
  const auto [low, high] = std::minmax_element(loud.begin(), loud.end());
  const int ceiling = static_cast<int>(PEAK_CEILING * 32768.0);
  // The ceiling was cut to a whole number while samples are rounded, so the negative peak may lie
  // one step further out.
  EXPECT_GE(*low, -ceiling - 1);
  EXPECT_LE(*high, ceiling);
  EXPECT_LT(*high, 32767);
  EXPECT_EQ(*low,
            static_cast<std::int16_t>(std::lround(-PEAK_CEILING * 32768.0)));  // the peak meets the ceiling
  // The peak here is 32768, so the gain that brings it to the ceiling is PEAK_CEILING itself, and
  // -500 is expected to be scaled by just that.
  EXPECT_EQ(loud[3], static_cast<std::int16_t>(std::lround(-500 * PEAK_CEILING)));  // the rest in proportion
}

TEST(SpeechQueue, AFailingPhrasePrintsOneLineAndTheNextStillPlays) {
  Rig rig("failures");
  rig.engine->configure("youtube", "edge:nobody", 175, 1.0);
  auto& failures = rig.journal->failures;
  // The four failures hit each path, local and online, once before its audio exists and once at
  // playback. The last throws an int, which is no std::exception and carries no message, hence the
  // "unknown error" line.
  failures["a@render"] = [] { throw std::runtime_error("voice not available in espeak-ng: xx"); };
  failures["b@play_wav"] = [] { throw std::runtime_error("cannot open the audio output: no device"); };
  failures["c@synth_mp3"] = [] { throw std::runtime_error("no audio was received"); };
  failures["d@play_mp3"] = [] { throw 42; };
  // Capture starts before the first speak because the worker prints from its own thread and could
  // otherwise write a line too early to be caught.
  testing::internal::CaptureStdout();
  rig.engine->speak("tiktok", "a");
  rig.engine->speak("tiktok", "b");
  rig.engine->speak("youtube", "c");
  rig.engine->speak("youtube", "d");
  rig.engine->speak("tiktok", "ok");
  // Phrase b fails before its play_wav is journalled, so the first such entry is that of "ok". It
  // is last in the queue, so the four error lines have been printed by then.
  const auto entries = rig.journal->wait_for(1, "play_wav");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "[TTS erro] voice not available in espeak-ng: xx\n"
            "[TTS erro] cannot open the audio output: no device\n"
            "[TTS erro] no audio was received\n"
            "[TTS erro] unknown error\n");
  const auto played = only(entries, "play_wav");
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].text, "ok");
}

TEST(SpeechQueue, EachDistinctFailureReachesTheWindowOnceUntilAPhraseIsSpokenAgain) {
  Rig rig("failure_reports");
  rig.engine->configure("tiktok", "edge:pt-BR-FranciscaNeural", 175, 1.0);
  auto& failures = rig.journal->failures;
  const auto unreachable = [] {
    throw SpeechFailure(SpeechFailureKind::online_unreachable, "cannot connect to speech.example: refused");
  };
  failures["a@synth_mp3"] = unreachable;
  failures["b@synth_mp3"] = unreachable;  // the same failure again: not repeated
  // Same online phrase path but a different kind and text, so it is reported although no phrase
  // was spoken since a. A plain runtime_error on this path arrives as online_other.
  failures["c@play_mp3"] = [] { throw std::runtime_error("cannot open the audio output"); };
  failures["e@synth_mp3"] = unreachable;  // after a spoken phrase it is news again
  failures["f@render"] = [] { throw std::runtime_error("voice not available in espeak-ng: xx"); };
  testing::internal::CaptureStdout();
  for (const char* text : {"a", "b", "c", "d", "e"}) rig.engine->speak("tiktok", text);
  // youtube was never configured and so uses the local voice, which makes this failure of kind
  // local.
  rig.engine->speak("youtube", "f");
  rig.engine->speak("tiktok", "g");
  // Only d and g reach play_mp3, and g is queued last, so the second one marks the end of all
  // seven phrases.
  const auto entries = rig.journal->wait_for(2, "play_mp3");
  const std::string out = testing::internal::GetCapturedStdout();

  std::vector<std::string> played;
  for (const auto& e : only(entries, "play_mp3")) played.push_back(e.text);
  EXPECT_EQ(played, (std::vector<std::string>{"d", "g"})) << "the queue goes on after each failure";
  EXPECT_EQ(rig.failure_reports(),
            (std::vector<SpeechFailureReport>{
                {SpeechFailureKind::online_unreachable, "cannot connect to speech.example: refused"},
                {SpeechFailureKind::online_other, "cannot open the audio output"},
                {SpeechFailureKind::online_unreachable, "cannot connect to speech.example: refused"},
                {SpeechFailureKind::local, "voice not available in espeak-ng: xx"},
            }));
  // Standard output still has every failure.
  std::size_t lines = 0;
  for (std::size_t at = out.find("[TTS erro]"); at != std::string::npos; at = out.find("[TTS erro]", at + 1))
    ++lines;
  // a, b, c, e and f each print a line, while the window gets four reports because b repeats a.
  EXPECT_EQ(lines, 5u) << out;
}

TEST(SpeechQueue, AFailedOnlinePhraseIsSpokenByALocalVoiceOfItsLanguageWhileTheOnlineVoiceRests) {
  Rig rig("stand_in", /*online_fallback=*/true);
  rig.journal->local_voices = {{"en-us", "English", {"en-us"}},
                               {"pt", "Portuguese (Portugal)", {"pt"}},
                               {"pt-br", "Portuguese (Brazil)", {"pt-br"}}};
  rig.engine->configure("tiktok", "edge:pt-BR-FranciscaNeural", 200, 0.5);
  auto& failures = rig.journal->failures;
  const auto unreachable = [] {
    throw SpeechFailure(SpeechFailureKind::online_unreachable, "cannot connect to speech.example: refused");
  };
  // b and d have no failure set: if the online voice were wrongly asked for them they would play
  // as mp3, and the wait for their play_wav would time out.
  for (const char* text : {"a", "c", "f"}) failures[std::string(text) + "@synth_mp3"] = unreachable;
  testing::internal::CaptureStdout();

  // Waits for the local playback before returning, so the clock is not advanced while the phrase
  // is still under way. The second argument is the total of local playbacks so far, not one per
  // call.
  const auto speak = [&](const char* text, std::size_t spoken) {
    rig.engine->speak("tiktok", text);
    rig.journal->wait_for(spoken, "play_wav");
  };
  speak("a", 1);  // fails online: spoken locally, the online voice rests 1 min
  rig.advance(10s);
  speak("b", 2);  // resting: straight to the local voice
  // The clock is now at 61 s, just past the first rest of 60 s. The failure of c starts a rest of
  // 120 s, up to 181 s, so d at 180 s is still kept local and e at 182 s goes online.
  rig.advance(51s);
  speak("c", 3);  // asked again, fails again: rests 2 min
  rig.advance(119s);
  speak("d", 4);  // still resting
  rig.advance(2s);
  rig.engine->speak("tiktok", "e");  // back: the online voice speaks
  rig.journal->wait_for(1, "play_mp3");
  speak("f", 5);  // a new spell of failures, worth a word again
  testing::internal::GetCapturedStdout();

  std::vector<Journal::Entry> renders;
  for (const auto& e : only(rig.journal->wait_for(5, "play_wav"), "render")) renders.push_back(e);
  ASSERT_EQ(renders.size(), 5u);
  for (const auto& e : renders) {
    EXPECT_EQ(e.voice, "pt-br") << e.text;  // the region's voice, ahead of pt listed before it
    EXPECT_EQ(e.rate, 200) << e.text;
  }
  {
    std::lock_guard lock(rig.journal->mutex);
    EXPECT_EQ(rig.journal->online_asked, (std::vector<std::string>{"a", "c", "e", "f"}));
  }
  // Once per spell, with the reason in the window's words.
  const auto reports = rig.failure_reports();
  // The failures of a and c belong to one spell and give one report; e speaks online and ends it,
  // so f gives the second.
  ASSERT_EQ(reports.size(), 2u);
  for (const auto& r : reports) {
    EXPECT_EQ(r.kind, SpeechFailureKind::online_standing_in);
    EXPECT_NE(r.detail.find("cannot connect to speech.example"), std::string::npos) << r.detail;
  }
}

TEST(SpeechQueue, WithoutALocalVoiceOfTheLanguageTheDefaultOneStandsInAndABlankPhraseStaysUnsaid) {
  Rig rig("stand_in_default", /*online_fallback=*/true);
  rig.journal->local_voices = {{"en-us", "English", {"en-us"}}};
  rig.engine->configure("tiktok", "edge:de-DE-KatjaNeural", 175, 1.0);
  rig.journal->failures["hallo@synth_mp3"] = [] { throw std::runtime_error("no audio was received"); };
  rig.journal->failures[" @synth_mp3"] = [] { throw std::runtime_error("nothing to say"); };
  testing::internal::CaptureStdout();
  rig.engine->speak("tiktok", " ");
  rig.engine->speak("tiktok", "hallo");
  // The blank phrase is queued first, so had it been given to the local voice its render would
  // stand in this list ahead of "hallo".
  const auto played = only(rig.journal->wait_for(1, "play_wav"), "render");
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].text, "hallo");
  // An empty voice id is what the synthesizer gets when no listed voice matches, as here with
  // German asked for and only English listed.
  EXPECT_EQ(played[0].voice, "");
}

TEST(OnlineVoiceFallback, TheWaitDoublesFromOneMinuteToTenAndStartsOverOnceTheVoiceSpeaks) {
  OnlineVoiceFallback fallback;
  const auto t0 = OnlineVoiceFallback::Clock::time_point{};
  auto now = t0;
  std::vector<long long> waits;
  // Each round fails at the very moment the last wait ended, then steps forward a second at a time
  // to find when the voice may be asked again. The waits double up to 480 s; the next would be 960
  // s and is held at 600 s.
  for (int i = 0; i < 6; ++i) {
    fallback.online_failed(now);
    auto due = now;
    while (!fallback.online_due(due)) due += 1s;
    waits.push_back(std::chrono::duration_cast<std::chrono::seconds>(due - now).count());
    now = due;
  }
  EXPECT_EQ(waits, (std::vector<long long>{60, 120, 240, 480, 600, 600}));
  fallback.online_spoke();
  EXPECT_TRUE(fallback.online_due(now));
  // The return value is true when the failure opens a new spell, which is so here because the
  // voice has spoken since the last one.
  EXPECT_TRUE(fallback.online_failed(now)) << "a new spell";
  EXPECT_FALSE(fallback.online_due(now + 59s));
  // The end of the wait is inclusive: at exactly 60 s the voice is due, at 59 s it is not. It also
  // shows that the wait is back at one minute after having reached ten.
  EXPECT_TRUE(fallback.online_due(now + 60s));
}

TEST(StandInVoice, TheRegionFirstThenTheLanguageWrittenEitherWay) {
  const std::vector<SynthVoice> voices = {{"en", "English", {"en"}},
                                          {"en-gb-x-rp", "English (Received Pronunciation)", {"en-gb-x-rp"}},
                                          {"Maria", "Microsoft Maria", {"pt_BR"}},
                                          {"fr", "French", {"fr-fr"}}};
  // en-GB picks the longer regional tag although plain "en" is listed first, and en-US falls back
  // to "en". "pt_BR" matches pt-BR despite the underscore, and fr-CA accepts a voice of another
  // French region. A name without a dash yields no voice.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"en-GB-RyanNeural", "en-gb-x-rp"}, {"en-US-AriaNeural", "en"},
      {"pt-BR-FranciscaNeural", "Maria"}, {"fr-CA-SylvieNeural", "fr"},
      {"it-IT-ElsaNeural", std::nullopt}, {"nodash", std::nullopt},
  };
  for (const auto& [online, expected] : cases) EXPECT_EQ(stand_in_voice(voices, online), expected) << online;
}

TEST(SpeechQueue, AnOutputThatCannotBeOpenedFailsThePhraseWithItsReason) {
  Rig rig("no_output");
  // Counted by the worker through a reference. The local stays alive long enough because the test
  // waits for "fine" to play, which comes after the last opening.
  int opened = 0;
  rig.journal->failures["@open"] = [&opened] {
    if (opened++ == 0) throw std::runtime_error("cannot open the audio output: no device");
  };
  testing::internal::CaptureStdout();
  rig.engine->speak("tiktok", "lost");
  rig.engine->speak("tiktok", "fine");
  const auto played = only(rig.journal->wait_for(1, "play_wav"), "play_wav");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "[TTS erro] cannot open the audio output: no device\n");
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].text, "fine");
}

TEST(SpeechQueue, ThePhrasesOfManyThreadsAreAllSpokenInEachThreadsOrder) {
  Rig rig("threads");
  rig.journal->rendered = {1};
  rig.engine->set_limits({0, 0});  // more phrases than the queue's bound: none may be dropped here
  constexpr int PER_THREAD = 150;
  // Two threads call speak at once, so how a and b phrases interleave is left open; only the order
  // within each thread is fixed.
  std::thread a([&] {
    for (int i = 0; i < PER_THREAD; ++i) rig.engine->speak("tiktok", "a" + std::to_string(i));
  });
  std::thread b([&] {
    for (int i = 0; i < PER_THREAD; ++i) rig.engine->speak("youtube", "b" + std::to_string(i));
  });
  a.join();
  b.join();
  const auto played = only(rig.journal->wait_for(2 * PER_THREAD, "play_wav"), "play_wav");
  ASSERT_EQ(played.size(), 2u * PER_THREAD);
  // Each counter is the number expected next from its thread. Together with the total of 300, a
  // match at each step means no phrase was lost, doubled or swapped.
  int next_a = 0, next_b = 0;
  for (const auto& e : played) {
    if (e.text[0] == 'a')
      EXPECT_EQ(e.text, "a" + std::to_string(next_a++));
    else
      EXPECT_EQ(e.text, "b" + std::to_string(next_b++));
  }
}

TEST(SpeechQueue, TheWorkerKeepsWhatItUsesAfterTheEngineObjectIsGone) {
  // Held by pointer so that the test can destroy the engine midway, while its own copy of the
  // journal pointer keeps the means to open the gate and read the result.
  auto rig = std::make_unique<Rig>("outlive");
  auto journal = rig->journal;
  journal->hold("late");
  rig->engine->speak("tiktok", "late");
  journal->wait_for(1, "render");
  rig->engine->speak("tiktok", "later");
  // The worker is parked at a gate that opens only on the next line, so a destructor that waited
  // for it would hang here. The phrase still queued must be spoken too, not just the current one.
  rig.reset();  // the engine is destroyed while its worker is mid-phrase
  journal->release("late");
  const auto played = only(journal->wait_for(2, "play_wav"), "play_wav");
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[1].text, "later");
}

}  // namespace
}  // namespace vocarel
