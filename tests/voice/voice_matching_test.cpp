// The command matching rule over the application's table, and accent stripping.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/i18n.h"
#include "core/voice_command_tables.h"
#include "core/voice_commands.h"

namespace vocarel {
namespace {

// Never started: matching needs no microphone.
class IdleRecognizer : public SpeechRecognizer {
 public:
  void use_default_microphone() override {}
  void adjust_for_ambient_noise(int) override {}
  // Throws because a clip has to come from somewhere; these tests never start a worker that would
  // ask for one.
  AudioClip listen(int, int) override { throw WaitTimeoutError("idle"); }
  std::string recognize(const AudioClip&, const std::string&) override { throw UnknownValueError("idle"); }
};

// One call of the command callback. Tests collect these in a vector, so no delivery, one delivery
// and a double delivery can be told apart.
struct Delivered {
  std::string command_id;
  std::string heard_text;
};

// Runs one text through a fresh listener with the given table and returns what the callback
// received. The match runs on the calling thread, with no worker started, so the result is
// complete on return and needs no lock. The vector is declared before the listener because the
// callback refers to it.
std::vector<Delivered> match(const std::string& heard, const CommandTable& table = VOICE_COMMANDS) {
  std::vector<Delivered> delivered;
  VoiceCommands listener(
      [&](const std::string& id, const std::string& text) {
        delivered.push_back({id, text});
      },
      {}, "pt-BR", std::make_shared<IdleRecognizer>());
  listener.set_commands(table);
  listener._match_command(heard);
  return delivered;
}

TEST(VoiceMatching, TranscriptsAgainstTheApplicationTable) {
  struct Case {
    std::string heard;
    // Empty when the text must not trigger anything.
    std::optional<std::string> command;
  };
  // Case, accents, full-width forms and blanks at either end make no difference. Inside the text
  // nothing is tidied: the comma in "Oi, Francisca" and the double blank in "Oi  Francisca" both
  // break the phrase. A phrase may stand anywhere, even within a longer word.
  const std::vector<Case> cases = {
      {"Olá Francisca", "greet"},
      {"OLÁ FRANCISCA", "greet"},
      {"E aí Francisca", "greet"},
      {"oi Franco", "greet"},  // "oi fran" is a plain substring
      {"  oi francisca \n", "greet"},
      {"\xE3\x80\x80oi francisca\xC2\xA0", "greet"},  // ideographic space and no-break space trimmed
      {"\xEF\xBC\xAF\xEF\xBD\x89\xE3\x80\x80\xEF\xBC\xA6\xEF\xBD\x92\xEF\xBD\x81\xEF\xBD\x8E\xEF\xBD\x83"
       "\xEF\xBD\x89\xEF\xBD\x93\xEF\xBD\x83\xEF\xBD\x81",
       "greet"},  // full-width "Oi Francisca"
      {"Lê o último comentário", "read_last_comment"},
      {"Qual foi o último comentário?", "read_last_comment"},
      {"leia o comentário por favor", "read_last_comment"},
      {"oi francisca leia o ultimo comentario", "greet"},
      {"leia o ultimo comentario oi francisca", "greet"},  // table order wins, not position
      {"Oi, Francisca", std::nullopt},
      {"Oi  Francisca", std::nullopt},
      {"Lê o comentário", std::nullopt},
      {"bom dia a todos", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::vector<Delivered> delivered = match(c.heard);
    if (!c.command) {
      EXPECT_TRUE(delivered.empty()) << c.heard;
      continue;
    }
    // Exactly one, even for the texts that contain phrases of both commands.
    ASSERT_EQ(delivered.size(), 1u) << c.heard;
    EXPECT_EQ(delivered[0].command_id, *c.command) << c.heard;
    EXPECT_EQ(delivered[0].heard_text, c.heard) << "the callback gets the text as heard";
  }
}

// Since the first matching command in a table wins, a phrase that contains a phrase of an earlier
// command could never be reached. This test catches that: if greet stood before the skip command,
// "oi francisca pular" would be delivered as greet. Run it after any change to the phrases or
// their order.
TEST(VoiceMatchingLanguages, EveryPhraseOfEveryLanguageReachesItsOwnCommand) {
  for (const Language& language : LANGUAGES) {
    const CommandTable& table = voice_commands_for(language.code);
    // Adding or removing a command in the tables means changing this count as well.
    ASSERT_EQ(table.size(), 6u) << language.code;
    for (const auto& [command_id, phrases] : table) {
      // Without this check a command with no phrases would pass unnoticed, because the loop below
      // would have nothing to run.
      EXPECT_FALSE(phrases.empty()) << language.code << " " << command_id;
      for (const std::string& phrase : phrases) {
        const auto delivered = match(phrase, table);
        ASSERT_EQ(delivered.size(), 1u) << phrase;
        EXPECT_EQ(delivered[0].command_id, command_id) << language.code << ": " << phrase;
      }
    }
  }
}

TEST(VoiceMatchingLanguages, PortugueseKeepsItsPhrasesAndEachLanguageItsRecogniser) {
  const CommandTable& portuguese = voice_commands_for("pt");
  // The Portuguese table ends with the two entries of VOICE_COMMANDS, in the same order, so the
  // queue commands stand before them and are tried first.
  EXPECT_EQ(CommandTable(portuguese.end() - 2, portuguese.end()), VOICE_COMMANDS);
  // An unknown language code gets the Portuguese table, and the empty code below gets the
  // Portuguese recognition language.
  EXPECT_EQ(voice_commands_for("xx"), portuguese);
  const std::vector<std::pair<std::string, std::string>> languages = {
      {"pt", "pt-BR"}, {"en", "en-US"}, {"es", "es-ES"}, {"fr", "fr-FR"},
      {"de", "de-DE"}, {"it", "it-IT"}, {"", "pt-BR"}};
  for (const auto& [code, recognition] : languages) EXPECT_EQ(recognition_language_for(code), recognition);
}

// Each text is matched against the table of one language. The queue commands come before the
// greeting, so "Oi Francisca pular" skips although it also contains a greeting, while "oi
// francisca" alone still greets. Without the wake phrase, "pular" does nothing.
TEST(VoiceMatchingLanguages, QueueCommandsNeedTheWakePhraseOfTheirLanguage) {
  struct Case {
    const char* language;
    const char* heard;
    std::optional<std::string> command;
  };
  for (const Case& c : std::vector<Case>{
           {"pt", "Oi Francisca pular", std::string(SKIP_COMMAND)},
           {"pt", "e aí Francisca limpar fila", std::string(CLEAR_COMMAND)},
           {"pt", "oi fran pausar", std::string(PAUSE_COMMAND)},
           {"pt", "Olá Francisca continuar", std::string(RESUME_COMMAND)},
           {"pt", "pular", std::nullopt},  // said to the chat, not to the program
           {"pt", "oi francisca", "greet"},
           {"en", "Hey Francisca clear the queue", std::string(CLEAR_COMMAND)},
           {"en", "hi francisca pause", std::string(PAUSE_COMMAND)},
           {"en", "Hello Francisca read the last comment",
            "greet"},  // the greeting comes first, as in Portuguese
           {"en", "what was the last comment", "read_last_comment"},
           {"en", "oi francisca pular", std::nullopt},  // another language's phrase
           {"es", "Hola Francisca reanudar", std::string(RESUME_COMMAND)},
           {"es", "¿Cuál fue el último comentario?", "read_last_comment"},
           {"fr", "Salut Francisca passer", std::string(SKIP_COMMAND)},
           {"fr", "salut francisca vider la file", std::string(CLEAR_COMMAND)},
           {"de", "Hallo Francisca nächste", std::string(SKIP_COMMAND)},
           {"de", "Hallo Francisca weitermachen", std::string(RESUME_COMMAND)},
           {"it", "Ciao Francisca svuota la coda", std::string(CLEAR_COMMAND)},
           {"it", "Qual è l'ultimo commento", "read_last_comment"},
       }) {
    // Leading and trailing punctuation, as in the Spanish question, does no harm, because a phrase
    // needs only to be contained in the text.
    const auto delivered = match(c.heard, voice_commands_for(c.language));
    if (!c.command) {
      EXPECT_TRUE(delivered.empty()) << c.heard;
      continue;
    }
    ASSERT_EQ(delivered.size(), 1u) << c.heard;
    EXPECT_EQ(delivered[0].command_id, *c.command) << c.language << ": " << c.heard;
  }
}

TEST(VoiceMatching, TableReplacedWholeAndEmptyTableMatchesNothing) {
  // The braces pass an empty table explicitly; leaving the argument out would use VOICE_COMMANDS
  // and match.
  EXPECT_TRUE(match("oi francisca", {}).empty());
  // "Bom dia!" contains both "bom dia" and "bom". The first command wins through its second
  // phrase, so all phrases of one command are tried before the next command is looked at.
  const CommandTable custom = {{"first", {"zzz", "bom dia"}}, {"second", {"bom"}}};
  const std::vector<Delivered> delivered = match("Bom dia!", custom);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].command_id, "first");
}

// There is nothing to compare: the test passes if the call returns, and a throw or a crash would
// fail it.
TEST(VoiceMatching, WithoutCommandCallbackNothingHappens) {
  VoiceCommands listener({}, {}, "pt-BR", std::make_shared<IdleRecognizer>());
  listener.set_commands(VOICE_COMMANDS);
  listener._match_command("oi francisca");  // must simply return
}

TEST(StripAccents, DecomposesAndDropsCombiningMarks) {
  // Marks go and compatibility forms become plain characters, but upper case stays, as "Nandu"
  // shows. The stray byte FF is not valid UTF-8 and comes out as the replacement character U+FFFD,
  // with the text around it kept.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Olá", "Ola"},
      {"ação à última", "acao a ultima"},
      {"e\xCC\x81", "e"},                                            // already decomposed e + U+0301
      {"\xEF\xAC\x81", "fi"},                                        // ligature fi folds under compatibility
      {"\xE2\x91\xA0", "1"},                                         // circled one
      {"\xEF\xBC\xA6\xEF\xBD\x92\xEF\xBD\x81\xEF\xBD\x8E", "Fran"},  // full-width
      {"Ñandú", "Nandu"},
      {"\xD7\xA9\xD7\x81", "\xD7\xA9"},  // Hebrew shin with shin dot: the mark goes
      {"plain text, 123!", "plain text, 123!"},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(_strip_accents(text), expected) << text;
}

}  // namespace
}  // namespace vocarel
