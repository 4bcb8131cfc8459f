#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/edge_engine.h"
#include "platform/edge_tts/edge_tts_client.h"
#include "platform/edge_tts/edge_tts_protocol.h"
#include "tests/speech/fake_edge_server.h"
#include "tests/speech/real_speech_parts.h"

namespace vocarel::edge_tts {
namespace {

using test::FakeEdgeServer;

std::string fixture_mp3() {
  const auto bytes = test::read_file_bytes(VOCAREL_SPEECH_FIXTURES "/tone_440hz_500ms.mp3");
  // The tests compare returned audio with these bytes, so an empty or missing fixture has to show
  // up here.
  EXPECT_GT(bytes.size(), 1000u);
  return bytes;
}

struct ClientRig {
  FakeEdgeServer server{fixture_mp3()};
  std::shared_ptr<ClockSkew> skew = std::make_shared<ClockSkew>();
  std::shared_ptr<TokenSchemeMemory> schemes = std::make_shared<TokenSchemeMemory>();
  std::vector<int> accepted_reports;  // what on_scheme_accepted heard
  std::optional<int> first_scheme;

  EdgeTtsClient client(int frame_gap_ms = 2000) {
    EdgeTtsOptions options;
    options.service_url = server.url();
    options.browser_version = "143.0.3650.75";
    options.first_scheme = first_scheme;
    options.timings = {2000, frame_gap_ms};
    options.skew = skew;
    options.schemes = schemes;
    options.on_scheme_accepted = [this](int scheme) { accepted_reports.push_back(scheme); };
    return EdgeTtsClient(options);
  }

