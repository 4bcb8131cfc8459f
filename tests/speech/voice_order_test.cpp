// The voice a narrator gets before the user chooses one, and the order of the voice menus,
// both by the interface language.
#include "core/voice_order.h"

#include <gtest/gtest.h>

#include "core/edge_engine.h"

namespace vocarel {
namespace {

Voice local(const std::string& id, std::vector<std::string> languages) {
  Voice v{id, id, "", std::nullopt};
  if (!languages.empty()) v.languages = std::move(languages);
  return v;
}

// A catalogue shaped like espeak-ng's: alphabetical local voices (Afrikaans first), a
// few without a language, then the twelve online voices.
std::vector<Voice> catalogue() {
  std::vector<Voice> voices = {
      local("af", {"af"}),       local("de", {"de"}),         local("en-gb", {"en-gb", "en"}),
      local("en-us", {"en-us"}), local("es-419", {"es-419"}), local("fr-be", {"fr-be"}),
      local("pt", {"pt"}),       local("pt-br", {"pt-br"}),   local("mystery", {}),
      local("sw", {"sw"}),       local("it", {"it"}),
  };
  for (auto& v : list_edge_voices()) voices.push_back(std::move(v));
  return voices;
}

std::string id_at(const std::vector<Voice>& voices, std::optional<std::size_t> index) {
  return index ? voices[*index].id : std::string("(none)");
}

TEST(VoiceLanguage, FromTheOnlineNameOrTheFirstLocalLanguage) {
  EXPECT_EQ(voice_language_tag({"edge:pt-BR-FranciscaNeural", "", "", std::nullopt}), "pt-br");
  EXPECT_EQ(voice_language_tag({"edge:nobody", "", "", std::nullopt}), "");
  EXPECT_EQ(voice_language_tag(local("x", {"en-GB", "en"})), "en-gb");
  EXPECT_EQ(voice_language_tag(local("x", {"pt_BR"})), "pt-br");
  EXPECT_EQ(voice_language_tag(local("x", {})), "");
}

TEST(DefaultVoice, TheInterfaceLanguagesUsualRegionOnlineFirst) {
  const auto voices = catalogue();
  const std::pair<const char*, const char*> cases[] = {
      {"pt", "edge:pt-BR-AntonioNeural"}, {"en", "edge:en-US-GuyNeural"},
      {"es", "edge:es-ES-AlvaroNeural"},  {"fr", "edge:fr-FR-HenriNeural"},
      {"de", "edge:de-DE-ConradNeural"},  {"it", "edge:it-IT-DiegoNeural"},
  };
  for (const auto& [language, id] : cases)
    EXPECT_EQ(id_at(voices, default_voice_index(voices, language)), id);
}

TEST(DefaultVoice, WithoutOnlineVoicesTheRegionThenTheLanguageThenTheFirst) {
  std::vector<Voice> voices = catalogue();
  voices.resize(11);  // the local ones only
  const std::pair<const char*, const char*> cases[] = {
      {"pt", "pt-br"},   // the usual region before plain pt
      {"en", "en-us"},   // en-us before the earlier en-gb
      {"es", "es-419"},  // no es-es: any Spanish
      {"fr", "fr-be"},  {"de", "de"}, {"it", "it"},
  };
  for (const auto& [language, id] : cases)
    EXPECT_EQ(id_at(voices, default_voice_index(voices, language)), id);

  const std::vector<Voice> foreign = {local("af", {"af"}), local("sw", {"sw"})};
  EXPECT_EQ(id_at(foreign, default_voice_index(foreign, "pt")), "af");  // nothing in pt: the first
  EXPECT_EQ(id_at({}, default_voice_index({}, "pt")), "(none)");
}

TEST(VoiceMenuOrder, InterfaceLanguageFirstThenGroupedByLanguage) {
  const auto voices = catalogue();
  std::vector<std::string> ids;
  for (const auto index : voice_menu_order(voices, "pt")) ids.push_back(voices[index].id);
  EXPECT_EQ(ids, (std::vector<std::string>{"edge:pt-BR-AntonioNeural",
                                           "edge:pt-BR-FranciscaNeural",
                                           "pt-br",
                                           "pt",  // Portuguese
                                           "edge:en-US-GuyNeural",
                                           "edge:en-US-AriaNeural",
                                           "en-gb",
                                           "en-us",  // the language menu's order
                                           "edge:es-ES-AlvaroNeural",
                                           "edge:es-ES-ElviraNeural",
                                           "es-419",  //
                                           "edge:fr-FR-HenriNeural",
                                           "edge:fr-FR-DeniseNeural",
                                           "fr-be",  //
                                           "edge:de-DE-ConradNeural",
                                           "edge:de-DE-KatjaNeural",
                                           "de",  //
                                           "edge:it-IT-DiegoNeural",
                                           "edge:it-IT-ElsaNeural",
                                           "it",  //
                                           "af",
                                           "sw",          // others by tag
                                           "mystery"}));  // unknown last

  // In German the German voices lead; every voice is listed once whatever the language.
  const auto german = voice_menu_order(voices, "de");
  EXPECT_EQ(voices[german[0]].id, "edge:de-DE-ConradNeural");
  EXPECT_EQ(voices[german[2]].id, "de");
  EXPECT_EQ(voices[german[3]].id, "edge:pt-BR-AntonioNeural");
  std::vector<std::size_t> sorted = german;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i], i);
}

}  // namespace
}  // namespace vocarel
