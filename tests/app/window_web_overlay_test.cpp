// The browser-source overlay's row of the settings panel and what the window hands its
// server: the same comments and follows as the native overlay, and the viewer line.
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <atomic>
#include <chrono>

#include "core/i18n.h"
#include "ui/widgets/on_off_switch.h"
#include "window_support.h"

namespace vocarel::testing {
namespace {

// Matches what the harness's token maker returns until a test sets h.next_token, so a test that
// stores no usable token can still predict the address.
const std::string TOKEN = "0123456789abcdef0123456789abcdef";

// These tests compare two ends: the row's widgets, and the fake server's record of what it was
// handed. Starts are recorded as "start:PORT:TOKEN", so one string checks both arguments.
class WebOverlayRow : public WindowTest {
 protected:
  QAbstractButton* web_switch() const { return widget<QAbstractButton>("web_overlay_switch"); }
  QLineEdit* url_entry() const { return widget<QLineEdit>("web_overlay_url_entry"); }
  QPushButton* copy_button() const { return widget<QPushButton>("web_overlay_copy_btn"); }
  std::string hint() const { return widget<QLabel>("web_overlay_hint")->text().toStdString(); }
  WebOverlayRecord& server() const { return *h.web_overlay; }
};

TEST_F(WebOverlayRow, SwitchingOnMakesTheTokenAndKeepsThePortItWasGiven) {
  start();
  EXPECT_TRUE(server().calls.empty());  // off by default: nothing listens
  EXPECT_EQ(url_entry()->text(), "");
  EXPECT_FALSE(copy_button()->isEnabled());
  EXPECT_EQ(hint(), t("web_overlay_hint"));

  web_switch()->click();
  // No port is stored yet, so 0 is asked for. The fake answers with 43210, and that number, not
  // the 0, must reach the settings and the address.
  EXPECT_EQ(server().calls, std::vector<std::string>{"start:0:" + TOKEN});
  EXPECT_EQ(stored()["web_overlay_enabled"], true);
  EXPECT_EQ(stored()["web_overlay_token"], TOKEN);
  EXPECT_EQ(stored()["web_overlay_port"], 43210);
  EXPECT_EQ(url_entry()->text().toStdString(), "http://127.0.0.1:43210/overlay/" + TOKEN);
  EXPECT_TRUE(copy_button()->isEnabled());

  // Off and on again: the same address, and no new token even when the maker would give one.
  h.next_token = "ffffffffffffffffffffffffffffffff";
  web_switch()->click();
  EXPECT_EQ(server().calls.back(), "stop");
  EXPECT_EQ(stored()["web_overlay_enabled"], false);
  EXPECT_EQ(url_entry()->text(), "");
  EXPECT_FALSE(copy_button()->isEnabled());
  web_switch()->click();
  // The second start asks for the stored 43210 instead of 0. Asking for 0 again could move the
  // address and break a browser source already set up with it.
  EXPECT_EQ(server().calls.back(), "start:43210:" + TOKEN);
  EXPECT_EQ(stored()["web_overlay_token"], TOKEN);
}

TEST_F(WebOverlayRow, StartsWithTheProgramWhenStoredOnAndRemakesABadToken) {
  // The stored token is not usable and gets replaced, while the port beside it is kept: one bad
  // value does not reset the other.
  start(R"({"web_overlay_enabled": true, "web_overlay_port": 8123, "web_overlay_token": "../../x"})");
  EXPECT_EQ(server().calls, std::vector<std::string>{"start:8123:" + TOKEN});
  EXPECT_EQ(stored()["web_overlay_token"], TOKEN);
  EXPECT_EQ(stored()["web_overlay_port"], 8123);
  EXPECT_EQ(url_entry()->text().toStdString(), "http://127.0.0.1:8123/overlay/" + TOKEN);
  // The viewer line goes out at once, so a page shows it before the first count arrives.
  ASSERT_FALSE(server().viewer_lines.empty());
  EXPECT_EQ(server().viewer_lines.back(), "");
}

TEST_F(WebOverlayRow, ABusyPortIsSaidInPlaceOfTheHintAndTheSwitchStaysOn) {
  // Set before start(), because the launch itself starts the server when the overlay is stored as
  // on.
  server().fail_with = {0, WebOverlayStartError::port_in_use, "Address already in use"};
  start(R"({"language": "en", "web_overlay_enabled": true, "web_overlay_port": 8123,
            "web_overlay_token": "0123456789abcdef0123456789abcdef"})");
  EXPECT_EQ(hint(), "Port 8123 is already in use by another program.");
  EXPECT_TRUE(web_switch()->isChecked());
  EXPECT_EQ(url_entry()->text(), "");
  EXPECT_EQ(stored()["web_overlay_port"], 8123);  // the page's address is not moved behind its back

  server().fail_with = {0, WebOverlayStartError::other, "Permission denied"};
  // The first click switches off and the second tries the start again, so the hint now carries the
  // new error's detail.
  web_switch()->click();
  web_switch()->click();
  EXPECT_EQ(hint(), "OBS overlay unavailable: Permission denied");
  server().fail_with = {};
  web_switch()->click();
  web_switch()->click();
  EXPECT_EQ(hint(), t("web_overlay_hint"));
}

TEST_F(WebOverlayRow, CopyPutsTheAddressOnTheClipboardWithTheFootersFeedback) {
  h.timings.copy_restore_ms = 100;
  start(R"({"web_overlay_enabled": true})");
  // Puts other text on the clipboard first, so the address found afterwards must come from the
  // click.
  QGuiApplication::clipboard()->setText("something else");
  copy_button()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "http://127.0.0.1:43210/overlay/" + TOKEN);
  EXPECT_EQ(copy_button()->text(), "Copiado!");
  ASSERT_TRUE(wait_until([&] { return copy_button()->text() == "Copiar"; }, 2000));
}

