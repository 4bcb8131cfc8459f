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
      "Say one of these phrases into the microphone (in English):",
      "Di al microfono (en espanol) una de estas frases:",
      "Dites au micro (en francais) l'une de ces phrases :",
      "Sprich einen dieser Saetze (auf Deutsch) ins Mikrofon:",
      "Pronuncia al microfono (in italiano) una di queste frasi:"}},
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
    // Reading rules, the speech queue's controls and the voice commands of the queue.
    {"speak_comment_name_text",
     {"{author}: {text}", "{author}: {text}", "{author}: {text}", "{author} : {text}", "{author}: {text}",
      "{author}: {text}"}},
    {"spoken_and_so_on", {"etcetera", "and so on", "etcetera", "et cetera", "und so weiter", "eccetera"}},
    {"spoken_bleep", {"bip", "beep", "bip", "bip", "piep", "bip"}},
    {"queue_skip", {"Pular", "Skip", "Saltar", "Passer", "Weiter", "Salta"}},
    {"queue_clear", {"Limpar fila", "Clear queue", "Vaciar cola", "Vider la file", "Leeren", "Svuota coda"}},
    {"queue_pause", {"Pausar", "Pause", "Pausar", "Pause", "Pause", "Pausa"}},
    {"queue_resume", {"Continuar", "Resume", "Reanudar", "Reprendre", "Fortsetzen", "Riprendi"}},
    {"queue_waiting", {"Na fila:", "Waiting:", "En cola:", "En attente :", "Wartend:", "In coda:"}},
    {"queue_stale", {"Antigas:", "Too old:", "Antiguas:", "Trop vieilles :", "Zu alt:", "Vecchie:"}},
    {"queue_overflow", {"Excesso:", "Overflow:", "Exceso:", "En trop :", "Zu viele:", "In eccesso:"}},
    {"queue_skip_tip",
     {"Para a frase atual e passa para a proxima", "Stops the current phrase and goes on to the next",
      "Detiene la frase actual y pasa a la siguiente", "Arrete la phrase en cours et passe a la suivante",
      "Beendet den aktuellen Satz und springt zum naechsten",
      "Ferma la frase attuale e passa alla successiva"}},
    {"queue_clear_tip",
     {"Descarta tudo que espera na fila", "Drops everything waiting in the queue",
      "Descarta todo lo que espera en la cola", "Supprime tout ce qui attend dans la file",
      "Verwirft alles, was in der Warteschlange wartet", "Scarta tutto cio che aspetta in coda"}},
    {"queue_pause_tip",
     {"Nao comeca nenhuma frase nova ate continuar", "Starts no new phrase until resumed",
      "No empieza ninguna frase nueva hasta reanudar", "Ne commence aucune nouvelle phrase avant la reprise",
      "Beginnt keinen neuen Satz, bis fortgesetzt wird",
      "Non inizia nessuna nuova frase finche non riprendi"}},
    {"queue_stale_tip",
     {"Frases puladas por esperar demais na fila", "Phrases skipped for waiting too long in the queue",
      "Frases saltadas por esperar demasiado en la cola", "Phrases passees pour avoir trop attendu",
      "Saetze, die zu lange gewartet haben und uebersprungen wurden",
      "Frasi saltate per aver aspettato troppo in coda"}},
    {"queue_overflow_tip",
     {"Frases mais antigas descartadas com a fila cheia", "Oldest phrases dropped while the queue was full",
      "Frases mas antiguas descartadas con la cola llena",
      "Phrases les plus anciennes supprimees, file pleine",
      "Aelteste Saetze, verworfen bei voller Warteschlange", "Frasi piu vecchie scartate con la coda piena"}},
    {"card_read_aloud_tip",
     {"Ler esta conta em voz alta (o log e o overlay mostram tudo)",
      "Read this account aloud (the log and overlay still show everything)",
      "Leer esta cuenta en voz alta (el log y el overlay muestran todo)",
      "Lire ce compte a voix haute (le journal et l'overlay montrent tout)",
      "Dieses Konto vorlesen (Protokoll und Overlay zeigen weiter alles)",
      "Leggi ad alta voce questo account (log e overlay mostrano tutto)"}},
    {"rules_button",
     {"Regras de leitura...", "Reading rules...", "Reglas de lectura...", "Regles de lecture...",
      "Vorleseregeln...", "Regole di lettura..."}},
    {"rules_title",
     {"Regras de leitura", "Reading rules", "Reglas de lectura", "Regles de lecture", "Vorleseregeln",
      "Regole di lettura"}},
    {"rules_skip_commands",
     {"Nao ler comandos (mensagens que comecam com \"!\")",
      "Do not read commands (messages starting with \"!\")",
      "No leer comandos (mensajes que empiezan con \"!\")",
      "Ne pas lire les commandes (messages commencant par \"!\")",
      "Keine Befehle vorlesen (Nachrichten, die mit \"!\" beginnen)",
      "Non leggere i comandi (messaggi che iniziano con \"!\")"}},
    {"rules_spoken_format",
     {"Como falar uma mensagem:", "How a message is spoken:", "Como decir un mensaje:",
      "Comment dire un message :", "Wie eine Nachricht gesprochen wird:", "Come pronunciare un messaggio:"}},
    {"rules_example_text", {"oi", "hi", "hola", "salut", "hallo", "ciao"}},
    {"rules_max_chars",
     {"Limite de caracteres falados (0 = sem limite):", "Spoken character limit (0 = no limit):",
      "Limite de caracteres hablados (0 = sin limite):", "Limite de caracteres lus (0 = aucune) :",
      "Zeichengrenze beim Vorlesen (0 = keine):", "Limite di caratteri letti (0 = nessuno):"}},
    {"rules_min_gift",
     {"Presente minimo para ler (diamantes):", "Smallest gift read aloud (diamonds):",
      "Regalo minimo para leer (diamantes):", "Cadeau minimum lu (diamants) :",
      "Kleinstes vorgelesenes Geschenk (Diamanten):", "Regalo minimo letto (diamanti):"}},
    {"rules_max_wait",
     {"Espera maxima de uma frase na fila (s):", "Longest wait of a phrase in the queue (s):",
      "Espera maxima de una frase en la cola (s):", "Attente maximale d'une phrase (s) :",
      "Laengste Wartezeit eines Satzes (s):", "Attesa massima di una frase (s):"}},
    {"rules_max_queue",
     {"Frases na fila, no maximo:", "Most phrases waiting in the queue:", "Frases en cola, como maximo:",
      "Phrases en attente, au plus :", "Hoechstens wartende Saetze:", "Frasi in coda, al massimo:"}},
    {"rules_ignored_users",
     {"Usuarios ignorados (um por linha, com ou sem @):", "Ignored users (one per line, with or without @):",
      "Usuarios ignorados (uno por linea, con o sin @):",
      "Utilisateurs ignores (un par ligne, avec ou sans @) :",
      "Ignorierte Nutzer (einer pro Zeile, mit oder ohne @):",
      "Utenti ignorati (uno per riga, con o senza @):"}},
    {"rules_banned_words",
     {"Palavras proibidas (uma por linha):", "Banned words (one per line):",
      "Palabras prohibidas (una por linea):", "Mots interdits (un par ligne) :",
      "Verbotene Woerter (eines pro Zeile):", "Parole vietate (una per riga):"}},
    {"rules_banned_action",
     {"Com uma palavra proibida:", "With a banned word:", "Con una palabra prohibida:",
      "Avec un mot interdit :", "Bei einem verbotenen Wort:", "Con una parola vietata:"}},
    {"rules_action_skip",
     {"Nao ler a mensagem", "Do not read the message", "No leer el mensaje", "Ne pas lire le message",
      "Nachricht nicht vorlesen", "Non leggere il messaggio"}},
    {"rules_action_remove",
     {"Tirar a palavra", "Leave the word out", "Quitar la palabra", "Enlever le mot", "Wort weglassen",
      "Togliere la parola"}},
    {"rules_action_bleep",
     {"Falar \"bip\" no lugar", "Say \"beep\" instead", "Decir \"bip\" en su lugar",
      "Dire \"bip\" a la place", "Stattdessen \"piep\" sagen", "Dire \"bip\" al suo posto"}},
    {"rules_close", {"Fechar", "Close", "Cerrar", "Fermer", "Schliessen", "Chiudi"}},
    {"voice_cmd_skip_desc",
     {"Pula a frase que esta sendo falada.", "Skips the phrase being spoken.",
      "Salta la frase que se esta diciendo.", "Passe la phrase en cours.",
      "Ueberspringt den gerade gesprochenen Satz.", "Salta la frase in corso."}},
    {"voice_cmd_clear_desc",
     {"Descarta tudo que espera na fila de fala.", "Drops everything waiting to be spoken.",
      "Descarta todo lo que espera para ser dicho.", "Supprime tout ce qui attend d'etre lu.",
      "Verwirft alles, was noch vorgelesen werden soll.", "Scarta tutto cio che aspetta di essere letto."}},
    {"voice_cmd_pause_desc",
     {"Pausa a leitura depois da frase atual.", "Pauses reading after the current phrase.",
      "Pausa la lectura tras la frase actual.", "Met la lecture en pause apres la phrase en cours.",
      "Pausiert das Vorlesen nach dem aktuellen Satz.", "Mette in pausa la lettura dopo la frase attuale."}},
    {"voice_cmd_resume_desc",
     {"Continua a leitura.", "Resumes reading.", "Reanuda la lectura.", "Reprend la lecture.",
      "Setzt das Vorlesen fort.", "Riprende la lettura."}},
}};

