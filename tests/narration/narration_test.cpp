// The activity log line, the phrase with its narrator and debug line, the last comment the
// voice command reads, and the live-dropped announcement, in the languages the window uses.
#include "core/narration.h"

#include <gtest/gtest.h>

#include "core/i18n.h"
#include "core/log_format.h"

namespace vocarel {
namespace {

#ifdef _WIN32
// The debug line ends with CRLF on Windows and with a plain newline elsewhere. The activity log
// line does not follow this: its expected strings end in \n on both, so the two formats cannot
// share one ending constant.
constexpr const char* DEBUG_LINE_END = "\r\n";
#else
constexpr const char* DEBUG_LINE_END = "\n";
#endif

// The formatters are handed the time as text, which is what lets the expected strings spell out
// [12:34:56] literally.
constexpr const char* TS = "12:34:56";

// Relies on the member defaults of ReadingToggles being on. If one of those defaults became false,
// the rows that expect a phrase of that kind would find nothing spoken.
const ReadingToggles ALL_ON{};

// One record, the settings it is spoken under and the results expected from it. When phrase holds
// nothing, the loop moves on before it looks at narrator, so the empty narrator strings in those
// rows are not compared with anything.
struct SpeechCase {
  std::string name;
  MessageEvent record;
  ReadingToggles toggles;
  std::string language;
  std::string log_line;
  std::optional<std::string> phrase;  // nothing when the record is not spoken
  std::string narrator;
};

// German is set before each test because no row of the first table asks for it: a function that
// read the process-wide language instead of its argument would answer in German words there and
// fail the comparison.
class NarrationTable : public ::testing::Test {
 protected:
  // The units take the language they are given; the process-wide one must not leak in.
  void SetUp() override { set_language("de"); }
  // The language outlives the fixture object, so without this line later tests in the same process
  // would run in German.
  void TearDown() override { set_language("pt"); }
};

// The log and the voice are decided separately. Each row expects a log line, even when the toggles
// keep the record silent, while speech_for applies the toggles and rewrites comment text: "vc e
// demais kkkk" is logged as it came and spoken in Portuguese as "voce e demais hahaha".
TEST_F(NarrationTable, LogLinePhraseNarratorAndDebugLine) {
  // Each of these sets turns off one switch and leaves the rest at their defaults, so a missing
  // phrase or name points to that switch. The follows switch covers shares too, but not gifts.
  ReadingToggles no_name;
  no_name.announce_name = false;
  ReadingToggles no_comments;
  no_comments.comments = false;
  ReadingToggles no_follows;
  no_follows.follows = false;
  ReadingToggles no_gifts;
  no_gifts.gifts = false;

  // The expected log lines wrap author and text separately in U+2068 and U+2069, the Unicode
  // isolate marks, so that a right-to-left name cannot reorder the tag or the text beside it. A
  // comment with no text, or just blanks, is logged with the language's word for an emote and not
  // spoken. That substitution is for comments: a gift with empty text keeps its empty text in the
  // log and is still spoken, as "Ana " with the trailing blank.
  const std::vector<SpeechCase> cases = {
      {"comment pt",
       {"tiktok", RecordKind::comment, "Ana", "vc e demais kkkk"},
       ALL_ON,
       "pt",
       "[12:34:56] (tiktok/comentario) \u2068Ana\u2069: \u2068vc e demais kkkk\u2069\n",
       "Ana disse: voce e demais hahaha",
       "tiktok"},
      {"comment without the author",
       {"tiktok", RecordKind::comment, "Ana", "vc e demais kkkk"},
       no_name,
       "pt",
       "[12:34:56] (tiktok/comentario) \u2068Ana\u2069: \u2068vc e demais kkkk\u2069\n",
       "voce e demais hahaha",
       "tiktok"},
      {"comments off: only the log line",
       {"tiktok", RecordKind::comment, "Ana", "de novo"},
       no_comments,
       "pt",
       "[12:34:56] (tiktok/comentario) \u2068Ana\u2069: \u2068de novo\u2069\n",
       std::nullopt,
       ""},
      {"share follows the follows box",
       {"tiktok", RecordKind::share, "Bia", "compartilhou a live"},
       no_follows,
       "pt",
       "[12:34:56] (tiktok/compartilhamento) \u2068Bia\u2069: \u2068compartilhou a live\u2069\n",
       std::nullopt,
       ""},
      {"follow off",
       {"tiktok", RecordKind::follow, "Bia", "comecou a seguir"},
       no_follows,
       "pt",
       "[12:34:56] (tiktok/seguidor) \u2068Bia\u2069: \u2068comecou a seguir\u2069\n",
       std::nullopt,
       ""},
      {"gift off",
       {"tiktok", RecordKind::gift, "Bia", "enviou Rose"},
       no_gifts,
       "pt",
       "[12:34:56] (tiktok/presente) \u2068Bia\u2069: \u2068enviou Rose\u2069\n",
       std::nullopt,
       ""},
      {"gifts stay on when only follows are off",
       {"tiktok", RecordKind::gift, "Bia", "enviou Rose"},
       no_follows,
       "pt",
       "[12:34:56] (tiktok/presente) \u2068Bia\u2069: \u2068enviou Rose\u2069\n",
       "Bia enviou Rose",
       "tiktok"},
      {"gift en, in the source's wording",
       {"tiktok", RecordKind::gift, "Ana", "enviou 5x Rose"},
       ALL_ON,
       "en",
       "[12:34:56] (tiktok/gift) \u2068Ana\u2069: \u2068enviou 5x Rose\u2069\n",
       "Ana enviou 5x Rose",
       "tiktok"},
      {"follow on the second account en",
       {"tiktok2", RecordKind::follow, "Bia", "comecou a seguir"},
       ALL_ON,
       "en",
       "[12:34:56] (tiktok2/follow) \u2068Bia\u2069: \u2068comecou a seguir\u2069\n",
       "Bia just subscribed, thank you so much! Go ahead and drop a like too!",
       "tiktok"},
      {"youtube comment en",
       {"youtube", RecordKind::comment, "Caio", "hi"},
       ALL_ON,
       "en",
       "[12:34:56] (youtube/comment) \u2068Caio\u2069: \u2068hi\u2069\n",
       "Caio said: hi",
       "youtube"},
      {"share on the second account en",
       {"tiktok2", RecordKind::share, "Dani", "compartilhou a live"},
       ALL_ON,
       "en",
       "[12:34:56] (tiktok2/share) \u2068Dani\u2069: \u2068compartilhou a live\u2069\n",
       "Dani shared your live!",
       "tiktok"},
      {"template syntax in chat is not interpreted",
       {"youtube", RecordKind::comment, "{text}", "{author} {platform}"},
       ALL_ON,
       "pt",
       "[12:34:56] (youtube/comentario) \u2068{text}\u2069: \u2068{author} {platform}\u2069\n",
       "{text} disse: {author} {platform}",
       "youtube"},
      // A TikTok comment of emotes alone comes without text (a real capture had 19).
      {"emotes only pt",
       {"tiktok", RecordKind::comment, "almando29", ""},
       ALL_ON,
       "pt",
       "[12:34:56] (tiktok/comentario) \u2068almando29\u2069: \u2068(emote)\u2069\n",
       std::nullopt,
       ""},
      {"emotes only fr, the word in the language",
       {"tiktok2", RecordKind::comment, "almando29", " "},
       ALL_ON,
       "fr",
       "[12:34:56] (tiktok2/commentaire) \u2068almando29\u2069: \u2068(émoticône)\u2069\n",
       std::nullopt,
       ""},
      {"emotes only without the author",
       {"tiktok", RecordKind::comment, "almando29", ""},
       no_name,
       "en",
       "[12:34:56] (tiktok/comment) \u2068almando29\u2069: \u2068(emote)\u2069\n",
       std::nullopt,
       ""},
      {"an empty gift text is still the source's wording",
       {"tiktok", RecordKind::gift, "Ana", ""},
       ALL_ON,
       "pt",
       "[12:34:56] (tiktok/presente) \u2068Ana\u2069: \u2068\u2069\n",
       "Ana ",
       "tiktok"},
      {"youtube author's @ is logged, not spoken",
       {"youtube", RecordKind::comment, "@caio_gamer", "oi"},
       ALL_ON,
       "pt",
       "[12:34:56] (youtube/comentario) \u2068@caio_gamer\u2069: \u2068oi\u2069\n",
       "caio_gamer disse: oi",
       "youtube"},
      {"every leading @ goes, an inner one stays",
       {"tiktok", RecordKind::follow, "@@ana@bia", "comecou a seguir"},
       ALL_ON,
       "pt",
       "[12:34:56] (tiktok/seguidor) \u2068@@ana@bia\u2069: \u2068comecou a seguir\u2069\n",
       "ana@bia se inscreveu, muito obrigado! Aproveita e ja da uma curtida tambem!",
       "tiktok"},
      {"@ in a gift and a share",
       {"tiktok", RecordKind::gift, "@ana", "enviou 1x Rose"},
       ALL_ON,
       "en",
       "[12:34:56] (tiktok/gift) \u2068@ana\u2069: \u2068enviou 1x Rose\u2069\n",
       "ana enviou 1x Rose",
       "tiktok"},
      {"a name of nothing but @ is kept",
       {"youtube", RecordKind::comment, "@", "oi"},
       ALL_ON,
       "pt",
       "[12:34:56] (youtube/comentario) \u2068@\u2069: \u2068oi\u2069\n",
       "@ disse: oi",
       "youtube"},
      {"the @ of a comment read without the author",
       {"youtube", RecordKind::comment, "@caio", "@ana oi"},
       no_name,
       "pt",
       "[12:34:56] (youtube/comentario) \u2068@caio\u2069: \u2068@ana oi\u2069\n",
       "@ana oi",
       "youtube"},
      {"the test row's comment",
       {"youtube", RecordKind::comment, "Teste", "oi"},
       ALL_ON,
       "pt",
       "[12:34:56] (youtube/comentario) \u2068Teste\u2069: \u2068oi\u2069\n",
       "Teste disse: oi",
       "youtube"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log line is given neither toggles nor rules, so nothing the streamer switches off for
    // the voice can remove a record from the log.
    EXPECT_EQ(activity_log_line(c.record, c.language, TS), c.log_line);
    const auto speech = speech_for(c.record, c.toggles, c.language, TS);
    // Comparing presence first makes both dereferences below valid. ASSERT leaves the whole test
    // on failure, so the rows after a mismatch are not run.
    ASSERT_EQ(speech.has_value(), c.phrase.has_value());
    if (!speech) continue;
    EXPECT_EQ(speech->phrase, *c.phrase);
    EXPECT_EQ(speech->narrator, c.narrator);
    // The expected value is built from the record's own platform, not from the narrator: a tiktok2
    // record keeps tiktok2 here although its narrator is tiktok. Since debug_line produces this
    // value itself, the comparison proves that the right parts are passed on. The exact layout is
    // pinned by DebugLineWordsAreTheProgramsOwn.
    EXPECT_EQ(speech->debug_line,
              debug_line(TS, c.language, c.record.platform, kind_word(c.record.kind), *c.phrase));
  }
}

// These kinds are worded from the count or the question, not from the source's text. The "x" in
// the subscription and like records appears in none of the expected phrases, so a phrase that
// echoed the source would fail.
TEST_F(NarrationTable, TikToksSubscriptionsLikesAndQuestionsInEachLanguage) {
  MessageEvent new_subscriber{"tiktok", RecordKind::subscription, "Ana", "x"};
  MessageEvent loyal = new_subscriber;
  // The count is the number of months. With 12 the phrase names them, while a count of 1 gives the
  // same thanks as a subscriber whose count was not set.
  loyal.count = 12;
  MessageEvent first_month = new_subscriber;
  first_month.count = 1;
  MessageEvent likes{"tiktok2", RecordKind::like, "Bia", "x"};
  // A number above 999 is needed to show the digit grouping, which follows the language: a dot in
  // Portuguese, a comma in English and a space in French.
  likes.count = 1500;
  const MessageEvent asked{"tiktok", RecordKind::question, "Caio", "que horas são?"};
  // The closing marks are replaced, not added to: "what time is it!!" is read as "what time is
  // it?". The record above already ends in a question mark and must not get a second one.
  const MessageEvent unmarked{"tiktok", RecordKind::question, "Caio", "what time is it!!"};
  // A question of blanks has nothing to read, so no phrase is expected, not even the introduction
  // with the name.
  const MessageEvent nothing_to_read{"tiktok", RecordKind::question, "Caio", "   "};
  SpeakingRules likes_on;
  // Set explicitly so that the like rows do not depend on the default of this switch. The same
  // rules go to all rows, and the other kinds are worded as usual under them.
  likes_on.events.likes = true;

  struct Case {
    const char* language;
    MessageEvent record;
    std::optional<std::string> phrase;
  };
  const std::vector<Case> cases = {
      {"pt", new_subscriber, "Ana assinou, muito obrigado!"},
      {"pt", first_month, "Ana assinou, muito obrigado!"},
      {"pt", loyal, "Ana assina ha 12 meses, muito obrigado!"},
      {"en", loyal, "Ana has been subscribed for 12 months, thank you so much!"},
      {"pt", likes, "Bia enviou 1.500 curtidas!"},
      {"en", likes, "Bia sent 1,500 likes!"},
      {"fr", likes, "Bia a envoyé 1 500 j’aime !"},
      {"pt", asked, "Caio perguntou: que horas são?"},
      {"en", unmarked, "Caio asks: what time is it?"},
      {"de", nothing_to_read, std::nullopt},
  };
  for (const Case& c : cases) {
    // The rows have no name, so the trace is put together from language, kind and count. The count
    // is what tells the three Portuguese subscription rows apart.
    SCOPED_TRACE(std::string(c.language) + " " + std::string(kind_word(c.record.kind)) + " " +
                 std::to_string(c.record.count));
    const auto speech = speech_for(c.record, ALL_ON, c.language, TS, likes_on);
    ASSERT_EQ(speech.has_value(), c.phrase.has_value());
    if (!speech) continue;
    EXPECT_EQ(speech->phrase, *c.phrase);
    EXPECT_EQ(speech->narrator, "tiktok");  // both accounts have the one TikTok voice
  }
  // Each kind's log tag is a word of the language, not the key.
  EXPECT_EQ(activity_log_line(asked, "en", TS),
            "[12:34:56] (tiktok/question) \u2068Caio\u2069: \u2068que horas são?\u2069\n");
}

// Builds a YouTube record. The author carries a leading @ while the expected phrases say "Ana", so
// each spoken row also covers the dropping of the @. Amount and count are assigned by name, which
// keeps the helper independent of where those members stand in MessageEvent. An empty amount or a
// count of 0 stands for a value the event did not bring.
MessageEvent event(RecordKind kind, std::string text, std::string amount = "", long long count = 0) {
  MessageEvent record{"youtube", kind, "@Ana", std::move(text)};
  record.amount = std::move(amount);
  record.count = count;
  return record;
}

// YouTube's paid and member events: one wording for the log and the voice, in the
// interface language, prices as displayed, counts grouped as the language writes them, and the
// viewer's message read under the same rules as a comment's.
TEST_F(NarrationTable, EventsAreWordedInTheInterfaceLanguage) {
  SpeakingRules skip_banned;
  // Just the words are set, and the action stays at its default. In the row that uses these rules,
  // "que feio" is left out of the phrase but the $5.00 is still announced. The log line keeps the
  // message, because activity_log_line is not given the rules.
  skip_banned.banned_words = {"feio"};
  // Logged holds the text part alone, without time, tag or author. It is written out separately
  // from the phrase because the two can differ: the Portuguese Super Chat logs "vc" and speaks
  // "voce".
  struct Case {
    const char* name;
    MessageEvent record;
    std::string language;
    SpeakingRules rules;
    std::string logged;                 // the log line's text
    std::optional<std::string> phrase;  // nothing when it is not spoken
  };
  // What the text means depends on the kind: a message after a colon for Super Chats and
  // milestones, the description for a sticker, the level name for a new member. When it is empty,
  // the colon or the level part goes as well. The count picks the wording: a milestone of 14 gives
  // "14 months", 1 gives the singular, and none gives a sentence without a number. Prices pass
  // through as they came, including the no-break space in R$ 10,00.
  const std::vector<Case> cases = {
      {"super chat en",
       event(RecordKind::super_chat, "vc e demais", "$5.00"),
       "en",
       {},
       "sent a Super Chat of $5.00: vc e demais",
       "Ana sent a Super Chat of $5.00: vc e demais"},
      {"super chat pt, rewritten for the voice",
       event(RecordKind::super_chat, "vc e demais", "R$\u00A010,00"),
       "pt",
       {},
       "enviou um Super Chat de R$\u00A010,00: vc e demais",
       "Ana enviou um Super Chat de R$\u00A010,00: voce e demais"},
      {"super chat without a message, fr",
       event(RecordKind::super_chat, "", "2,00\u00A0\u20AC"),
       "fr",
       {},
       "a envoyé un Super Chat de 2,00\u00A0\u20AC",
       "Ana a envoyé un Super Chat de 2,00\u00A0\u20AC"},
      {"super chat with a banned word: the payment still, not the message",
       event(RecordKind::super_chat, "que feio", "$5.00"), "en", skip_banned,
       "sent a Super Chat of $5.00: que feio", "Ana sent a Super Chat of $5.00"},
      {"super sticker de",
       event(RecordKind::super_sticker, "Katze mit Herz", "\u20AC2,00"),
       "de",
       {},
       "hat einen Super Sticker über \u20AC2,00 geschickt: Katze mit Herz",
       "Ana hat einen Super Sticker über \u20AC2,00 geschickt: Katze mit Herz"},
      {"new member with a level it",
       event(RecordKind::new_member, "Oro"),
       "it",
       {},
       "è diventato membro, livello Oro",
       "Ana è diventato membro, livello Oro"},
      {"new member es",
       event(RecordKind::new_member, ""),
       "es",
       {},
       "se hizo miembro",
       "Ana se hizo miembro"},
      {"milestone en",
       event(RecordKind::member_milestone, "love it", "", 14),
       "en",
       {},
       "has been a member for 14 months: love it",
       "Ana has been a member for 14 months: love it"},
      {"milestone of one month pt",
       event(RecordKind::member_milestone, "", "", 1),
       "pt",
       {},
       "é membro há 1 mês",
       "Ana é membro há 1 mês"},
      {"milestone without months",
       event(RecordKind::member_milestone, ""),
       "en",
       {},
       "celebrated a membership milestone",
       "Ana celebrated a membership milestone"},
      {"gifted memberships, grouped count en",
       event(RecordKind::gifted_memberships, "", "", 1000),
       "en",
       {},
       "gifted 1,000 memberships",
       "Ana gifted 1,000 memberships"},
      {"gifted memberships, grouped count pt",
       event(RecordKind::gifted_memberships, "", "", 1000),
       "pt",
       {},
       "presenteou 1.000 assinaturas de membro",
       "Ana presenteou 1.000 assinaturas de membro"},
      {"one gifted membership",
       event(RecordKind::gifted_memberships, "", "", 1),
       "en",
       {},
       "gifted a membership",
       "Ana gifted a membership"},
      {"gift redeemed fr",
       event(RecordKind::gift_redemption, ""),
       "fr",
       {},
       "a reçu un abonnement offert",
       "Ana a reçu un abonnement offert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = activity_log_line(c.record, c.language, TS);
    // Matching the end from the opening isolate mark onward pins the complete text, since extra
    // words before or after it would break the match. The time, tag and author in front are
    // covered by the first table.
    EXPECT_TRUE(line.ends_with(": \u2068" + c.logged + "\u2069\n")) << line;
    const auto speech = speech_for(c.record, ALL_ON, c.language, TS, c.rules);
    // A mismatch stops the test before the optional values are read.
    ASSERT_EQ(speech.has_value(), c.phrase.has_value());
    if (speech) {
      EXPECT_EQ(speech->phrase, *c.phrase);
    }
  }
}

// The keys and the kind stay the same whatever the language: a Portuguese comment is kind=comment
// here, while its log tag is "comentario". Unlike the rows above, this test writes the line out in
// full, so a change of layout shows up here.
TEST_F(NarrationTable, DebugLineWordsAreTheProgramsOwn) {
  const auto comment =
      speech_for({"tiktok", RecordKind::comment, "Ana", "vc e demais kkkk"}, ALL_ON, "pt", TS);
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->debug_line, std::string("[12:34:56] lang=pt platform=tiktok kind=comment "
                                             "phrase='Ana disse: voce e demais hahaha'") +
                                     DEBUG_LINE_END);
  // The platform is the account, tiktok2, although the voice is the one for tiktok. The record's
  // text "x" is missing from the phrase because a share is worded by the program.
  const auto share = speech_for({"tiktok2", RecordKind::share, "Dani", "x"}, ALL_ON, "en", TS);
  ASSERT_TRUE(share);
  EXPECT_EQ(share->debug_line,
            std::string("[12:34:56] lang=en platform=tiktok2 kind=share phrase='Dani shared your live!'") +
                DEBUG_LINE_END);
}

// The remembered comment is held by the caller: after_record takes the present value and returns
// the next one. Its result therefore has to be assigned back, or the new comment is lost.
TEST_F(NarrationTable, OnlyCommentsAreRemembered) {
  std::optional<LastComment> last;
  // With nothing remembered, the reply is a sentence of its own and not an empty string.
  EXPECT_EQ(last_comment_reply(last, "pt"), "Ainda nao tem nenhum comentario.");

  // Starting from nothing, these kinds must leave nothing, since an entry made from a gift or a
  // follow would be read back as if someone had said it.
  for (RecordKind kind : {RecordKind::gift, RecordKind::share, RecordKind::follow}) {
    last = after_record(last, {"tiktok", kind, "Bia", "x"});
  }
  EXPECT_FALSE(last.has_value());

  last = after_record(last, {"youtube", RecordKind::comment, "Ana", "vc e demais kkkk"});
  // A follow after a comment must hand back the earlier comment whole. The checks on platform,
  // author and text below would show a record that was replaced or partly overwritten.
  last = after_record(last, {"tiktok2", RecordKind::follow, "Caio", "comecou a seguir"});
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->platform, "youtube");
  EXPECT_EQ(last->author, "Ana");
  EXPECT_EQ(last->text, "vc e demais kkkk");  // as received, not normalised
  // The reply names the author, in the language asked for.
  EXPECT_EQ(last_comment_reply(last, "pt"), "Ana disse: voce e demais hahaha");
  // The text is rewritten when the reply is made, not when it is stored, so one stored comment can
  // be answered in two languages. The laugh "kkkk" becomes "hahaha" in both replies, but "vc" is
  // expanded just in the Portuguese one.
  EXPECT_EQ(last_comment_reply(last, "en"), "Ana said: vc e demais hahaha");  // slang is Portuguese only
  // A comment of emotes alone is nothing to read again: the one before it stays.
  last = after_record(last, {"tiktok", RecordKind::comment, "almando29", ""});
  EXPECT_EQ(last->author, "Ana");
  // Read again, a YouTube author's @ is not spoken either.
  last = after_record(last, {"youtube", RecordKind::comment, "@caio", "oi"});
  // The name is stored with its @, and the reply drops it. Stripping it on storage would lose the
  // author as received.
  EXPECT_EQ(last->author, "@caio");
  EXPECT_EQ(last_comment_reply(last, "pt"), "caio disse: oi");
}

// The spoken name tells the two TikTok accounts apart, as "TikTok 1" and "TikTok 2", because the
// listener must know which live fell. The narrator does not: both accounts map to tiktok. YouTube
// has one account and gets no number.
TEST_F(NarrationTable, LiveDroppedNamesAndNarrators) {
  struct Case {
    std::string platform, language, phrase, narrator;
  };
  const std::vector<Case> cases = {
      {"tiktok", "pt", "Atencao! A live do TikTok 1 caiu ou terminou!", "tiktok"},
      {"tiktok2", "en", "Warning! The TikTok 2 live just dropped or ended!", "tiktok"},
      {"youtube", "en", "Warning! The YouTube live just dropped or ended!", "youtube"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(live_dropped_phrase(c.platform, c.language), c.phrase) << c.platform;
    EXPECT_EQ(narrator_for(c.platform), c.narrator) << c.platform;
  }
}

TEST(DebugQuoting, Table) {
  // Two of the inputs are split into adjacent literals on purpose. A \x escape takes as many hex
  // digits as follow it, so a "b" written directly after \xa0 or \x8d would become part of the
  // escape instead of a letter.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Ana disse: oi", "'Ana disse: oi'"},
      {"l'amour", "\"l'amour\""},
      {"a'b\"c", "'a\\'b\"c'"},
      {"a\"b", "'a\"b'"},
      {"C:\\temp", "'C:\\\\temp'"},
      {"a\nb", "'a\\nb'"},
      {"a\tb\rc", "'a\\tb\\rc'"},
      {"a\xc2\xa0"
       "b",
       "'a\\xa0b'"},
      {"a\xe2\x80\x8d"
       "b",
       "'a\\u200db'"},
      {"a\x7f", "'a\\x7f'"},
      {"x\xf3\xa0\x80\x81", "'x\\U000e0001'"},  // a tag character (Cf) beyond the BMP
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", "'caf\xc3\xa9 \xf0\x9f\x98\x80'"},
      {"", "''"},
  };
  for (const auto& [phrase, quoted] : cases) EXPECT_EQ(quoted_phrase(phrase), quoted) << phrase;
}

}  // namespace
}  // namespace vocarel