  // The Sec-MS-GEC-Version of each upgrade the server saw, in order.
  std::vector<std::string> versions() const {
    std::vector<std::string> out;
    for (const auto& r : server.received()) {
      const std::size_t at = r.target.find("Sec-MS-GEC-Version=");
      out.push_back(at == std::string::npos ? ""
                                            : r.target.substr(at + 19, r.target.find('&', at) - at - 19));
    }
    return out;
  }
};

// Turns an exception into its text so that a test can search it. The fallback contains none of the
// reasons searched for, so a call that wrongly succeeds fails the check.
std::string error_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(EdgeClient, SpeaksAnEscapedPhraseWithTheTokenHeadersAndFramesOfTheService) {
  ClientRig rig;
  // The vertical tab is not allowed in XML 1.0, escaped or not, so it arrives as a space, while
  // the brackets, ampersand and quotes become entities.
  const std::string mp3 = rig.client().synthesize("Oi <&> \"chat\"\x0b!", "pt-BR-AntonioNeural", "-42%");
  EXPECT_EQ(mp3, fixture_mp3());  // all payloads, in order, nothing else

  const auto received = rig.server.received();
  ASSERT_EQ(received.size(), 1u);
  const auto& r = received[0];
  EXPECT_TRUE(r.token_valid);
  EXPECT_NE(r.target.find("/consumer/speech/synthesize/readaloud/edge/v1?"), std::string::npos);
  EXPECT_NE(r.target.find("TrustedClientToken=6A5AA1D4EAFF4E9FB37E23D68491D6F4"), std::string::npos);
  EXPECT_NE(r.target.find("&Sec-MS-GEC-Version=1-143.0.3650.75"), std::string::npos);
  EXPECT_NE(r.target.find("&ConnectionId="), std::string::npos);
  EXPECT_EQ(r.headers.at("user-agent"), user_agent("143.0.3650.75"));
  EXPECT_EQ(r.headers.at("origin"), "chrome-extension://jdiccldimpdaibmpdkjnbmckianbfold");
  // rfind with position 0 can match only at the very start, which makes this a test for the
  // prefix.
  EXPECT_EQ(r.headers.at("cookie").rfind("muid=", 0), 0u);

  // The order matters: the configuration frame goes first and the SSML frame second.
  ASSERT_EQ(r.text_frames.size(), 2u);
  const auto config = parse_text_frame(r.text_frames[0]);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->headers.at("Path"), "speech.config");
  const auto ssml = parse_text_frame(r.text_frames[1]);
  ASSERT_TRUE(ssml);
  EXPECT_EQ(ssml->headers.at("Path"), "ssml");
  EXPECT_EQ(ssml->headers.at("X-RequestId").size(), 32u);
  // The short id pt-BR-AntonioNeural is expanded into the long voice name, with the locale split
  // off from the rest.
  EXPECT_EQ(ssml->body,
            "<speak version='1.0' xmlns='http://www.w3.org/2001/10/synthesis' xml:lang='en-US'>"
            "<voice name='Microsoft Server Speech Text to Speech Voice (pt-BR, AntonioNeural)'>"
            "<prosody pitch='+0Hz' rate='-42%' volume='+0%'>Oi &lt;&amp;&gt; &quot;chat&quot; !</prosody>"
            "</voice></speak>");
}

TEST(EdgeClient, ARefusedTokenIsRetriedOnceOnTheServersClock) {
  ClientRig rig;
  rig.server.set_clock_offset_s(2 * 3600);  // our clock is two hours behind the service's
  EXPECT_EQ(rig.client().synthesize("hi", "en-US-AriaNeural", "+0%"), fixture_mp3());
  EXPECT_EQ(rig.server.forbidden_count(), 1);
  // Two hours are 7200 seconds. The tolerance of 5 covers the time the exchange takes and any
  // rounding to whole seconds.
  EXPECT_NEAR(static_cast<double>(rig.skew->seconds()), 7200.0, 5.0);
  // The correction is kept: the next phrase needs no retry.
  EXPECT_EQ(rig.client().synthesize("again", "en-US-AriaNeural", "+0%"), fixture_mp3());
  // This was a new client, so only the shared skew can have spared it a second refusal.
  EXPECT_EQ(rig.server.forbidden_count(), 1);
}

TEST(EdgeClient, ARefusedTokenSchemeGivesWayToTheNextAndTheOneAcceptedIsKept) {
  const struct {
    std::set<int> accepted;
    int remembered;
    std::vector<std::string> first_phrase;  // Sec-MS-GEC-Version of each upgrade
    int kept;
  } cases[] = {
      {{2}, 0, {"1-143.0.3650.75", "2-143.0.3650.75"}, 2},  // the service moved on
      {{1}, 2, {"2-143.0.3650.75", "1-143.0.3650.75"}, 1},  // and back again
      {{1, 2}, 2, {"2-143.0.3650.75"}, 2},
  };
  for (const auto& c : cases) {
    ClientRig rig;
    rig.server.set_accepted_schemes(c.accepted);
    rig.schemes->remember(c.remembered);
    EXPECT_EQ(rig.client().synthesize("hi", "en-US-AriaNeural", "+0%"), fixture_mp3());
    EXPECT_EQ(rig.versions(), c.first_phrase);
    EXPECT_EQ(rig.schemes->number(), c.kept);
    // Told only when the service took another scheme than the one remembered.
    EXPECT_EQ(rig.accepted_reports, c.kept == c.remembered ? std::vector<int>{} : std::vector<int>{c.kept});
    // The next phrase goes straight to it.
    EXPECT_EQ(rig.client().synthesize("again", "en-US-AriaNeural", "+0%"), fixture_mp3());
    EXPECT_EQ(rig.versions().back(), std::to_string(c.kept) + "-143.0.3650.75");
    EXPECT_EQ(rig.versions().size(), c.first_phrase.size() + 1);
  }

  // The second scheme's own endpoint and token parameter, not the first's.
  ClientRig rig;
  rig.server.set_accepted_schemes({2});
  rig.client().synthesize("hi", "en-US-AriaNeural", "+0%");
  const auto second = rig.server.received().back();
  EXPECT_EQ(second.target.rfind("/tts/cognitiveservices/websocket/v1?Ocp-Apim-Subscription-Key=", 0), 0u)
      << second.target;
  EXPECT_EQ(second.headers.at("sec-websocket-protocol"), "synthesize");
}

TEST(EdgeClient, AVersionThatNamesItsSchemeIsTriedFirstEvenOneTheTableDoesNotKnow) {
  ClientRig rig;
  rig.first_scheme = 3;  // the user followed the service before a new release did
  EXPECT_EQ(rig.client().synthesize("hi", "en-US-AriaNeural", "+0%"), fixture_mp3());
  const auto received = rig.server.received();
  ASSERT_EQ(rig.versions(), (std::vector<std::string>{"3-143.0.3650.75", "1-143.0.3650.75"}));
  EXPECT_EQ(received[0].target.rfind("/consumer/speech/synthesize/readaloud/edge/v1?", 0), 0u);
  rig.first_scheme = 2;
  rig.server.set_accepted_schemes({1, 2});
  rig.client().synthesize("hi", "en-US-AriaNeural", "+0%");
  EXPECT_EQ(rig.versions().back(), "2-143.0.3650.75");
}

TEST(EdgeClient, FaultsOfTheServiceFailThePhraseWithAClearReason) {
  // The kinds the window words for the streamer; the rest are shown with their reason.
  const struct {
    FakeEdgeServer::Behaviour behaviour;
    const char* voice;
    const char* reason;
    EdgeTtsFailure kind;
  } cases[] = {
      {FakeEdgeServer::Behaviour::forbid_always, "en-US-AriaNeural", "refused every token scheme (1, 2;",
       EdgeTtsFailure::refused},
      {FakeEdgeServer::Behaviour::close_before_turn_end, "en-US-AriaNeural",
       "closed the connection before the speech", EdgeTtsFailure::other},
      {FakeEdgeServer::Behaviour::no_audio, "en-US-AriaNeural", "no audio was received",
       EdgeTtsFailure::no_audio},
      {FakeEdgeServer::Behaviour::speak, "xx-XX-NobodyNeural", "no audio was received",
       EdgeTtsFailure::no_audio},  // unknown voice
      {FakeEdgeServer::Behaviour::reject_ssml, "en-US-AriaNeural", "SSML is invalid", EdgeTtsFailure::other},
  };
  for (const auto& c : cases) {
    ClientRig rig;
    rig.server.set_behaviour(c.behaviour);
    EdgeTtsFailure kind = EdgeTtsFailure::other;
    const std::string error = error_of([&] {
      try {
        rig.client().synthesize("hello", c.voice, "+0%");
      } catch (const EdgeTtsError& e) {
        kind = e.kind();
        throw;
      }
    });
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(kind, c.kind) << error;
  }
}

TEST(EdgeClient, AStalledServiceTimesOutAndAnUnreachableOneFailsAtOnce) {
  ClientRig rig;
  rig.server.set_behaviour(FakeEdgeServer::Behaviour::stall);
  const auto start = std::chrono::steady_clock::now();
  // Only the gap between frames is cut to 300 ms; the other limit stays at 2000.
  const std::string error = error_of([&] { rig.client(300).synthesize("hello", "en-US-AriaNeural", "+0%"); });
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_NE(error.find("timed out"), std::string::npos) << error;
  EXPECT_GE(elapsed, std::chrono::milliseconds(300));
  // The upper bound shows that the 300 ms gap ended the wait, not the 2000 ms limit.
  EXPECT_LT(elapsed, std::chrono::seconds(2));

  std::string unreachable_url;
  {
    // The server lives just long enough to supply an address with a real port. Once it is gone
    // nothing listens there, so connecting fails.
    FakeEdgeServer gone(fixture_mp3());
    unreachable_url = gone.url();
  }
  EdgeTtsOptions options;
  options.service_url = unreachable_url;
  options.skew = rig.skew;
  try {
    EdgeTtsClient(options).synthesize("hello", "en-US-AriaNeural", "+0%");
    ADD_FAILURE() << "reached a service that is gone";
  } catch (const EdgeTtsError& e) {
    EXPECT_EQ(e.kind(), EdgeTtsFailure::unreachable) << e.what();
  }
  EXPECT_NE(error_of([&] {
              EdgeTtsClient(options).synthesize("hello", "en-US-AriaNeural", "+0%");
            }).find("cannot connect"),
            std::string::npos);
  // An address of the wrong kind gets its own message, distinct from that of a failed connection.
  options.service_url = "https://example.invalid/";
  EXPECT_NE(error_of([&] {
              EdgeTtsClient(options).synthesize("hello", "en-US-AriaNeural", "+0%");
            }).find("invalid online voice service address"),
            std::string::npos);
}

// A TLS server on 127.0.0.1 with a freshly made self-signed certificate for that address.
class SelfSignedTlsServer {
 public:
  SelfSignedTlsServer() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // X.509 versions count from zero, so 2 means version 3.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago until an hour from now, so the dates give no reason to refuse it.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // The issuer is the certificate's own subject, which makes it self-signed. The signature
    // covers the fields, so it has to come after all of them are set.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    SSL_CTX_use_certificate(_context.native_handle(), cert);
    SSL_CTX_use_PrivateKey(_context.native_handle(), key);
    // The TLS context holds its own references to both, so these can be released.
    X509_free(cert);
    EVP_PKEY_free(key);
    // Started last, when the context already has its certificate. The acceptor listens from its
    // construction, so a client that connects before accept runs simply waits in the queue.
    _thread = std::thread([this] {
      boost::asio::ip::tcp::socket socket(_io);
      boost::system::error_code ec;
      _acceptor.accept(socket, ec);
      if (ec) return;
      boost::asio::ssl::stream<boost::asio::ip::tcp::socket> tls(std::move(socket), _context);
      tls.handshake(boost::asio::ssl::stream_base::server, ec);  // the client is expected to abort
    });
  }
  // The thread returns only after one connection has come in, so a test using this server has to
  // connect once or the join never ends.
  ~SelfSignedTlsServer() { _thread.join(); }
  std::string url() const {
    return "wss://127.0.0.1:" + std::to_string(_acceptor.local_endpoint().port()) + "/tts";
  }

