// SAPI 5 through COM: the installed voices feed the catalogue ahead of the twelve online
// voices. Wine's sapi.dll lists a placeholder voice and cannot render (a failure that must
// carry SAPI's reason); a machine without SAPI gets the online voices and the error text.
#include <gtest/gtest.h>

#include "core/edge_engine.h"
#include "core/tts_engine.h"
#include "platform/speech_synth/system_synthesizer.h"
#include "win_test_support.h"

namespace vocarel {
namespace {

using testing::ScratchFolder;

void expect_online_voices_at_the_end(const std::vector<Voice>& catalogue) {
  // Keeps the unsigned subtraction below from wrapping round when the catalogue is too short.
  ASSERT_GE(catalogue.size(), EDGE_VOICES.size());
  const std::size_t first_online = catalogue.size() - EDGE_VOICES.size();
  for (std::size_t i = 0; i < EDGE_VOICES.size(); ++i) {
    const Voice& voice = catalogue[first_online + i];
    // The online voices must come in the order of EDGE_VOICES, as each is compared at its own
    // index.
    EXPECT_EQ(voice.id, "edge:" + std::string(EDGE_VOICES[i].name));
    EXPECT_EQ(voice.name, std::string(EDGE_VOICES[i].display_name) + " (Neural)");
    EXPECT_EQ(voice.gender, EDGE_VOICES[i].gender);
    EXPECT_FALSE(voice.languages.has_value());
  }
  // One label spelled out in full, for the second online voice: the display name, then "(Neural)",
  // then the gender in Portuguese.
  EXPECT_EQ(menu_label(catalogue[first_online + 1]), "Francisca - Portugues (Brasil) (Neural) (Feminina)");
  // Together with the loop above, this fixes the border: no online voice may stand among the local
  // ones.
  for (std::size_t i = 0; i < first_online; ++i) EXPECT_FALSE(is_edge_voice(catalogue[i].id));
}

TEST(WindowsSpeech, CatalogueListsSapiVoicesThenTheOnlineOnes) {
  // Starts with text so that an empty string afterwards proves that list_voices cleared it.
  std::string error = "not cleared";
  const std::vector<Voice> catalogue = list_voices(make_speech_synthesizer, &error);
  expect_online_voices_at_the_end(catalogue);
  const std::size_t local = catalogue.size() - EDGE_VOICES.size();
  // An empty error means that SAPI answered, even if it listed no voices; the loop then has
  // nothing to check.
  if (error.empty()) {
    for (std::size_t i = 0; i < local; ++i) {
      EXPECT_FALSE(catalogue[i].id.empty());
      EXPECT_FALSE(catalogue[i].name.empty());
    }
  } else {
    // A failure must not leave a partial list of local voices, and its text must carry the failed
    // step and the error code in hex.
    EXPECT_EQ(local, 0u);
    EXPECT_TRUE(error.starts_with("SAPI: ")) << error;
    EXPECT_NE(error.find(" failed (0x"), std::string::npos) << error;
  }
  // Printed because the test passes on either branch, and the log is the only place that shows
  // which one ran.
  std::printf("SAPI: %zu local voice(s)%s%s\n", local, error.empty() ? "" : "; ", error.c_str());
  for (std::size_t i = 0; i < local; ++i)
    std::printf("  %s: %s\n", catalogue[i].id.c_str(), catalogue[i].name.c_str());
}

TEST(WindowsSpeech, SynthesizerListsTheSameVoicesAsTheCatalogue) {
  std::unique_ptr<SpeechSynthesizer> synthesizer;
  try {
    synthesizer = make_speech_synthesizer();
  } catch (const std::runtime_error& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("SAPI: creating the voice failed (0x")) << error.what();
    // Skips only after the message has been checked, so a failure in another form is still
    // reported.
    GTEST_SKIP() << "SAPI cannot create a voice here: " << error.what();
  }
  const std::vector<SynthVoice> voices = synthesizer->voices();
  const std::vector<Voice> catalogue = list_voices(make_speech_synthesizer);
  // An ASSERT, since the loop below indexes the catalogue by the synthesizer's count. It compares
  // order as well as content.
  ASSERT_EQ(catalogue.size(), voices.size() + EDGE_VOICES.size());
  for (std::size_t i = 0; i < voices.size(); ++i) {
    EXPECT_EQ(catalogue[i].id, voices[i].id);
    EXPECT_EQ(catalogue[i].name, voices[i].name);
  }
}

TEST(WindowsSpeech, RenderingWritesAWavOrSaysWhySapiCouldNot) {
  std::unique_ptr<SpeechSynthesizer> synthesizer;
  try {
    synthesizer = make_speech_synthesizer();
  } catch (const std::runtime_error& error) {
    GTEST_SKIP() << error.what();
  }
  ScratchFolder scratch;
  const auto wav = scratch / "_vocarel_tiktok.wav";
  try {
    // The text has an accented letter and a literal tag with quotes, characters that need care if
    // the text is passed on as markup.
    render_wav_file(*synthesizer, "Ol\u00e1 <silence msec=\"5000\"/> mundo", wav, 175, "");
    const std::string bytes = testing::read_bytes(wav);
    // A plain PCM WAV header takes 44 bytes: "RIFF" at 0, a four-byte size, then "WAVE" at 8.
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    std::printf("SAPI rendered %zu bytes of WAV\n", bytes.size());
  } catch (const std::runtime_error& error) {
    std::printf("SAPI could not render: %s\n", error.what());
    // Being unable to render is accepted, but only with an error that names SAPI as its source.
    EXPECT_TRUE(std::string(error.what()).starts_with("SAPI: ")) << error.what();
  }
  // An id that no installed voice has fails rather than speaking in another voice.
  EXPECT_THROW(render_wav_file(*synthesizer, "x", wav, 175, "HKEY_LOCAL_MACHINE\\SOFTWARE\\NoSuchVoice"),
               std::runtime_error);
}

}  // namespace
}  // namespace vocarel
