/*
 * Checks which voices are offered and how they are described, from the id prefix and the speaking
 * rate up to the merged list. list_voices gets its local voices through a factory, so the tests
 * pass in ListedSynthesizer, which returns a made-up list or throws. The local voices come first
 * in the order given, followed by the twelve online ones, which stay available when the local side
 * fails. The reason for such a failure goes to an optional error string.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/edge_engine.h"
#include "core/tts_engine.h"

namespace vocarel {
namespace {

// An absent, empty or null id is simply not an edge voice. The prefix must stand at the very
// start, in lower case and with its colon; what follows is not looked up, so even the bare prefix
// counts.
TEST(EdgeVoiceId, OnlyALowerCasePrefixOfAPresentIdCounts) {
  EXPECT_FALSE(is_edge_voice(std::optional<std::string>{}));
  EXPECT_FALSE(is_edge_voice(std::optional<std::string>{""}));
  EXPECT_FALSE(is_edge_voice(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(is_edge_voice("edge:"));
  EXPECT_TRUE(is_edge_voice(std::optional<std::string>{"edge:pt-BR-AntonioNeural"}));
  EXPECT_TRUE(is_edge_voice(std::string("edge:not-a-voice")));
  EXPECT_FALSE(is_edge_voice("EDGE:pt-BR-AntonioNeural"));
  EXPECT_FALSE(is_edge_voice("edge"));
  EXPECT_FALSE(is_edge_voice(" edge:x"));
  EXPECT_FALSE(is_edge_voice(
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Speech\\Voices\\Tokens\\TTS_MS_PT-BR_MARIA_11.0"));
}

// The expected values fit (rate - 175) * 100 / 175, cut toward zero and held within -50 and +50.
// For 100 that is -42.86, giving -42%; for 88 it is -49.7, giving -49%; for 265 it is 51.4, held
// at +50%. 174 gives -0.57, which becomes +0% and not -0%.
TEST(EdgeRate, WordsPerMinuteBecomeATruncatedClampedSignedPercent) {
  const std::pair<int, const char*> cases[] = {
      {100, "-42%"}, {150, "-14%"},  {175, "+0%"}, {176, "+0%"}, {174, "+0%"},
      {200, "+14%"}, {260, "+48%"},  {85, "-50%"}, {0, "-50%"},  {-1000, "-50%"},
      {265, "+50%"}, {1000, "+50%"}, {87, "-50%"}, {88, "-49%"},
  };
  for (const auto& [rate, expected] : cases) EXPECT_EQ(_rate_to_percent(rate), expected) << rate;
}

TEST(EdgeCatalogue, TwelveVoicesInTableOrderWithIdsNamesAndLabels) {
  const auto voices = list_edge_voices();
  ASSERT_EQ(voices.size(), 12u);
  const char* ids[] = {"pt-BR-AntonioNeural", "pt-BR-FranciscaNeural", "en-US-GuyNeural",
                       "en-US-AriaNeural",    "es-ES-AlvaroNeural",    "es-ES-ElviraNeural",
                       "fr-FR-HenriNeural",   "fr-FR-DeniseNeural",    "de-DE-ConradNeural",
                       "de-DE-KatjaNeural",   "it-IT-DiegoNeural",     "it-IT-ElsaNeural"};
  // The table alternates between a male and a female voice for each language, so the parity of the
  // index gives the gender.
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(voices[i].id, std::string("edge:") + ids[i]);
    EXPECT_EQ(voices[i].gender, i % 2 == 0 ? "Masculina" : "Feminina");
    EXPECT_FALSE(voices[i].languages.has_value());
    EXPECT_TRUE(is_edge_voice(voices[i].id));
  }
  EXPECT_EQ(voices[1].name, "Francisca - Portugues (Brasil) (Neural)");
  EXPECT_EQ(menu_label(voices[1]), "Francisca - Portugues (Brasil) (Neural) (Feminina)");
  EXPECT_EQ(menu_label(voices[10]), "Diego - Italiano (Neural) (Masculina)");
}

// Can fail in voices(), after it was built without trouble; a factory that throws covers the other
// case, where there is no synthesizer at all.
class ListedSynthesizer : public SpeechSynthesizer {
 public:
  explicit ListedSynthesizer(std::vector<SynthVoice> voices, bool fail = false)
      : _voices(std::move(voices)), _fail(fail) {}
  std::vector<SynthVoice> voices() override {
    if (_fail) throw std::runtime_error("voice registry unreadable");
    return _voices;
  }
  void render(const std::string&, int, const std::string&, PcmReceiver&) override {}

 private:
  std::vector<SynthVoice> _voices;
  bool _fail;
};

// The lambda holds its own copy of the list and copies it again on each call, so the factory can
// outlive the argument and be used more than once.
SynthesizerFactory listing(std::vector<SynthVoice> voices) {
  return [voices] { return std::make_unique<ListedSynthesizer>(voices); };
}

// The gender is guessed from parts of the name, ignoring case, and female words are tried first.
// "Some Female Voice" would otherwise match "male". A name without a known word gets an empty
// gender.
TEST(Catalogue, LocalVoicesKeepTheirOrderAndAreClassifiedByNameBeforeTheOnlineOnes) {
  const std::pair<const char*, const char*> cases[] = {
      {"Microsoft Zira Desktop", "Feminina"},
      {"ZIRA", "Feminina"},
      {"Some Female Voice", "Feminina"},   // contains "male" too
      {"Daniel and Maria", "Feminina"},    // a female word wins
      {"Microsoft Daniela", "Masculina"},  // contains "daniel"
      {"Mariana", "Feminina"},             // contains "maria"
      {"Microsoft Helena Desktop", "Feminina"},
      {"Guy Incognito", "Masculina"},
      {"Portuguese (Brazil)", ""},
      {"DUNCAN", "Masculina"},
      {"Male", "Masculina"},
      {"Éric Ç", ""},
  };
  std::vector<SynthVoice> local;
  for (const auto& [name, gender] : cases) local.push_back({std::string("id-") + name, name, {}});
  local[0].languages = {"en-US"};
  // Starts out filled to show that a listing that succeeds clears an old message.
  std::string error = "stale";
  const auto voices = list_voices(listing(local), &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(voices.size(), std::size(cases) + 12);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(voices[i].id, std::string("id-") + cases[i].first);
    EXPECT_EQ(voices[i].name, cases[i].first);
    EXPECT_EQ(voices[i].gender, cases[i].second) << cases[i].first;
  }
  EXPECT_EQ(voices[0].languages, std::vector<std::string>{"en-US"});
  EXPECT_FALSE(voices[1].languages.has_value());  // none reported: absent, not empty
  // Without a gender the label is the name alone, with no empty brackets after it.
  EXPECT_EQ(menu_label(voices[8]), "Portuguese (Brazil)");
  EXPECT_EQ(voices[std::size(cases)].id, "edge:pt-BR-AntonioNeural");
}

TEST(Catalogue, AMissingOrFailingSynthesizerStillLeavesTheTwelveOnlineVoicesAndSaysWhy) {
  // The return type is spelled out because a body that only throws would be deduced as void, which
  // does not convert to the factory type.
  const SynthesizerFactory cannot_open = []() -> std::unique_ptr<SpeechSynthesizer> {
    throw std::runtime_error("SAPI: creating the voice failed");
  };
  const SynthesizerFactory cannot_list = [] {
    return std::make_unique<ListedSynthesizer>(std::vector<SynthVoice>{}, true);
  };
  const std::pair<SynthesizerFactory, const char*> cases[] = {
      {cannot_open, "SAPI: creating the voice failed"},
      {cannot_list, "voice registry unreadable"},
      {listing({}), ""},  // nothing installed is no failure
  };
  // Both kinds of failure end alike: the exception stays inside list_voices, its text lands in
  // error, and the online voices fill the list from the first place.
  for (const auto& [factory, message] : cases) {
    std::string error;
    const auto voices = list_voices(factory, &error);
    ASSERT_EQ(voices.size(), 12u);
    EXPECT_EQ(voices.front().id, "edge:pt-BR-AntonioNeural");
    EXPECT_EQ(error, message);
  }
  EXPECT_EQ(list_voices(cannot_open).size(), 12u);  // no error sink needed
}

}  // namespace
}  // namespace vocarel
