// The transcription request against a loopback stand-in of the web speech service: what is
// sent, and how each kind of failure comes back.
#include "platform/recognizer/web_speech_client.h"

#include <gtest/gtest.h>

#include "core/i18n.h"
#include "tests/voice/fake_speech_server.h"

namespace vocarel {
namespace {

using testing::FakeSpeechServer;
using namespace std::string_literals;

// A key with characters that must be escaped in a query.
const std::string KEY = "test key&x=1";

// Each call returns a separate settings value, so a test can shorten one timeout without touching
// another's. Both limits are two seconds, which bounds the wait if a loopback exchange stalls.
WebSpeechSettings settings_for(const std::string& url) {
  WebSpeechSettings settings;
  settings.url = url;
  settings.api_key = KEY;
  settings.connect_timeout_ms = 2000;
  settings.request_timeout_ms = 2000;
  return settings;
}

TEST(WebSpeechClient, PostsTheFlacWithLanguageKeyAndRate) {
  FakeSpeechServer server;
  server.answer_with(200, testing::speech_answer("oi francisca"));
  // The embedded NUL must reach the body: the string's length comes from the literal itself.
  const std::string flac = "fLaC\0\x01\x02 binary"s;
  EXPECT_EQ(WebSpeechClient(settings_for(server.url())).transcribe(flac, 16000, "pt-BR"), "oi francisca");

  // The assertion has to stop the test here, because indexing an empty request list below would be
  // undefined. It also shows that one transcription makes one request, with no retry.
  ASSERT_EQ(server.requests().size(), 1u);
  const testing::SpeechRequest request = server.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/speech-api/v2/recognize");
  // The maps must be equal, so a missing or an additional parameter fails. KEY holds a space, an
  // ampersand and an equals sign: sent unescaped, its tail would arrive as a separate parameter x
  // with the value 1.
  EXPECT_EQ(request.query, (std::map<std::string, std::string>{
                               {"client", "chromium"}, {"lang", "pt-BR"}, {"key", KEY}, {"pFilter", "0"}}));
  EXPECT_EQ(request.content_type, "audio/x-flac; rate=16000");
  EXPECT_EQ(request.body, flac);
}

TEST(WebSpeechClient, EachFailureHasItsOwnKindAndNeverShowsTheKey) {
  enum class Kind { request, no_words, unreadable };
  struct Case {
    const char* name;
    int status;
    std::string body;
    Kind kind;
  };
  const std::vector<Case> cases = {
      {"forbidden", 403, "<html>Forbidden " + KEY + "</html>", Kind::request},
      {"bad gateway", 502, "", Kind::request},
      {"redirect is not followed", 302, "", Kind::request},
      {"no words", 200, "{\"result\":[]}\n", Kind::no_words},
      {"empty answer", 200, "", Kind::no_words},
      {"throttling page", 200, "<html>automated queries</html>", Kind::unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSpeechServer server;
    server.answer_with(c.status, c.body);
    try {
      // Handlers are tried in order, so the last one sees just those RecognizerErrors that neither
      // handler before it matched. That is what tells an unreadable page apart from an answer
      // without words.
      WebSpeechClient(settings_for(server.url())).transcribe("fLaC", 16000, "pt-BR");
      ADD_FAILURE() << "no failure";
    } catch (const RequestError& e) {
      EXPECT_EQ(c.kind, Kind::request) << e.what();
      // The message must carry the status digits, for example 502 for the bad gateway case, whose
      // body is empty.
      EXPECT_NE(std::string(e.what()).find(std::to_string(c.status)), std::string::npos) << e.what();
      // The word is part of KEY and also the parameter's name, so a leak of either is caught. The
      // 403 body repeats KEY, so a message that quoted the body would fail here.
      EXPECT_EQ(std::string(e.what()).find("key"), std::string::npos) << e.what();
    } catch (const UnknownValueError& e) {
      EXPECT_EQ(c.kind, Kind::no_words) << e.what();
    } catch (const RecognizerError& e) {
      EXPECT_EQ(c.kind, Kind::unreadable) << e.what();
    }
  }
}

TEST(WebSpeechClient, UnreachableOrSilentServiceIsARequestFailure) {
  set_language("en");  // the wording checked below
  FakeSpeechServer stalled;
  stalled.delay_answers(std::chrono::milliseconds(5000));
  // The server holds its answer for 5000 ms against a limit of 200 ms, so the client has to give
  // up long before one arrives.
  WebSpeechSettings impatient = settings_for(stalled.url());
  impatient.request_timeout_ms = 200;

  // The first settings fail while connecting, the second after connecting, while waiting for the
  // answer. Both must come out as the same kind of error with the same wording.
  for (const WebSpeechSettings& settings : {settings_for(testing::refused_url()), impatient}) {
    SCOPED_TRACE(settings.url);
    try {
      WebSpeechClient(settings).transcribe("fLaC", 16000, "pt-BR");
      ADD_FAILURE() << "no failure";
    } catch (const RequestError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("Recognition connection failed"), std::string::npos) << message;
      EXPECT_EQ(message.find("key"), std::string::npos) << message;
      EXPECT_EQ(message.find("recognize?"), std::string::npos) << "the address with its query stays out";
    }
  }
  // The language is set through a free function and outlives this test, so it is set back for
  // whatever runs next.
  set_language("pt");
}

TEST(WebSpeechClient, RefusalsTheStreamerCanActOnAreNamedInTheInterfaceLanguage) {
  struct Case {
    int status;
    std::string language;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {403, "en", "Recognition request failed: HTTP 403 (access refused)"},
      {401, "pt", "O pedido de reconhecimento de voz falhou: HTTP 401 (chave recusada)"},
      {429, "de",
       "Die Spracherkennungsanfrage ist fehlgeschlagen: HTTP 429 (Limit erreicht; spaeter erneut versuchen)"},
      {503, "en", "Recognition request failed: HTTP 503"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    set_language(c.language);
    FakeSpeechServer server;
    server.answer_with(c.status, "");
    try {
      WebSpeechClient(settings_for(server.url())).transcribe("fLaC", 16000, "pt-BR");
      ADD_FAILURE() << "no failure";
    } catch (const RequestError& e) {
      // The whole text is compared, so 503 must come without a hint in parentheses, while 401, 403
      // and 429 each carry their own.
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
  }
  set_language("pt");
}

}  // namespace
}  // namespace vocarel