 private:
  boost::asio::io_context _io;
  // Port 0 lets the system pick a free one, which url() then reads back.
  boost::asio::ip::tcp::acceptor _acceptor{_io, {boost::asio::ip::make_address("127.0.0.1"), 0}};
  boost::asio::ssl::context _context{boost::asio::ssl::context::tls_server};
  std::thread _thread;
};

TEST(EdgeClient, AServerCertificateThatIsNotTrustedIsRefused) {
  SelfSignedTlsServer server;
  EdgeTtsOptions options;
  options.service_url = server.url();
  options.timings = {2000, 2000};
  options.skew = std::make_shared<ClockSkew>();
  const std::string error =
      error_of([&] { EdgeTtsClient(options).synthesize("hello", "en-US-AriaNeural", "+0%"); });
  EXPECT_NE(error.find("TLS handshake"), std::string::npos) << error;
  EXPECT_NE(error.find("certificate verify failed"), std::string::npos) << error;
}

TEST(EdgeClient, EmptyTextIsRefusedWithoutAskingTheService) {
  ClientRig rig;
  // Text of nothing but white space counts as empty.
  EXPECT_NE(error_of([&] { rig.client().synthesize(" \n", "en-US-AriaNeural", "+0%"); }).find("empty"),
            std::string::npos);
  EXPECT_TRUE(rig.server.received().empty());
}