namespace {

// Index into LANGUAGES of the current language. The interface thread changes it; the
// sources' worker threads read it when they word a status detail.
std::atomic<std::size_t> current_language = 0;

std::optional<std::size_t> language_index(std::string_view code) {
  for (std::size_t i = 0; i < LANGUAGES.size(); ++i) {
    if (LANGUAGES[i].code == code) return i;
  }
  return std::nullopt;
}

const StringRow* find_row(std::string_view key) {
  for (const StringRow& row : STRINGS) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

std::string_view choose_template(const StringRow& row, std::string_view language, std::string_view key) {
  for (std::string_view code : {language, std::string_view("en"), std::string_view("pt")}) {
    std::string_view text = row.text(code);
    if (!text.empty()) return text;
  }
  return key;
}

bool is_field_name(std::string_view name) {
  if (name.empty()) return false;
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
  std::string out;
  out.reserve(pattern.size() + 32);
  std::size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    bool doubled = i + 1 < pattern.size() && pattern[i + 1] == c;
    if (c == '{' && !doubled) {
      std::size_t close = pattern.find_first_of("{}", i + 1);
      if (close == std::string_view::npos || pattern[close] != '}') return std::nullopt;
      std::string_view name = pattern.substr(i + 1, close - i - 1);
      if (!is_field_name(name)) return std::nullopt;
      auto field = fields.find(std::string(name));
      if (field == fields.end()) return std::nullopt;
      out += field->second;
      i = close + 1;
    } else if (c == '}' && !doubled) {
      return std::nullopt;
    } else {
      out += c;
      i += (c == '{' || c == '}') ? 2 : 1;
    }
  }
  return out;
}

}  // namespace

std::string_view StringRow::text(std::string_view code) const {
  auto index = language_index(code);
  return index ? texts[*index] : std::string_view();
}

void set_language(std::string_view code) {
  if (auto index = language_index(code)) current_language.store(*index);
}

std::string get_language() { return std::string(LANGUAGES[current_language.load()].code); }

std::string t(std::string_view key, const Fields& fields) {
  return t_in(LANGUAGES[current_language.load()].code, key, fields);
}

std::string t_in(std::string_view language, std::string_view key, const Fields& fields) {
  const StringRow* row = find_row(key);
  if (row == nullptr) return std::string(key);
  std::string_view pattern = choose_template(*row, language, key);
  if (fields.empty()) return std::string(pattern);
  return fill_placeholders(pattern, fields);
}

std::string fill_placeholders(std::string_view pattern, const Fields& fields) {
  return fill(pattern, fields).value_or(std::string(pattern));
}

std::optional<std::string_view> language_code_for_name(std::string_view name) {
  for (const Language& language : LANGUAGES) {
    if (language.name == name) return language.code;
  }
  return std::nullopt;
}

}  // namespace vocarel