TEST_F(WebOverlayRow, GetsTheNativeOverlaysLinesWhicheverOverlayIsShown) {
  start(R"({"web_overlay_enabled": true, "overlay_enabled": false})");
  server().viewer_lines.clear();
  post(MessageEvent{"tiktok", RecordKind::comment, "Ana", "<b>oi</b>"});
  post(MessageEvent{"tiktok2", RecordKind::follow, "Bia", "comecou a seguir"});
  post(MessageEvent{"tiktok", RecordKind::gift, "Caio", "enviou 3x Rosa"});
  post(MessageEvent{"tiktok", RecordKind::share, "Duda", "compartilhou a live"});
  post(MessageEvent{"youtube", RecordKind::comment, "Eva", "ola"});
  post(ViewerCountEvent{"tiktok", 1500});
  post(ViewerCountEvent{"youtube", 20});
  post(StatusEvent{"youtube", SourceStatus::waiting, ""});
  widget<QLineEdit>("test_entry")->setText("teste");
  QTest::keyClick(widget<QLineEdit>("test_entry"), Qt::Key_Return);

  const auto& lines = server().lines;
  ASSERT_EQ(lines.size(), 4u);
  const auto same = [](const WebOverlayLine& a, const WebOverlayLine& b) {
    return a.platform == b.platform && a.tag == b.tag && a.color == b.color && a.kind == b.kind &&
           a.author == b.author && a.text == b.text;
  };
  // Each name and message isolated, as the native overlay draws them.
  const auto shown = [](const std::string& text) { return "\u2068" + text + "\u2069"; };
  EXPECT_TRUE(same(
      lines[0], {"tiktok", "[TikTok 1]", "#fe2c55", RecordKind::comment, shown("Ana"), shown("<b>oi</b>")}));
  // A follow comes worded whole, as the native overlay words it.
  EXPECT_TRUE(same(lines[1], {"tiktok2", "[TikTok 2]", "#25f4ee", RecordKind::follow, shown("Bia"),
                              shown("Bia") + " comecou a seguir!"}));
  EXPECT_TRUE(
      same(lines[2], {"youtube", "[YouTube]", "#ff0000", RecordKind::comment, shown("Eva"), shown("ola")}));
  EXPECT_TRUE(same(lines[3],
                   {"tiktok", "[TikTok 1]", "#fe2c55", RecordKind::comment, shown("Teste"), shown("teste")}));
  EXPECT_EQ(server().viewer_lines,
            (std::vector<std::string>{"[TikTok] 1.500", "[TikTok] 1.500  [YouTube] 20", "[TikTok] 1.500"}));

  // Switched off, the server gets nothing more.
  web_switch()->click();
  post(MessageEvent{"tiktok", RecordKind::comment, "Ana", "depois"});
  EXPECT_EQ(server().lines.size(), 4u);
}

TEST_F(WebOverlayRow, WithoutATokenNothingListensAndTheRowSaysWhy) {
  h.next_token = "";  // the system's random source failed
  start(R"({"language": "en"})");
  web_switch()->click();
  // An empty token stops the switch-on before the server is called, so no start is recorded, not
  // even a failed one.
  EXPECT_TRUE(server().calls.empty());
  EXPECT_EQ(hint(), "OBS overlay unavailable: no random source");
}

// The voice in the page: both options stored, the outputs the speech queue plays to, playback
// here mutable only while the page speaks, and each phrase's way in the speech debug log.
TEST_F(WebOverlayRow, ThePagesSpeechOptionsChooseWhereEachPhraseGoesAndTheDebugLogSaysWhere) {
  start();
  auto* to_page = widget<QCheckBox>("chk_speech_to_page");
  auto* local = widget<QCheckBox>("chk_speech_local");
  EXPECT_FALSE(to_page->isChecked());
  EXPECT_TRUE(local->isChecked());
  EXPECT_FALSE(local->isEnabled()) << "the only output could be turned off";
  EXPECT_FALSE(h.page_speech->outputs().page);
  EXPECT_TRUE(h.page_speech->outputs().local);

  to_page->click();
  EXPECT_EQ(stored()["speech_to_web_overlay"], true);
  EXPECT_TRUE(local->isEnabled());
  EXPECT_TRUE(h.page_speech->outputs().page);
  local->click();
  EXPECT_EQ(stored()["speech_local_playback"], false);
  EXPECT_FALSE(h.page_speech->outputs().local);

  // No server runs: a phrase for the page alone goes nowhere, and the log says so.
  std::atomic<bool> stop{false};
  h.page_speech->deliver({"audio/wav", "RIFF"}, 1.0, std::chrono::milliseconds(0), stop, [] {});
  EXPECT_TRUE(wait_until([&] {
    return h.read_debug_log().find("speech=nowhere end=no_page") != std::string::npos;
  })) << h.read_debug_log();

  to_page->click();  // off: playback here whatever the other box says
  EXPECT_FALSE(h.page_speech->outputs().page);
  EXPECT_TRUE(h.page_speech->outputs().local);
  EXPECT_EQ(stored()["speech_local_playback"], false);  // kept for the next time the page speaks
}

TEST_F(WebOverlayRow, ThePagesSpeechOptionsAreReadAtStart) {
  start(R"({"speech_to_web_overlay": true, "speech_local_playback": false})");
  EXPECT_TRUE(widget<QCheckBox>("chk_speech_to_page")->isChecked());
  EXPECT_FALSE(widget<QCheckBox>("chk_speech_local")->isChecked());
  EXPECT_TRUE(h.page_speech->outputs().page);
  EXPECT_FALSE(h.page_speech->outputs().local);
}

}  // namespace
}  // namespace vocarel::testing
