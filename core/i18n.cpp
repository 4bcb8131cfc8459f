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
     {"@seu_usuario", "@your_username", "@tu_usuario", "@votre_pseudo", "@dein_name", "@tuo_nome_utente"}},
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
    // global hot keys
    {"hotkey_taken",
     {"O atalho {keys} já está em uso por outro programa.",
      "The shortcut {keys} is already in use by another program.",
      "El atajo {keys} ya está en uso por otro programa.",
      "Le raccourci {keys} est déjà utilisé par un autre programme.",
      "Das Tastenkürzel {keys} wird bereits von einem anderen Programm verwendet.",
      "La scorciatoia {keys} è già usata da un altro programma."}},
    {"hotkey_unknown_key",
     {"O teclado atual não tem a tecla de {keys}.", "The current keyboard has no key for {keys}.",
      "El teclado actual no tiene la tecla de {keys}.", "Le clavier actuel n’a pas de touche pour {keys}.",
      "Die aktuelle Tastatur hat keine Taste für {keys}.", "La tastiera attuale non ha il tasto di {keys}."}},
    {"hotkeys_unavailable",
     {"Atalhos globais não estão disponíveis nesta sessão ({keys} não foi registrado).",
      "Global shortcuts are not available in this session ({keys} was not registered).",
      "Los atajos globales no están disponibles en esta sesión ({keys} no se registró).",
      "Les raccourcis globaux ne sont pas disponibles dans cette session ({keys} n’a pas été enregistré).",
      "Globale Tastenkürzel sind in dieser Sitzung nicht verfügbar ({keys} wurde nicht registriert).",
      "Le scorciatoie globali non sono disponibili in questa sessione ({keys} non è stata registrata)."}},
    // Real services: the TikTok source and its sign server, retries, online voices, recognition
    {"tiktok_user_not_found",
     {"Usuario {text} nao encontrado", "User {text} not found", "Usuario {text} no encontrado",
      "Utilisateur {text} introuvable", "Benutzer {text} nicht gefunden", "Utente {text} non trovato"}},
    {"retry_next_try",
     {"proxima tentativa em {text} s", "next try in {text} s", "proximo intento en {text} s",
      "prochain essai dans {text} s", "naechster Versuch in {text} s", "prossimo tentativo tra {text} s"}},
    {"tiktok_client_unavailable",
     {"Cliente do TikTok indisponivel", "TikTok client unavailable", "Cliente de TikTok no disponible",
      "Client TikTok indisponible", "TikTok-Client nicht verfuegbar", "Client TikTok non disponibile"}},
    {"tiktok_unknown_failure",
     {"Falha desconhecida ao conectar ao TikTok", "Unknown failure while connecting to TikTok",
      "Fallo desconocido al conectar con TikTok", "Echec inconnu de la connexion a TikTok",
      "Unbekannter Fehler beim Verbinden mit TikTok", "Errore sconosciuto durante la connessione a TikTok"}},
    {"tiktok_no_answer",
     {"A conexao com o TikTok terminou sem resposta", "The connection to TikTok ended without an answer",
      "La conexion con TikTok termino sin respuesta", "La connexion a TikTok s'est terminee sans reponse",
      "Die Verbindung zu TikTok endete ohne Antwort", "La connessione a TikTok e terminata senza risposta"}},
    {"sign_limit_reached",
     {"Limite de conexoes do servidor de assinatura do TikTok atingido ({text}); uma chave de API propria "
      "do servidor de assinatura aumenta o limite",
      "TikTok sign server connection limit reached ({text}); a sign server API key of your own raises the "
      "limit",
      "Limite de conexiones del servidor de firma de TikTok alcanzado ({text}); una clave de API propia "
      "del servidor de firma aumenta el limite",
      "Limite de connexions du serveur de signature TikTok atteinte ({text}) ; une cle d'API personnelle "
      "du serveur de signature releve la limite",
      "Verbindungslimit des TikTok-Signaturservers erreicht ({text}); ein eigener API-Schluessel des "
      "Signaturservers hebt das Limit an",
      "Limite di connessioni del server di firma TikTok raggiunto ({text}); una chiave API personale del "
      "server di firma alza il limite"}},
    {"sign_key_refused",
     {"O servidor de assinatura recusou o acesso (HTTP {text}); confira a chave de API",
      "The sign server refused access (HTTP {text}); check the API key",
      "El servidor de firma rechazo el acceso (HTTP {text}); revisa la clave de API",
      "Le serveur de signature a refuse l'acces (HTTP {text}) ; verifiez la cle d'API",
      "Der Signaturserver hat den Zugriff verweigert (HTTP {text}); pruefe den API-Schluessel",
      "Il server di firma ha rifiutato l'accesso (HTTP {text}); controlla la chiave API"}},
    {"sign_paid_plan",
     {"O servidor de assinatura exige um plano pago para isso (HTTP 402)",
      "The sign server requires a paid plan for this (HTTP 402)",
      "El servidor de firma exige un plan de pago para esto (HTTP 402)",
      "Le serveur de signature exige un forfait payant pour cela (HTTP 402)",
      "Der Signaturserver verlangt dafuer einen bezahlten Tarif (HTTP 402)",
      "Il server di firma richiede un piano a pagamento per questo (HTTP 402)"}},
    {"sign_server_failed",
     {"O servidor de assinatura do TikTok falhou (HTTP {text})",
      "The TikTok sign server failed (HTTP {text})", "El servidor de firma de TikTok fallo (HTTP {text})",
      "Le serveur de signature TikTok a echoue (HTTP {text})",
      "Der TikTok-Signaturserver ist fehlgeschlagen (HTTP {text})",
      "Il server di firma TikTok ha avuto un errore (HTTP {text})"}},
    {"sign_unexpected_status",
     {"Resposta inesperada do servidor de assinatura (HTTP {text})",
      "Unexpected answer from the sign server (HTTP {text})",
      "Respuesta inesperada del servidor de firma (HTTP {text})",
      "Reponse inattendue du serveur de signature (HTTP {text})",
      "Unerwartete Antwort des Signaturservers (HTTP {text})",
      "Risposta inattesa del server di firma (HTTP {text})"}},
    {"sign_empty_answer",
     {"O TikTok recusou o servidor de assinatura (resposta vazia)",
      "TikTok refused the sign server (empty answer)",
      "TikTok rechazo el servidor de firma (respuesta vacia)",
      "TikTok a refuse le serveur de signature (reponse vide)",
      "TikTok hat den Signaturserver abgewiesen (leere Antwort)",
      "TikTok ha rifiutato il server di firma (risposta vuota)"}},
    {"sign_request_refused",
     {"O servidor de assinatura recusou o pedido", "The sign server refused the request",
      "El servidor de firma rechazo la solicitud", "Le serveur de signature a refuse la demande",
      "Der Signaturserver hat die Anfrage abgelehnt", "Il server di firma ha rifiutato la richiesta"}},
    {"sign_unreadable",
     {"Resposta ilegivel do servidor de assinatura", "Unreadable answer from the sign server",
      "Respuesta ilegible del servidor de firma", "Reponse illisible du serveur de signature",
      "Unlesbare Antwort des Signaturservers", "Risposta illeggibile del server di firma"}},
    {"sign_no_cookies",
     {"Resposta incompleta do servidor de assinatura (sem os cookies do TikTok)",
      "Incomplete answer from the sign server (without TikTok's cookies)",
      "Respuesta incompleta del servidor de firma (sin las cookies de TikTok)",
      "Reponse incomplete du serveur de signature (sans les cookies de TikTok)",
      "Unvollstaendige Antwort des Signaturservers (ohne die Cookies von TikTok)",
      "Risposta incompleta del server di firma (senza i cookie di TikTok)"}},
    {"sign_no_socket",
     {"O TikTok nao ofereceu o chat desta live (sem servidor de WebSocket)",
      "TikTok offered no chat for this live (no WebSocket server)",
      "TikTok no ofrecio el chat de esta live (sin servidor de WebSocket)",
      "TikTok n'a pas propose le chat de ce live (pas de serveur WebSocket)",
      "TikTok hat keinen Chat fuer diesen Livestream angeboten (kein WebSocket-Server)",
      "TikTok non ha offerto la chat di questa live (nessun server WebSocket)"}},
    {"sign_unreachable",
     {"Sem conexao com o servidor de assinatura do TikTok ({text})",
      "No connection to the TikTok sign server ({text})",
      "Sin conexion con el servidor de firma de TikTok ({text})",
      "Pas de connexion au serveur de signature TikTok ({text})",
      "Keine Verbindung zum TikTok-Signaturserver ({text})",
      "Nessuna connessione al server di firma TikTok ({text})"}},
    {"speech_online_refused",
     {"O servico de vozes online recusou a conexao (HTTP 403), mesmo depois de acertar o relogio; a versao "
      "do navegador pode estar desatualizada (edge_browser_version no config.json)",
      "The online voice service refused the connection (HTTP 403), even after correcting the clock; the "
      "browser version may be outdated (edge_browser_version in config.json)",
      "El servicio de voces en linea rechazo la conexion (HTTP 403), incluso tras corregir el reloj; la "
      "version del navegador puede estar desactualizada (edge_browser_version en config.json)",
      "Le service de voix en ligne a refuse la connexion (HTTP 403), meme apres correction de l'horloge ; "
      "la version du navigateur est peut-etre perimee (edge_browser_version dans config.json)",
      "Der Online-Stimmendienst hat die Verbindung abgelehnt (HTTP 403), auch nach Korrektur der Uhr; die "
      "Browserversion ist vielleicht veraltet (edge_browser_version in config.json)",
      "Il servizio di voci online ha rifiutato la connessione (HTTP 403), anche dopo aver corretto "
      "l'orologio; la versione del browser potrebbe essere superata (edge_browser_version in config.json)"}},
    {"speech_online_unreachable",
     {"Sem conexao com o servico de vozes online ({text})",
      "No connection to the online voice service ({text})",
      "Sin conexion con el servicio de voces en linea ({text})",
      "Pas de connexion au service de voix en ligne ({text})",
      "Keine Verbindung zum Online-Stimmendienst ({text})",
      "Nessuna connessione al servizio di voci online ({text})"}},
    {"speech_online_no_audio",
     {"O servico de vozes online nao devolveu audio; confira a voz escolhida",
      "The online voice service sent back no audio; check the chosen voice",
      "El servicio de voces en linea no devolvio audio; revisa la voz elegida",
      "Le service de voix en ligne n'a renvoye aucun son ; verifiez la voix choisie",
      "Der Online-Stimmendienst hat kein Audio geliefert; pruefe die gewaehlte Stimme",
      "Il servizio di voci online non ha restituito audio; controlla la voce scelta"}},
    {"speech_online_failed",
     {"Falha na voz online: {text}", "Online voice failed: {text}", "Fallo de la voz en linea: {text}",
      "Echec de la voix en ligne : {text}", "Online-Stimme fehlgeschlagen: {text}",
      "Errore della voce online: {text}"}},
    {"speech_local_failed",
     {"Falha na voz local: {text}", "Local voice failed: {text}", "Fallo de la voz local: {text}",
      "Echec de la voix locale : {text}", "Lokale Stimme fehlgeschlagen: {text}",
      "Errore della voce locale: {text}"}},
    {"recognition_failed_status",
     {"O pedido de reconhecimento de voz falhou: HTTP {text}", "Recognition request failed: HTTP {text}",
      "La solicitud de reconocimiento de voz fallo: HTTP {text}",
      "La demande de reconnaissance vocale a echoue : HTTP {text}",
      "Die Spracherkennungsanfrage ist fehlgeschlagen: HTTP {text}",
      "La richiesta di riconoscimento vocale non e riuscita: HTTP {text}"}},
    {"recognition_key_refused_hint",
     {"(chave recusada)", "(access refused)", "(clave rechazada)", "(cle refusee)", "(Schluessel abgelehnt)",
      "(chiave rifiutata)"}},
    {"recognition_limited_hint",
     {"(limite atingido; tente mais tarde)", "(limit reached; try later)",
      "(limite alcanzado; intenta mas tarde)", "(limite atteinte ; reessayez plus tard)",
      "(Limit erreicht; spaeter erneut versuchen)", "(limite raggiunto; riprova piu tardi)"}},
    {"recognition_unreachable",
     {"Sem conexao com o reconhecimento de voz: {text}", "Recognition connection failed: {text}",
      "Sin conexion con el reconocimiento de voz: {text}",
      "Pas de connexion a la reconnaissance vocale : {text}", "Keine Verbindung zur Spracherkennung: {text}",
      "Nessuna connessione al riconoscimento vocale: {text}"}},
    {"recognition_unavailable",
     {"Reconhecimento de voz indisponivel: {text}", "Recognition is unavailable: {text}",
      "Reconocimiento de voz no disponible: {text}", "Reconnaissance vocale indisponible : {text}",
      "Spracherkennung nicht verfuegbar: {text}", "Riconoscimento vocale non disponibile: {text}"}},
    {"recognition_oversized",
     {"O servico de reconhecimento de voz enviou uma resposta grande demais",
      "The speech service sent an oversized answer",
      "El servicio de reconocimiento de voz envio una respuesta demasiado grande",
      "Le service de reconnaissance vocale a envoye une reponse trop grande",
      "Der Spracherkennungsdienst hat eine zu grosse Antwort geschickt",
      "Il servizio di riconoscimento vocale ha inviato una risposta troppo grande"}},
    {"recognition_unreadable",
     {"O servico de reconhecimento de voz enviou uma resposta ilegivel",
      "The speech service sent an answer that could not be read",
      "El servicio de reconocimiento de voz envio una respuesta ilegible",
      "Le service de reconnaissance vocale a envoye une reponse illisible",
      "Der Spracherkennungsdienst hat eine unlesbare Antwort geschickt",
      "Il servizio di riconoscimento vocale ha inviato una risposta illeggibile"}},
    {"mic_not_found",
     {"Nenhum microfone encontrado", "No microphone was found", "No se encontro ningun microfono",
      "Aucun microphone trouve", "Kein Mikrofon gefunden", "Nessun microfono trovato"}},
    {"mic_open_failed",
     {"Nao foi possivel abrir o microfone: {text}", "Could not open the microphone: {text}",
      "No se pudo abrir el microfono: {text}", "Impossible d'ouvrir le microphone : {text}",
      "Das Mikrofon konnte nicht geoeffnet werden: {text}", "Impossibile aprire il microfono: {text}"}},
    {"mic_capture_failed",
     {"Nao foi possivel iniciar a captura de audio: {text}", "Could not start audio capture: {text}",
      "No se pudo iniciar la captura de audio: {text}", "Impossible de demarrer la capture audio : {text}",
      "Die Audioaufnahme konnte nicht gestartet werden: {text}",
      "Impossibile avviare l'acquisizione audio: {text}"}},
    {"mic_not_open",
     {"O microfone nao esta aberto", "The microphone is not open", "El microfono no esta abierto",
      "Le microphone n'est pas ouvert", "Das Mikrofon ist nicht geoeffnet", "Il microfono non e aperto"}},
    {"mic_stopped",
     {"O microfone parou de enviar audio", "The microphone stopped sending audio",
      "El microfono dejo de enviar audio", "Le microphone n'envoie plus de son",
      "Das Mikrofon sendet kein Audio mehr", "Il microfono ha smesso di inviare audio"}},
    {"net_timed_out",
     {"tempo esgotado", "timed out", "tiempo agotado", "delai depasse", "Zeitueberschreitung",
      "tempo scaduto"}},
    {"net_too_large",
     {"resposta grande demais", "answer too large", "respuesta demasiado grande", "reponse trop grande",
      "Antwort zu gross", "risposta troppo grande"}},
    {"net_refused",
     {"conexao recusada", "connection refused", "conexion rechazada", "connexion refusee",
      "Verbindung abgelehnt", "connessione rifiutata"}},
    {"net_host_not_found",
     {"endereco nao encontrado; confira a internet", "address not found; check the internet connection",
      "direccion no encontrada; revisa la conexion a internet",
      "adresse introuvable ; verifiez la connexion internet",
      "Adresse nicht gefunden; pruefe die Internetverbindung",
      "indirizzo non trovato; controlla la connessione"}},
    {"net_bad_encoding",
     {"resposta compactada ilegivel", "unreadable compressed answer", "respuesta comprimida ilegible",
      "reponse compressee illisible", "unlesbare komprimierte Antwort", "risposta compressa illeggibile"}},
    {"net_bad_url",
     {"endereco invalido", "invalid address", "direccion no valida", "adresse invalide", "ungueltige Adresse",
      "indirizzo non valido"}},
    {"net_insecure",
     {"conexao sem criptografia recusada (use https)", "unencrypted connection refused (use https)",
      "conexion sin cifrado rechazada (usa https)", "connexion non chiffree refusee (utilisez https)",
      "unverschluesselte Verbindung abgelehnt (https verwenden)",
      "connessione non cifrata rifiutata (usa https)"}},
    // YouTube source: the card's status details
    {"youtube_no_chat",
     {"Sem conexao com o chat ({text})", "Could not open the chat ({text})",
      "Sin conexion con el chat ({text})", "Pas de connexion au chat ({text})",
      "Keine Verbindung zum Chat ({text})", "Nessuna connessione alla chat ({text})"}},
    {"youtube_unrecognized",
     {"Endereço do YouTube não reconhecido: {text}", "YouTube address not recognised: {text}",
      "Dirección de YouTube no reconocida: {text}", "Adresse YouTube non reconnue : {text}",
      "YouTube-Adresse nicht erkannt: {text}", "Indirizzo YouTube non riconosciuto: {text}"}},
    {"youtube_consent",
     {"o YouTube pede o consentimento de cookies (consent.youtube.com)",
      "YouTube asks for cookie consent (consent.youtube.com)",
      "YouTube pide el consentimiento de cookies (consent.youtube.com)",
      "YouTube demande le consentement aux cookies (consent.youtube.com)",
      "YouTube verlangt die Cookie-Zustimmung (consent.youtube.com)",
      "YouTube chiede il consenso ai cookie (consent.youtube.com)"}},
    {"youtube_chat_off",
     {"o chat desta live está desativado", "the chat of this live is turned off",
      "el chat de esta live está desactivado", "le chat de ce live est désactivé",
      "der Chat dieses Livestreams ist deaktiviert", "la chat di questa live è disattivata"}},
    {"youtube_chat_off_because",
     {"chat indisponível: {text}", "chat unavailable: {text}", "chat no disponible: {text}",
      "chat indisponible : {text}", "Chat nicht verfügbar: {text}", "chat non disponibile: {text}"}},
    {"youtube_untrusted",
     {"certificado não confiável", "untrusted certificate", "certificado no confiable",
      "certificat non fiable", "nicht vertrauenswürdiges Zertifikat", "certificato non attendibile"}},
    {"youtube_refused",
     {"conexão recusada", "connection refused", "conexión rechazada", "connexion refusée",
      "Verbindung abgelehnt", "connessione rifiutata"}},
    {"youtube_stalled",
     {"o YouTube não respondeu a tempo", "YouTube did not answer in time", "YouTube no respondió a tiempo",
      "YouTube n’a pas répondu à temps", "YouTube hat nicht rechtzeitig geantwortet",
      "YouTube non ha risposto in tempo"}},
    {"youtube_host_not_found",
     {"endereço do YouTube não encontrado (sem internet?)", "YouTube's address not found (no internet?)",
      "dirección de YouTube no encontrada (¿sin internet?)",
      "adresse de YouTube introuvable (pas d’internet ?)", "YouTube-Adresse nicht gefunden (kein Internet?)",
      "indirizzo di YouTube non trovato (niente internet?)"}},
    {"youtube_not_found",
     {"canal ou vídeo não encontrado", "channel or video not found", "canal o video no encontrado",
      "chaîne ou vidéo introuvable", "Kanal oder Video nicht gefunden", "canale o video non trovato"}},
    {"youtube_http_status",
     {"o YouTube respondeu {text}", "YouTube answered {text}", "YouTube respondió {text}",
      "YouTube a répondu {text}", "YouTube antwortete {text}", "YouTube ha risposto {text}"}},
    {"youtube_no_answer",
     {"sem resposta do YouTube ({text})", "no answer from YouTube ({text})",
      "sin respuesta de YouTube ({text})", "pas de réponse de YouTube ({text})",
      "keine Antwort von YouTube ({text})", "nessuna risposta da YouTube ({text})"}},
    // settings store
    {"config_unreadable",
     {"Nao foi possivel ler config.json; as configuracoes padrao estao em uso. O arquivo original sera "
      "guardado como {text} na primeira alteracao.",
      "config.json could not be read; the default settings are in use. The original file will be kept as "
      "{text} at the first change.",
      "No se pudo leer config.json; se usan los ajustes predeterminados. El archivo original se guardara "
      "como {text} con el primer cambio.",
      "Impossible de lire config.json ; les reglages par defaut sont utilises. Le fichier d'origine sera "
      "conserve sous {text} au premier changement.",
      "config.json konnte nicht gelesen werden; die Standardeinstellungen gelten. Die Originaldatei wird "
      "bei der ersten Aenderung als {text} aufbewahrt.",
      "Impossibile leggere config.json; sono in uso le impostazioni predefinite. Il file originale sara "
      "conservato come {text} alla prima modifica."}},
    // First-run texts: problems shown in the window, voice samples, slider values, control names and tips.
    {"log_emote_only", {"(emote)", "(emote)", "(emoticono)", "(émoticône)", "(Emote)", "(emote)"}},
    {"problem_data_folder",
     {"Pasta de dados indisponivel", "Data folder unavailable", "Carpeta de datos no disponible",
      "Dossier de données indisponible", "Datenordner nicht verfügbar", "Cartella dati non disponibile"}},
    {"problem_settings_kept_in",
     {"configuracoes em", "settings are kept in", "la configuración se guarda en", "réglages conservés dans",
      "Einstellungen liegen in", "impostazioni salvate in"}},
    {"problem_local_voices",
     {"Vozes locais indisponiveis:", "Local voices unavailable:", "Voces locales no disponibles:",
      "Voix locales indisponibles :", "Lokale Stimmen nicht verfügbar:", "Voci locali non disponibili:"}},
    {"problem_settings_save",
     {"Não foi possível salvar as configurações", "Could not save the settings",
      "No se pudo guardar la configuración", "Impossible d’enregistrer les réglages",
      "Einstellungen konnten nicht gespeichert werden", "Impossibile salvare le impostazioni"}},
    {"voice_sample",
     {"Olá! Esta é a minha voz para ler o seu chat.", "Hi! This is my voice reading your chat.",
      "¡Hola! Esta es mi voz para leer tu chat.", "Salut ! Voici ma voix pour lire votre chat.",
      "Hallo! So klingt meine Stimme, wenn ich deinen Chat vorlese.",
      "Ciao! Questa è la mia voce per leggere la tua chat."}},
    {"hear_voice_button", {"Ouvir", "Hear", "Escuchar", "Écouter", "Anhören", "Ascolta"}},
    {"rate_unit", {"ppm", "wpm", "ppm", "mots/min", "W/min", "parole/min"}},
    {"percent_suffix", {"%", "%", " %", " %", " %", "%"}},
    {"acc_card_switch",
     {"Ler a conta {platform}", "Read the {platform} account", "Leer la cuenta {platform}",
      "Lire le compte {platform}", "Konto {platform} lesen", "Leggi l’account {platform}"}},
    {"acc_handle_entry",
     {"Conta do {platform}", "{platform} account", "Cuenta de {platform}", "Compte {platform}",
      "{platform}-Konto", "Account {platform}"}},
    {"acc_apply",
     {"Aplicar a conta do {platform}", "Apply the {platform} account", "Aplicar la cuenta de {platform}",
      "Appliquer le compte {platform}", "{platform}-Konto anwenden", "Applica l’account {platform}"}},
    {"acc_hear_voice",
     {"Ouvir a voz do {platform}", "Hear the {platform} voice", "Escuchar la voz de {platform}",
      "Écouter la voix {platform}", "{platform}-Stimme anhören", "Ascolta la voce di {platform}"}},
    {"acc_test_platform",
     {"Plataforma do teste", "Test platform", "Plataforma de la prueba", "Plateforme du test",
      "Plattform des Tests", "Piattaforma del test"}},
    {"tip_language_menu",
     {"Idioma da janela e das falas", "Language of the window and of the speech",
      "Idioma de la ventana y de la voz", "Langue de la fenêtre et de la voix",
      "Sprache des Fensters und der Sprachausgabe", "Lingua della finestra e della voce"}},
    {"tip_card_switch",
     {"Liga ou desliga a leitura desta conta", "Turns reading this account on or off",
      "Activa o desactiva la lectura de esta cuenta", "Active ou désactive la lecture de ce compte",
      "Schaltet das Vorlesen dieses Kontos ein oder aus", "Attiva o disattiva la lettura di questo account"}},
    {"tip_handle_entry",
     {"Nome da conta; confirme com Enter ou Aplicar", "Account name; confirm with Enter or Apply",
      "Nombre de la cuenta; confirma con Enter o Aplicar", "Nom du compte ; validez avec Entrée ou Appliquer",
      "Kontoname; mit Enter oder Anwenden bestätigen", "Nome dell’account; conferma con Invio o Applica"}},
    {"tip_apply",
     {"Conecta a esta conta", "Connects to this account", "Conecta con esta cuenta",
      "Se connecte à ce compte", "Verbindet mit diesem Konto", "Si collega a questo account"}},
    {"tip_chk_comments",
     {"Lê em voz alta os comentários do chat", "Reads chat comments aloud",
      "Lee en voz alta los comentarios del chat", "Lit à voix haute les commentaires du chat",
      "Liest Chat-Kommentare laut vor", "Legge ad alta voce i commenti della chat"}},
    {"tip_chk_follows",
     {"Lê em voz alta novos seguidores, inscritos e compartilhamentos",
      "Reads new follows, subscribers and shares aloud",
      "Lee en voz alta nuevos seguidores, suscriptores y compartidos",
      "Lit à voix haute les nouveaux abonnés et partages", "Liest neue Follower, Abos und geteilte Lives vor",
      "Legge ad alta voce nuovi follower, iscritti e condivisioni"}},
    {"tip_chk_gifts",
     {"Lê em voz alta presentes e doações", "Reads gifts and donations aloud",
      "Lee en voz alta regalos y donaciones", "Lit à voix haute les cadeaux et les dons",
      "Liest Geschenke und Spenden vor", "Legge ad alta voce regali e donazioni"}},
    {"tip_chk_announce_name",
     {"Diz quem escreveu antes de ler o comentário", "Says who wrote a comment before reading it",
      "Dice quién escribió antes de leer el comentario", "Dit qui a écrit avant de lire le commentaire",
      "Nennt den Namen, bevor der Kommentar vorgelesen wird",
      "Dice chi ha scritto prima di leggere il commento"}},
    {"tip_voice_menu",
     {"Voz que lê esta plataforma; digite para procurar", "Voice that reads this platform; type to search",
      "Voz que lee esta plataforma; escribe para buscar",
      "Voix qui lit cette plateforme ; tapez pour chercher", "Stimme für diese Plattform; tippen zum Suchen",
      "Voce che legge questa piattaforma; digita per cercare"}},
    {"tip_hear_voice",
     {"Ouvir um exemplo desta voz", "Hear a sample of this voice", "Escuchar un ejemplo de esta voz",
      "Écouter un exemple de cette voix", "Eine Hörprobe dieser Stimme abspielen",
      "Ascolta un esempio di questa voce"}},
    {"tip_volume",
     {"Volume das falas", "Loudness of the speech", "Volumen de la voz", "Volume de la voix",
      "Lautstärke der Sprachausgabe", "Volume della voce"}},
    {"tip_rate",
     {"Velocidade das falas, em palavras por minuto", "Speaking rate, in words per minute",
      "Velocidad de la voz, en palabras por minuto", "Débit de la voix, en mots par minute",
      "Sprechtempo in Wörtern pro Minute", "Velocità della voce, in parole al minuto"}},
    {"tip_overlay_switch",
     {"Mostra ou esconde o overlay sobre o jogo", "Shows or hides the overlay over your game",
      "Muestra u oculta el overlay sobre el juego", "Affiche ou masque l’overlay au-dessus du jeu",
      "Zeigt oder verbirgt das Overlay über dem Spiel", "Mostra o nasconde l’overlay sopra il gioco"}},
    {"tip_overlay_alpha",
     {"Opacidade do fundo do overlay", "Opacity of the overlay's background",
      "Opacidad del fondo del overlay", "Opacité du fond de l’overlay", "Deckkraft des Overlay-Hintergrunds",
      "Opacità dello sfondo dell’overlay"}},
    {"tip_overlay_edit",
     {"Mover e redimensionar o overlay, ou travar no lugar",
      "Move and resize the overlay, or lock it in place", "Mover y redimensionar el overlay, o fijarlo",
      "Déplacer et redimensionner l’overlay, ou le verrouiller",
      "Overlay verschieben und skalieren oder fixieren", "Sposta e ridimensiona l’overlay, o bloccalo"}},
    {"tip_voice_cmd_switch",
     {"Liga ou desliga os comandos de voz pelo microfone", "Turns microphone voice commands on or off",
      "Activa o desactiva los comandos de voz por micrófono",
      "Active ou désactive les commandes vocales au micro",
      "Schaltet Sprachbefehle über das Mikrofon ein oder aus",
      "Attiva o disattiva i comandi vocali dal microfono"}},
    {"tip_voice_list",
     {"Mostra as frases que o microfone reconhece", "Shows the phrases the microphone recognises",
      "Muestra las frases que reconoce el micrófono", "Affiche les phrases que le micro reconnaît",
      "Zeigt die Sätze, die das Mikrofon erkennt", "Mostra le frasi che il microfono riconosce"}},
    {"tip_log_box",
     {"Tudo o que chegou das lives, com a hora", "Everything that came in from your lives, with the time",
      "Todo lo que llegó de tus lives, con la hora", "Tout ce qui est arrivé de vos lives, avec l’heure",
      "Alles, was aus deinen Livestreams kam, mit Uhrzeit",
      "Tutto ciò che è arrivato dalle tue live, con l’ora"}},
    {"tip_test_platform",
     {"Plataforma da mensagem de teste", "Platform of the test message", "Plataforma del mensaje de prueba",
      "Plateforme du message de test", "Plattform der Testnachricht", "Piattaforma del messaggio di prova"}},
    {"tip_test_entry",
     {"Mensagem lida como se viesse do chat", "A message read as if it came from the chat",
      "Mensaje leído como si viniera del chat", "Message lu comme s’il venait du chat",
      "Eine Nachricht, die wie aus dem Chat vorgelesen wird",
      "Messaggio letto come se arrivasse dalla chat"}},
    {"tip_test_button",
     {"Envia a mensagem de teste", "Sends the test message", "Envía el mensaje de prueba",
      "Envoie le message de test", "Sendet die Testnachricht", "Invia il messaggio di prova"}},
    {"tip_footer_tiktok",
     {"Abre o TikTok do criador no navegador", "Opens the creator's TikTok in the browser",
      "Abre el TikTok del creador en el navegador", "Ouvre le TikTok du créateur dans le navigateur",
      "Öffnet das TikTok des Erstellers im Browser", "Apre il TikTok del creatore nel browser"}},
    {"tip_footer_youtube",
     {"Abre o canal do criador no navegador", "Opens the creator's YouTube channel in the browser",
      "Abre el canal del creador en el navegador", "Ouvre la chaîne du créateur dans le navigateur",
      "Öffnet den YouTube-Kanal des Erstellers im Browser", "Apre il canale del creatore nel browser"}},
    {"tip_pix_entry",
     {"Chave PIX para apoiar o criador", "PIX key to support the creator", "Clave PIX para apoyar al creador",
      "Clé PIX pour soutenir le créateur", "PIX-Schlüssel zur Unterstützung des Erstellers",
      "Chiave PIX per supportare il creatore"}},
    {"tip_copy",
     {"Copia a chave PIX", "Copies the PIX key", "Copia la clave PIX", "Copie la clé PIX",
      "Kopiert den PIX-Schlüssel", "Copia la chiave PIX"}},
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
