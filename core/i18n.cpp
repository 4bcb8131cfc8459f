/*
 * Turns a text key into a finished sentence in one of the menu's languages. A lookup scans the
 * table for the key's row, takes the text at the language's position, falls back to other
 * languages when that text is empty, and then fills in the named fields. The current language is
 * one shared atomic index: t reads it once per call, while t_in takes its language as an argument
 * and leaves the shared index alone. Lookups report no errors, since an unknown key or a text that
 * cannot be filled still comes back as a string to show or speak.
 */
#include "core/i18n.h"

#include <atomic>

namespace vocarel {

// Texts are mostly written without accents, as chat users type and as every voice reads
// them well; the few accented letters and the typographic apostrophes are deliberate.
// Columns: pt, en, es, fr, de, it.
const std::array<StringRow, STRING_COUNT> STRINGS{{
    {"duplicate_tiktok",
     {"Este @ já está na outra conta TikTok.", "This @ is already in the other TikTok account.",
      "Este @ ya está en la otra cuenta de TikTok.", "Ce @ est déjà utilisé par l’autre compte TikTok.",
      "Dieses @ wird bereits vom anderen TikTok-Konto verwendet.",
      "Questo @ è già utilizzato nell’altro account TikTok."}},
    {"subtitle",
     {"Le e fala o chat das suas lives em tempo real", "Reads and speaks your live chat in real time",
      "Lee y habla el chat de tus lives en tiempo real", "Lit et prononce le chat de vos lives en temps reel",
      "Liest deinen Livestream-Chat in Echtzeit vor",
      "Legge ad alta voce la chat delle tue live in tempo reale"}},
    {"apply", {"Aplicar", "Apply", "Aplicar", "Appliquer", "Anwenden", "Applica"}},
    {"handle_placeholder",
     {"@seu_usuario", "@your_username", "@tu_usuario", "@votre_pseudo", "@dein_nutzername",
      "@tuo_nome_utente"}},
    {"status_parado", {"Parado", "Stopped", "Detenido", "Arrete", "Gestoppt", "Fermato"}},
    {"status_aguardando",
     {"Aguardando live...", "Waiting for live...", "Esperando live...", "En attente du live...",
      "Warte auf Livestream...", "In attesa della live..."}},
    {"status_conectado", {"Conectado", "Connected", "Conectado", "Connecte", "Verbunden", "Connesso"}},
    {"status_erro", {"Erro", "Error", "Error", "Erreur", "Fehler", "Errore"}},
    {"chk_comments",
     {"Ler comentarios", "Read comments", "Leer comentarios", "Lire les commentaires", "Kommentare vorlesen",
      "Leggi commenti"}},
    {"chk_follows",
     {"Ler seguidores/inscritos", "Read follows/subscribers", "Leer seguidores/suscriptores",
      "Lire les abonnements", "Follower/Abos vorlesen", "Leggi follower/iscritti"}},
    {"chk_gifts",
     {"Ler presentes/doacoes", "Read gifts/donations", "Leer regalos/donaciones", "Lire les cadeaux/dons",
      "Geschenke/Spenden vorlesen", "Leggi regali/donazioni"}},
    {"chk_announce_name",
     {"Falar nome de quem enviou", "Announce sender's name", "Decir el nombre del remitente",
      "Annoncer le nom de l'auteur", "Namen des Absenders ansagen", "Annuncia il nome del mittente"}},
    {"voice_tiktok_label",
     {"Voz do TikTok:", "TikTok voice:", "Voz de TikTok:", "Voix TikTok :", "TikTok-Stimme:",
      "Voce TikTok:"}},
    {"voice_youtube_label",
     {"Voz do YouTube:", "YouTube voice:", "Voz de YouTube:", "Voix YouTube :", "YouTube-Stimme:",
      "Voce YouTube:"}},
    {"volume_label", {"Volume:", "Volume:", "Volumen:", "Volume :", "Lautstaerke:", "Volume:"}},
    {"rate_label",
     {"Velocidade da fala:", "Speech rate:", "Velocidad de la voz:", "Vitesse de la voix :", "Sprechtempo:",
      "Velocita della voce:"}},
    {"language_label", {"Idioma:", "Language:", "Idioma:", "Langue :", "Sprache:", "Lingua:"}},
    {"activity_title",
     {"Atividade ao vivo", "Live activity", "Actividad en vivo", "Activite en direct", "Live-Aktivitaet",
      "Attivita in diretta"}},
    {"overlay_label",
     {"Overlay flutuante", "Floating overlay", "Overlay flotante", "Overlay flottant", "Schwebendes Overlay",
      "Overlay fluttuante"}},
    {"overlay_alpha_label",
     {"Transparencia:", "Transparency:", "Transparencia:", "Transparence :", "Transparenz:", "Trasparenza:"}},
    {"overlay_edit_button",
     {"Mover/Redimensionar", "Move/Resize", "Mover/Redimensionar", "Deplacer/Redimensionner",
      "Verschieben/Skalieren", "Sposta/Ridimensiona"}},
    {"test_placeholder",
     {"Digite uma mensagem de teste...", "Type a test message...", "Escribe un mensaje de prueba...",
      "Tapez un message de test...", "Testnachricht eingeben...", "Scrivi un messaggio di prova..."}},
    {"test_button", {"Testar", "Test", "Probar", "Tester", "Testen", "Prova"}},
    {"overlay_lock_button",
     {"Travar overlay", "Lock overlay", "Bloquear overlay", "Verrouiller l'overlay", "Overlay sperren",
      "Blocca overlay"}},
    {"kind_comment", {"comentario", "comment", "comentario", "commentaire", "Kommentar", "commento"}},
    {"kind_gift", {"presente", "gift", "regalo", "cadeau", "Geschenk", "regalo"}},
    {"kind_follow", {"seguidor", "follow", "seguidor", "abonnement", "Follower", "follower"}},
    {"kind_share", {"compartilhamento", "share", "compartido", "partage", "Geteilt", "condivisione"}},
    {"speak_comment",
     {"{author} disse: {text}", "{author} said: {text}", "{author} dijo: {text}", "{author} a dit : {text}",
      "{author} sagt: {text}", "{author} ha detto: {text}"}},
    {"speak_gift",
     {"{author} {text}", "{author} {text}", "{author} {text}", "{author} {text}", "{author} {text}",
      "{author} {text}"}},
    {"speak_follow",
     {"{author} se inscreveu, muito obrigado! Aproveita e ja da uma curtida tambem!",
      "{author} just subscribed, thank you so much! Go ahead and drop a like too!",
      "{author} se suscribio, muchas gracias! Aprovecha y dale like tambien!",
      "{author} vient de s'abonner, merci beaucoup ! Profitez-en pour mettre un like aussi !",
      "{author} hat abonniert, vielen Dank! Nutze gleich die Gelegenheit und gib auch ein Like!",
      "{author} si e iscritto, grazie mille! Approfitta e metti anche un like!"}},
    {"speak_share",
     {"{author} compartilhou sua live!", "{author} shared your live!", "{author} compartió tu live!",
      "{author} a partage votre live !", "{author} hat deinen Livestream geteilt!",
      "{author} ha condiviso la tua live!"}},
    {"live_dropped",
     {"Atencao! A live do {platform} caiu ou terminou!",
      "Warning! The {platform} live just dropped or ended!",
      "Atencion! La live de {platform} se cayo o termino!",
      "Attention ! Le live {platform} vient de tomber ou de se terminer !",
      "Achtung! Der {platform}-Livestream ist abgesturzt oder beendet!",
      "Attenzione! La live di {platform} e caduta o terminata!"}},
    {"voice_commands_label",
     {"Comandos de voz (\"Oi Francisca\"):", "Voice commands (\"Hi Francisca\"):",
      "Comandos de voz (\"Hola Francisca\"):", "Commandes vocales (\"Salut Francisca\") :",
      "Sprachbefehle (\"Hallo Francisca\"):", "Comandi vocali (\"Ciao Francisca\"):"}},
    {"voice_status_listening",
     {"Ouvindo...", "Listening...", "Escuchando...", "A l'ecoute...", "Hoere zu...", "In ascolto..."}},
    {"voice_no_comment_yet",
     {"Ainda nao tem nenhum comentario.", "There are no comments yet.", "Todavia no hay ningun comentario.",
      "Il n'y a pas encore de commentaire.", "Es gibt noch keinen Kommentar.",
      "Non c'e ancora nessun commento."}},
    {"voice_greet_reply",
     {"Oi, estou na escuta.", "Hi, I'm listening.", "Hola, te escucho.", "Salut, je t'ecoute.",
      "Hallo, ich hoere zu.", "Ciao, ti ascolto."}},
    {"voice_list_button",
     {"Ver comandos", "See commands", "Ver comandos", "Voir les commandes", "Befehle anzeigen",
      "Vedi comandi"}},
    {"voice_list_title",
     {"Comandos de voz", "Voice commands", "Comandos de voz", "Commandes vocales", "Sprachbefehle",
      "Comandi vocali"}},
    {"voice_list_intro",
     {"Fale no microfone (em portugues) uma destas frases:",
      "Say one of these phrases into the microphone (in Portuguese):",
      "Di al microfono (en portugues) una de estas frases:",
      "Dites au micro (en portugais) l'une de ces phrases :",
      "Sprich einen dieser Saetze (auf Portugiesisch) ins Mikrofon:",
      "Pronuncia al microfono (in portoghese) una di queste frasi:"}},
    {"voice_cmd_greet_desc",
     {"Responde: \"Oi, estou na escuta.\"", "Replies: \"Hi, I'm listening.\"",
      "Responde: \"Hola, te escucho.\"", "Repond : \"Salut, je t'ecoute.\"",
      "Antwortet: \"Hallo, ich hoere zu.\"", "Risponde: \"Ciao, ti ascolto.\""}},
    {"voice_cmd_read_desc",
     {"Le em voz alta o ultimo comentario do chat.", "Reads the last chat comment out loud.",
      "Lee en voz alta el ultimo comentario del chat.", "Lit a voix haute le dernier commentaire du chat.",
      "Liest den letzten Chat-Kommentar laut vor.", "Legge ad alta voce l'ultimo commento della chat."}},
    {"voice_list_close", {"Fechar", "Close", "Cerrar", "Fermer", "Schliessen", "Chiudi"}},
    {"footer_follow_label",
     {"Siga o criador:", "Follow the creator:", "Sigue al creador:", "Suivez le createur :",
      "Folge dem Ersteller:", "Segui il creatore:"}},
    {"footer_pix_label",
     {"Apoie via PIX:", "Support via PIX (Brazil):", "Apoya via PIX (Brasil):", "Soutenir via PIX (Bresil) :",
      "Spenden per PIX (Brasilien):", "Supporta via PIX (Brasile):"}},
    {"footer_copy_button", {"Copiar", "Copy", "Copiar", "Copier", "Kopieren", "Copia"}},
    {"footer_copied_feedback", {"Copiado!", "Copied!", "Copiado!", "Copie !", "Kopiert!", "Copiato!"}},
    // Activity files.
    {"activity_file_failed",
     {"Não foi possível gravar o registro de atividade em {text}.",
      "Could not write the activity log to {text}.",
      "No se pudo escribir el registro de actividad en {text}.",
      "Impossible d’écrire le journal d’activité dans {text}.",
      "Das Aktivitätsprotokoll konnte nicht nach {text} geschrieben werden.",
      "Impossibile scrivere il registro attività in {text}."}},
}};

namespace {

// Index into LANGUAGES of the current language. The interface thread changes it; the
// sources' worker threads read it when they word a status detail.
std::atomic<std::size_t> current_language = 0;

// Gives the position of a code in LANGUAGES, which is also the position of its text in each row:
// "de" gives 4, so texts[4] is the German one. The comparison is exact, so "DE" or "de-AT" finds
// nothing.
std::optional<std::size_t> language_index(std::string_view code) {
  for (std::size_t i = 0; i < LANGUAGES.size(); ++i) {
    if (LANGUAGES[i].code == code) return i;
  }
  return std::nullopt;
}

// Scans from the top, so if two rows shared a key the first would win. The returned pointer refers
// to the constant table and stays valid for the whole run; null means that no row has the key.
const StringRow* find_row(std::string_view key) {
  for (const StringRow& row : STRINGS) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

// The result is a view, either into the constant table or into the caller's key, so it must not
// outlive that key. t_in copies it into a string before returning.
std::string_view choose_template(const StringRow& row, std::string_view language, std::string_view key) {
  // An empty text and an unknown language code both give an empty view here, so both move on to
  // the next candidate. With "fr" and an empty French text the order is fr, en, pt; asking for
  // "en" merely tries English twice.
  for (std::string_view code : {language, std::string_view("en"), std::string_view("pt")}) {
    std::string_view text = row.text(code);
    if (!text.empty()) return text;
  }
  return key;
}

// Accepts an ASCII letter or underscore followed by letters, digits or underscores. So "author"
// and "text2" pass, while "", "0" and "first name" do not, and fill then rejects the whole
// pattern.
bool is_field_name(std::string_view name) {
  if (name.empty()) return false;
  // Plain range checks keep the answer independent of the process's locale and also work for
  // negative char values, which the standard isalpha must not be given.
  auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!is_letter(name.front())) return false;
  for (char c : name) {
    if (!is_letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// The template with every placeholder filled, or nothing when one cannot be. "{{" and
// "}}" stand for single braces, as in the usual format-string convention.
std::optional<std::string> fill(std::string_view pattern, const Fields& fields) {
  // With author "Ana" and text "oi", "{author} said: {text}" goes like this: the brace at 0 closes
  // at 7, "Ana" is appended and i becomes 8; " said: " is copied one character at a time up to 15;
  // the second placeholder closes at 20, and i becomes 21, the end. The result is "Ana said: oi".
  std::string out;
  // The extra 32 bytes are only a guess at how much the values add; longer values make the string
  // grow as usual.
  out.reserve(pattern.size() + 32);
  std::size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    // Doubling is tested before a placeholder is opened, so "{{name}}" yields the literal
    // "{name}". The flag is also true for ordinary pairs such as "ss", but it only matters in the
    // brace branches.
    bool doubled = i + 1 < pattern.size() && pattern[i + 1] == c;
    if (c == '{' && !doubled) {
      // Searching for either brace finds a second opening brace inside a placeholder too, so
      // "{a{b}" is rejected instead of being read as one odd name. A placeholder that is never
      // closed gives npos and is rejected as well.
      std::size_t close = pattern.find_first_of("{}", i + 1);
      if (close == std::string_view::npos || pattern[close] != '}') return std::nullopt;
      // Takes what lies between the braces, both excluded: with i at 0 and close at 7 the length
      // is 7 - 0 - 1 = 6, which is "author".
      std::string_view name = pattern.substr(i + 1, close - i - 1);
      if (!is_field_name(name)) return std::nullopt;
      // The map compares std::string keys with the default ordering, which cannot search by
      // string_view, hence the temporary string.
      auto field = fields.find(std::string(name));
      if (field == fields.end()) return std::nullopt;
      out += field->second;
      // Continues after the closing brace in the pattern, not in the output. A value that itself
      // contains "{text}" therefore stays literal, which matters because values can hold whatever
      // a chat user typed.
      i = close + 1;
    } else if (c == '}' && !doubled) {
      // A single closing brace outside a placeholder spoils the whole pattern, so a text that is
      // filled must write a literal brace doubled.
      return std::nullopt;
    } else {
      out += c;
      // A brace that gets this far is a doubled one: one was written, and both are skipped.
      // Everything else advances by a single byte, so a UTF-8 accented letter is copied byte by
      // byte and arrives intact.
      i += (c == '{' || c == '}') ? 2 : 1;
    }
  }
  return out;
}

}  // namespace

// Relies on texts having the same order as LANGUAGES. Changing the order of the languages without
// reordering every row would pair codes with the wrong texts.
std::string_view StringRow::text(std::string_view code) const {
  auto index = language_index(code);
  return index ? texts[*index] : std::string_view();
}

// Only an index found in LANGUAGES is ever stored, so readers can use the loaded value as a
// subscript without a range check. A thread reading at the same moment sees either the old
// language or the new one.
void set_language(std::string_view code) {
  if (auto index = language_index(code)) current_language.store(*index);
}

std::string get_language() { return std::string(LANGUAGES[current_language.load()].code); }

// The index is loaded once, so a language change during the call cannot mix two languages within
// one text.
std::string t(std::string_view key, const Fields& fields) {
  return t_in(LANGUAGES[current_language.load()].code, key, fields);
}

std::string t_in(std::string_view language, std::string_view key, const Fields& fields) {
  const StringRow* row = find_row(key);
  // Returning the key makes a missing row visible on screen instead of leaving a blank.
  if (row == nullptr) return std::string(key);
  std::string_view pattern = choose_template(*row, language, key);
  // Without fields nothing is parsed: placeholders such as "{platform}" remain, and doubled braces
  // stay doubled. As soon as one field is passed, the text goes through fill, where doubled braces
  // become single.
  if (fields.empty()) return std::string(pattern);
  return fill_placeholders(pattern, fields);
}

// Filling is all or nothing. With only author given, "{author} {text}" comes back exactly so, not
// as "Ana {text}", because fill drops its partial output when it fails.
std::string fill_placeholders(std::string_view pattern, const Fields& fields) {
  return fill(pattern, fields).value_or(std::string(pattern));
}

// Names must match the menu spelling exactly, so "Francais" gives "fr" but "Français" gives
// nothing. The returned view points into the constant LANGUAGES table and stays valid.
std::optional<std::string_view> language_code_for_name(std::string_view name) {
  for (const Language& language : LANGUAGES) {
    if (language.name == name) return language.code;
  }
  return std::nullopt;
}

}  // namespace vocarel
