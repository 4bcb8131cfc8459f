/*
 * Holds the spoken phrases per interface language and builds from them the command tables the
 * matcher searches. Each queue command's words are joined to each greeting, while greeting and
 * reading phrases go in unjoined. The six tables are built together on the first request and then
 * handed out by reference, so callers share them for the rest of the program. Both lookups fall
 * back to the first language, Portuguese.
 */
#include "core/voice_command_tables.h"

#include <array>
#include <string>
#include <vector>

#include "core/voice_commands.h"

namespace vocarel {

namespace {

// One language's words, lower case without accents as the matcher compares them.
struct LanguagePhrases {
  std::string_view code;
  std::string_view recognition_language;
  // Left empty for "pt", as is read_last_comment: table_for takes both from VOICE_COMMANDS
  // instead.
  std::vector<std::string> greet;
  std::vector<std::string> read_last_comment;
  std::vector<std::string> skip;
  std::vector<std::string> clear;
  std::vector<std::string> pause;
  std::vector<std::string> resume;
};

// No command's words may hold another's that comes earlier in priority order (German
// "weiter" would catch "weitermachen"), or the earlier one would win.
const std::array<LanguagePhrases, 6>& all_phrases() {
  // Portuguese must stay first, because the fallbacks return the front entry. The braces are
  // positional and follow the field order of LanguagePhrases.
  static const std::array<LanguagePhrases, 6> phrases{{
      {"pt", "pt-BR", {}, {}, {"pular"}, {"limpar fila"}, {"pausar"}, {"continuar"}},
      {"en",
       "en-US",
       {"hi francisca", "hello francisca", "hey francisca", "hi fran"},
       {"read the last comment", "what was the last comment", "read the comment", "read last comment"},
       {"skip"},
       {"clear the queue", "clear queue"},
       {"pause"},
       {"resume", "continue"}},
      {"es",
       "es-ES",
       {"hola francisca", "oye francisca", "hola fran", "que tal francisca"},
       {"lee el ultimo comentario", "cual fue el ultimo comentario", "lee el comentario",
        "leer el ultimo comentario"},
       {"saltar"},
       {"vaciar cola", "limpiar cola"},
       {"pausar"},
       {"reanudar", "continuar"}},
      {"fr",
       "fr-FR",
       {"salut francisca", "bonjour francisca", "salut fran", "coucou francisca"},
       {"lis le dernier commentaire", "quel etait le dernier commentaire", "lis le commentaire",
        "lire le dernier commentaire"},
       {"passer", "suivant"},
       {"vider la file"},
       {"pause"},
       {"reprendre", "continuer"}},
      {"de",
       "de-DE",
       {"hallo francisca", "hey francisca", "hallo fran", "servus francisca"},
       {"lies den letzten kommentar", "was war der letzte kommentar", "lies den kommentar",
        "letzten kommentar vorlesen"},
       {"uberspringen", "nachste"},
       {"warteschlange leeren", "liste leeren"},
       {"pause", "pausieren"},
       {"fortsetzen", "weitermachen"}},
      {"it",
       "it-IT",
       {"ciao francisca", "ehi francisca", "ciao fran", "salve francisca"},
       {"leggi l'ultimo commento", "qual e l'ultimo commento", "leggi il commento", "leggi ultimo commento"},
       {"salta"},
       {"svuota la coda", "svuota coda"},
       {"pausa"},
       {"riprendi", "continua"}},
  }};
  return phrases;
}

const std::vector<std::string>& portuguese_phrases(std::string_view command_id) {
  for (const auto& [id, phrases] : VOICE_COMMANDS)
    if (id == command_id) return phrases;
  // Returned by reference, so the empty list must outlive the call.
  static const std::vector<std::string> none;
  return none;
}

// Every wake phrase followed by every one of the command's words.
std::vector<std::string> after_wake(const std::vector<std::string>& wake,
                                    const std::vector<std::string>& words) {
  std::vector<std::string> phrases;
  // English has four greetings and two wordings for clearing, which makes eight phrases, the first
  // being "hi francisca clear the queue". An empty wake list gives no phrases, leaving that
  // command unmatchable.
  for (const std::string& word : words) {
    for (const std::string& greeting : wake) {
      std::string phrase = greeting;
      phrase.append(" ").append(word);
      phrases.push_back(std::move(phrase));
    }
  }
  return phrases;
}

CommandTable table_for(const LanguagePhrases& language) {
  const bool portuguese = language.code == "pt";
  // Both arms are lvalues of one type, so the references bind to the stored lists and nothing is
  // copied.
  const auto& greet = portuguese ? portuguese_phrases("greet") : language.greet;
  const auto& read = portuguese ? portuguese_phrases("read_last_comment") : language.read_last_comment;
  // Order decides: the matcher stops at the first contained phrase, so with greet first "hi
  // francisca skip" would count as a greeting.
  return {
      {std::string(SKIP_COMMAND), after_wake(greet, language.skip)},
      {std::string(CLEAR_COMMAND), after_wake(greet, language.clear)},
      {std::string(PAUSE_COMMAND), after_wake(greet, language.pause)},
      {std::string(RESUME_COMMAND), after_wake(greet, language.resume)},
      {"greet", greet},
      {"read_last_comment", read},
  };
}

const LanguagePhrases& phrases_for(std::string_view language) {
  // Codes are compared exactly: "de" finds German, but "de-DE" or "DE" ends at the Portuguese
  // fallback.
  for (const LanguagePhrases& phrases : all_phrases())
    if (phrases.code == language) return phrases;
  return all_phrases().front();
}

}  // namespace

const CommandTable& voice_commands_for(std::string_view language) {
  // Initialised once even if several threads make the first call together.
  static const std::array<CommandTable, 6> tables = [] {
    std::array<CommandTable, 6> built;
    for (std::size_t i = 0; i < built.size(); ++i) built[i] = table_for(all_phrases()[i]);
    return built;
  }();
  // Tables were built index by index from all_phrases, so a code's position there is also its
  // table's position.
  for (std::size_t i = 0; i < all_phrases().size(); ++i)
    if (all_phrases()[i].code == language) return tables[i];
  return tables.front();
}

std::string_view recognition_language_for(std::string_view language) {
  return phrases_for(language).recognition_language;
}

}  // namespace vocarel
