// What the voice says for links, emoji and chat slang, per interface language.
#include "core/speech_text.h"

#include <gtest/gtest.h>

namespace vocarel {
namespace {

struct Case {
  std::string language, text, spoken;
};

TEST(SpeechText, LinksAreSaidAsTheWordForLinkWithTheSite) {
  const Case cases[] = {
      {"pt", "olha https://www.youtube.com/watch?v=abc123 agora", "olha link do youtube agora"},
      {"en", "see https://www.youtube.com/watch?v=abc123", "see youtube link"},
      {"es", "HTTP://M.TWITCH.TV/canal", "enlace de twitch"},
      {"fr", "(www.exemple.com.br/a?b=c).", "(lien exemple)."},
      {"de", "https://bit.ly/3xYz!", "bit.ly-Link!"},
      {"it", "https://user:pw@clips.twitch.tv:8443/x, ok", "link di twitch, ok"},
      {"pt", "https://youtu.be/abc https://t.co/x", "link do youtu.be link do t.co"},
      {"pt", "http://", "link"},
      // Only at the start of a word: a word that holds "www." is no address.
      {"pt", "awww.que fofo", "awww.que fofo"},
      {"pt", "sem link nenhum", "sem link nenhum"},
  };
  for (const Case& c : cases) EXPECT_EQ(speak_links(c.text, c.language), c.spoken) << c.text;
}

TEST(SpeechText, EmojiRunsAreLeftOutOrSaidByNameOnce) {
  struct EmojiCase {
    EmojiSpeech mode;
    std::string language, text, spoken;
  };
  const EmojiCase cases[] = {
      {EmojiSpeech::skip, "pt", "amei \xF0\x9F\x94\xA5\xF0\x9F\x94\xA5 demais", "amei demais"},
      {EmojiSpeech::skip, "pt", "\xE2\x9D\xA4\xEF\xB8\x8F \xE2\x9D\xA4\xEF\xB8\x8F", ""},
      {EmojiSpeech::skip, "pt",
       "Ana\xF0\x9F\x98\x82"
       "Bia",
       "Ana Bia"},
      {EmojiSpeech::name, "pt", "amei \xF0\x9F\x94\xA5\xF0\x9F\x94\xA5\xF0\x9F\x94\xA5", "amei fogo"},
      {EmojiSpeech::name, "en", "\xE2\x9D\xA4\xEF\xB8\x8F\xF0\x9F\x94\xA5 \xE2\x9D\xA4\xEF\xB8\x8F",
       "heart fire"},
      {EmojiSpeech::name, "de", "top\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", "top Daumen hoch !"},
      // A family joined by zero-width joiners is one emoji, named by its first pictograph
      // (none here); a flag has no name either: both are left out.
      {EmojiSpeech::name, "fr",
       "salut \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 "
       "\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7 toi",
       "salut toi"},
      {EmojiSpeech::name, "it", "\xF0\x9F\x98\x8D", "innamorato"},
      // Digits, punctuation and letters of any script are not emoji.
      {EmojiSpeech::skip, "pt", "n\xC2\xBA 1 \xC3\xA9 #top :)", "n\xC2\xBA 1 \xC3\xA9 #top :)"},
  };
  for (const EmojiCase& c : cases) EXPECT_EQ(speak_emoji(c.text, c.mode, c.language), c.spoken) << c.text;
}

TEST(SpeechText, SlangOnlyForPortugueseLaughterForAll) {
  const Case cases[] = {
      {"pt", "vc viu? kkkk https://www.tiktok.com/@kkk \xF0\x9F\x98\x82",
       "voce viu? hahaha link do tiktok risada"},
      {"en", "go to bed kkkk \xF0\x9F\x98\x82", "go to bed hahaha laughing"},
      {"es", "q bueno vc", "q bueno vc"},
      {"de", "hahahaha tb", "hahaha tb"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text_for_speech(c.text, c.language, EmojiSpeech::name), c.spoken) << c.text;
}

}  // namespace
}  // namespace vocarel