TEST(EdgeEngine, SynthOnlineStripsThePrefixAndHandsOnEveryAudioFrameAsItArrives) {
  ClientRig rig;
  const auto synth_online = test::real_speech_parts(test::online_voice_at(rig.server.url())).synth_online;
  std::vector<std::string> frames;
  const auto collect = [&frames](std::span<const std::uint8_t> bytes) {
    frames.emplace_back(bytes.begin(), bytes.end());
  };
  synth_online("tudo bem?", "edge:pt-BR-FranciscaNeural", 100, collect);
  std::string joined;
  for (const auto& frame : frames) joined += frame;
  EXPECT_EQ(joined, fixture_mp3());
  EXPECT_GT(frames.size(), 1u);  // the fake sends 1000-byte frames: each is handed on alone
  const auto ssml = rig.server.received().at(0).text_frames.at(1);
  EXPECT_NE(ssml.find("(pt-BR, FranciscaNeural)'><prosody pitch='+0Hz' rate='-42%'"), std::string::npos)
      << ssml;

  // A turn without audio is a failure, and what the taker throws ends the phrase.
  rig.server.set_behaviour(FakeEdgeServer::Behaviour::no_audio);
  EXPECT_THROW(synth_online("x", "edge:pt-BR-FranciscaNeural", 175, collect), std::runtime_error);
  rig.server.set_behaviour(FakeEdgeServer::Behaviour::speak);
  int calls = 0;
  EXPECT_THROW(synth_online("x", "edge:pt-BR-FranciscaNeural", 175,
                            [&calls](std::span<const std::uint8_t>) {
                              ++calls;
                              throw std::logic_error("enough");
                            }),
               std::logic_error);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vocarel::edge_tts
