#include "core/text_normalize.h"

#include <gtest/gtest.h>

namespace vocarel {
namespace {

TEST(NormalizeForSpeech, ExpandsLaughsAndSlangInWholeWordsOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"vc e demais kkkk", "voce e demais hahaha"},
      {"KKKKKK", "hahaha"},
      {"hahahaha vlw", "hahaha valeu"},
      {"rsrs tmj", "hahaha tamo junto"},
      {"Q isso, N acredito", "que isso, nao acredito"},
      {"oq vc acha?", "o que voce acha?"},
      {"sla mds", "sei la meu deus"},
      {"Vlw,Flw", "valeu,falou"},
      {"tb-tbm", "tambem-tambem"},
      {"fds.", "fim de semana."},
      {"q q", "que que"},
      {"aaaa", "hahaha"},
      {"hhhh", "hahaha"},
      {"ahhh", "hahaha"},
      {"ssss", "hahaha"},
      {"kkk", "hahaha"},
      {"kkkkkkkkkkkkk kkk", "hahaha hahaha"},
      {"kkkkk!!!", "hahaha!!!"},
      {"hah", "hah"},
      {"ahh", "ahh"},
      {"kk", "kk"},
      {"hahakkk", "hahakkk"},
      {"hahaha123", "hahaha123"},
      {"vc2", "vc2"},
      {"vc_", "vc_"},
      {"vcé", "vcé"},
      {"pqp", "pqp"},
      {"@vc", "@voce"},
      {"vc's", "voce's"},
      {"Ação vc", "Ação voce"},
      {"ta bom", "esta bom"},
      {"go to bed", "go estou bed"},
      {"", ""},
      // Mixed case, every key's own spelling, and words that only start like a key.
      {"HaHaHa RsRs KkK PFVR Naum VCS", "hahaha hahaha hahaha por favor nao voces"},
      {"vcs tds mto mta hj aki cmg ctg kd pfv gnt dms vdd abs bjo bj bjs sdd obg blz qm td dnv",
       "voces todos muito muita hoje aqui comigo contigo cade por favor gente demais verdade abracos beijo "
       "beijo beijos saudades obrigado beleza quem tudo de novo"},
      {"vcx tbmm naumm obgg sss rrr", "vcx tbmm naumm obgg sss rrr"},
      // Word characters of other scripts join a word; combining marks, emoji and spaces of
      // any kind separate words.
      {"vc\xCC\x81 vc\xF0\x9F\x98\x82 \xF0\x9F\x98\x82kkk",
       "voce\xCC\x81 voce\xF0\x9F\x98\x82 \xF0\x9F\x98\x82hahaha"},
      {"vc\xC2\xA0vc\nkkkk\tta", "voce\xC2\xA0voce\nhahaha\testa"},
      {"vc\xD9\xA3 vc\xE2\x85\xAB vc\xC2\xB2 \xD0\xB2vc", "vc\xD9\xA3 vc\xE2\x85\xAB vc\xC2\xB2 \xD0\xB2vc"},
      // Only ASCII letters are the rules' letters: fullwidth VC and Kelvin signs are not.
      {"\xEF\xBC\xB6\xEF\xBC\xA3 \xE2\x84\xAA\xE2\x84\xAA\xE2\x84\xAA",
       "\xEF\xBC\xB6\xEF\xBC\xA3 \xE2\x84\xAA\xE2\x84\xAA\xE2\x84\xAA"},
      // Bytes that are not UTF-8 separate words and stay as they are.
      {"\xFFvc\xFF kkk\xC3", "\xFFvoce\xFF hahaha\xC3"},
      {std::string("vc\0vc", 5), std::string("voce\0voce", 9)},
      {"hahahahahahahahahahahahahahahahahahahahahahahahaha", "hahaha"},
      {"  vc  ", "  voce  "},
      {"123 456", "123 456"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(normalize_for_speech(input), expected) << input;
}

TEST(NormalizeForSpeech, EveryKeyIsReplacedWhateverItsCase) {
  for (const SlangEntry& entry : SLANG_MAP) {
    std::string upper(entry.key);
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(normalize_for_speech("(" + std::string(entry.key) + ")"),
              "(" + std::string(entry.replacement) + ")");
    EXPECT_EQ(normalize_for_speech(upper), entry.replacement) << upper;
    // A replacement is never replaced again, nor is the laugh text.
    EXPECT_EQ(normalize_for_speech(std::string(entry.replacement)), entry.replacement);
  }
  EXPECT_EQ(normalize_for_speech("hahaha"), "hahaha");
}

}  // namespace
}  // namespace vocarel
