// The platform cards: switches, handle entries, the duplicate rule between the two TikTok
// accounts, the status line and the merged top viewers.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ui/overlay.h"
#include "ui/widgets/on_off_switch.h"
#include "window_support.h"

namespace vocarel::testing {
namespace {

using Calls = std::vector<std::string>;
const std::string DUPLICATE_PT = "Erro \u2014 Este @ j\u00e1 est\u00e1 na outra conta TikTok.";

class Cards : public WindowTest {
 protected:
  // The user replacing what the card's entry holds and pressing its apply button.
  void type_and_apply(const std::string& key, const std::string& text) {
    QLineEdit* entry = handle_entry(key);
    entry->clear();
    QTest::keyClicks(entry, QString::fromStdString(text));
    QTest::mouseClick(apply_button(key), Qt::LeftButton);
    drain();
  }
};

TEST_F(Cards, SameAccountInBothEntriesAtLaunchRefusesTheSecond) {
  start(R"({"tiktok": {"enabled": true, "handle": "@Fulano"},
            "tiktok2": {"enabled": true, "handle": "fulano"}})");
  EXPECT_EQ(calls("tiktok"), Calls{"start:fulano"});
  EXPECT_EQ(calls("tiktok2"), Calls{"stop"});
  // The refusal is drawn after the stop's "parado" and stays until the next report.
  EXPECT_EQ(status_text("tiktok2"), DUPLICATE_PT);
  EXPECT_TRUE(has_color(status_dot("tiktok2"), "#ef4444"));
  pump(30);
  EXPECT_EQ(status_text("tiktok2"), DUPLICATE_PT);
  post(StatusEvent{"tiktok2", SourceStatus::stopped, ""});
  EXPECT_EQ(status_text("tiktok2"), "Parado");
}

TEST_F(Cards, FirstAccountGivesWayOnlyToASecondThatAlreadyRunsTheName) {
  start(R"({"tiktok": {"enabled": true, "handle": ""}, "tiktok2": {"enabled": true, "handle": "x"}})");
  ASSERT_EQ(calls("tiktok2"), Calls{"start:x"});

  type_and_apply("tiktok", "X");
  EXPECT_EQ(calls("tiktok").back(), "stop");
  EXPECT_EQ(status_text("tiktok"), DUPLICATE_PT);
  EXPECT_EQ(calls("tiktok2"), Calls{"start:x"});  // the second keeps running

  // The first card's entry now names x with its switch on: the second is refused too.
  type_and_apply("tiktok2", "x");
  EXPECT_EQ(calls("tiktok2"), (Calls{"start:x", "stop"}));
  EXPECT_EQ(status_text("tiktok2"), DUPLICATE_PT);
  EXPECT_EQ(std::count(calls("tiktok").begin(), calls("tiktok").end(), "start:x"), 0);
}

TEST_F(Cards, DuplicateNeedsTheOtherSwitchOnAndTheOtherSourceForTheFirst) {
  start(R"({"tiktok": {"enabled": false, "handle": "x"}, "tiktok2": {"enabled": true, "handle": ""}})");
  type_and_apply("tiktok2", "@X");  // the first names x but is switched off
  EXPECT_EQ(calls("tiktok2").back(), "start:x");

  // The first may take a name that the second's entry holds while the second source runs
  // another one: only the second's last start counts for the first.
  Harness other;
  other.write_config(
      R"({"tiktok": {"enabled": true, "handle": ""}, "tiktok2": {"enabled": false, "handle": "y"}})");
  auto second_app = other.build();
  // The second switched on over an emptied entry, then its name typed without applying:
  // on, but never started.
  auto* second_entry = find<QLineEdit>(*second_app, "handle_tiktok2");
  second_entry->clear();
  find<QAbstractButton>(*second_app, "switch_tiktok2")->click();
  QTest::keyClicks(second_entry, "y");
  QTest::keyClicks(find<QLineEdit>(*second_app, "handle_tiktok"), "Y");
  QTest::mouseClick(find<QPushButton>(*second_app, "apply_tiktok"), Qt::LeftButton);
  EXPECT_EQ(other.tiktok_sources[0]->calls.back(), "start:y");
  EXPECT_TRUE(other.tiktok_sources[1]->calls.empty());
}

TEST_F(Cards, HandleNormalisation) {
  start(R"({"tiktok": {"enabled": true}, "youtube": {"enabled": true}})");
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"tiktok", "@@canal", "start:canal"},
      {"tiktok", "  @Fulano  ", "start:fulano"},
      {"tiktok", "https://www.tiktok.com/@Fulano/live?lang=pt-BR", "start:fulano"},
      {"tiktok", "m.tiktok.com/@ana.b", "start:ana.b"},
      {"youtube", "canal", "start:canal"},
      {"youtube", " @Canal ", "start:@Canal"},  // YouTube gets the trimmed text as typed
  };
  for (const auto& [key, typed, expected] : cases) {
    type_and_apply(key, typed);
    EXPECT_EQ(calls(key).back(), expected) << typed;
    EXPECT_EQ(stored()[key]["handle"], QString::fromStdString(typed).trimmed().toStdString()) << typed;
  }
}

// A text that names no TikTok account stops the card's source and says why on the card,
// in the interface language, until the next report; the text is stored as typed all the same.
TEST_F(Cards, TikTokTextsThatNameNoAccountAreRefusedOnTheCard) {
  start(R"({"tiktok": {"enabled": true, "handle": "ana"}, "tiktok2": {"enabled": true, "handle": "bia"}})");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"@ x", "Erro \u2014 Isto n\u00e3o \u00e9 um @ do TikTok"},
      {"@\u00c7ANAL", "Erro \u2014 Isto n\u00e3o \u00e9 um @ do TikTok"},
      {"https://www.youtube.com/@ana", "Erro \u2014 Este link n\u00e3o \u00e9 do TikTok"},
      {"https://vm.tiktok.com/ZMabc/", "Erro \u2014 Este link do TikTok n\u00e3o mostra um perfil"},
  };
  for (const auto& [typed, shown] : cases) {
    SCOPED_TRACE(typed);
    type_and_apply("tiktok", typed);
    EXPECT_EQ(calls("tiktok").back(), "stop");
    EXPECT_EQ(status_text("tiktok").substr(0, shown.size()), shown);
    EXPECT_TRUE(has_color(status_dot("tiktok"), "#ef4444"));
    EXPECT_EQ(stored()["tiktok"]["handle"], typed);
  }
  // The entry takes no more than a link's worth of a long paste, and the card repeats only its start.
  QLineEdit* entry = handle_entry("tiktok2");
  entry->setText(QString(32767, u'a'));
  EXPECT_LE(entry->text().size(), 512);
  QTest::mouseClick(apply_button("tiktok2"), Qt::LeftButton);
  drain();
  EXPECT_EQ(calls("tiktok2").back(), "stop");
  EXPECT_LT(status_text("tiktok2").size(), 200u);
}

TEST_F(Cards, SwitchAndApplyWithEmptyEntriesOrSwitchOff) {
  start(R"({"tiktok": {"enabled": false, "handle": ""}})");
  EXPECT_TRUE(calls("tiktok").empty());

  // On with an empty entry: stored, but nothing started, stopped or reported.
  card_switch("tiktok")->click();
  EXPECT_EQ(stored()["tiktok"]["enabled"], true);
  EXPECT_TRUE(calls("tiktok").empty());
  EXPECT_FALSE(app->has_pending_reports());

  // Apply an empty entry with the switch on: stores "" and stops.
  type_and_apply("tiktok", "   ");
  EXPECT_EQ(stored()["tiktok"]["handle"], "");
  EXPECT_EQ(calls("tiktok"), Calls{"stop"});

  // Off: stored false and stopped; applying now only stores.
  card_switch("tiktok")->click();
  EXPECT_EQ(stored()["tiktok"]["enabled"], false);
  EXPECT_EQ(calls("tiktok"), (Calls{"stop", "stop"}));
  type_and_apply("tiktok", "ana");
  EXPECT_EQ(stored()["tiktok"]["handle"], "ana");
  EXPECT_EQ(calls("tiktok").size(), 2u);

  // On again: the entry's name starts.
  card_switch("tiktok")->click();
  EXPECT_EQ(calls("tiktok").back(), "start:ana");
}

TEST_F(Cards, ReturnInTheEntryApplies) {
  start(R"({"youtube": {"enabled": true, "handle": ""}})");
  QLineEdit* entry = handle_entry("youtube");
  QTest::keyClicks(entry, "canal");
  QTest::keyClick(entry, Qt::Key_Return);
  EXPECT_EQ(calls("youtube").back(), "start:canal");
  EXPECT_EQ(stored()["youtube"]["handle"], "canal");
}

// Kick's room: kept from a lookup for the channel the card names, typed by hand, dropped with
// a new channel unless typed anew, and handed to the source before each start.
TEST_F(Cards, KicksChatRoomIsKeptTypedAndGivenToTheSource) {
  start(R"({"kick": {"enabled": true, "handle": "streamer", "chatroom_id": ""}})");
  EXPECT_EQ(calls("kick").back(), "start:streamer");
  EXPECT_EQ(h.kick_source->known_room, "");
  auto* room = widget<QLineEdit>("room_kick");
  post(RoomFoundEvent{"kick", "someone_else", "5"});  // a lookup for a channel no longer named
  EXPECT_EQ(room->text(), "");
  post(RoomFoundEvent{"kick", "streamer", "668"});
  EXPECT_EQ(room->text(), "668");
  EXPECT_EQ(stored()["kick"]["chatroom_id"], "668");

  QLineEdit* entry = handle_entry("kick");
  entry->clear();
  QTest::keyClicks(entry, "https://kick.com/outro");
  QTest::keyClick(entry, Qt::Key_Return);
  EXPECT_EQ(room->text(), "");  // the room was the old channel's
  EXPECT_EQ(stored()["kick"]["chatroom_id"], "");
  EXPECT_EQ(h.kick_source->known_room, "");
  EXPECT_EQ(calls("kick").back(), "start:https://kick.com/outro");

  QTest::keyClicks(room, "25000000");
  QTest::keyClick(room, Qt::Key_Return);
  EXPECT_EQ(stored()["kick"]["chatroom_id"], "25000000");
  EXPECT_EQ(h.kick_source->known_room, "25000000");
  EXPECT_FALSE(widget<QWidget>("card_kick")->parentWidget()->toolTip().isEmpty());  // best effort, said
}

TEST_F(Cards, StatusLineWordsColoursAndDash) {
  start();
  struct Case {
    SourceStatus status;
    std::string detail, text, dot;
  };
  const std::vector<Case> cases = {
      {SourceStatus::connected, "fulano", "Conectado \u2014 fulano", "#22c55e"},
      {SourceStatus::connected, "", "Conectado", "#22c55e"},
      {SourceStatus::waiting, "", "Aguardando live...", "#f59e0b"},
      {SourceStatus::error, "Usuario x nao encontrado", "Erro \u2014 Usuario x nao encontrado", "#ef4444"},
      {SourceStatus::stopped, "", "Parado", "#a3a3a3"},
      {static_cast<SourceStatus>(99), "", "Parado", "#a3a3a3"},  // no source reports it
  };
  for (const auto& c : cases) {
    // Each from a stopped card: after a connected one, waiting and error read as a dropped live.
    post(StatusEvent{"youtube", SourceStatus::stopped, ""});
    post(StatusEvent{"youtube", c.status, c.detail});
    EXPECT_EQ(status_text("youtube"), c.text) << status_word(c.status);
    EXPECT_TRUE(has_color(status_dot("youtube"), c.dot)) << status_word(c.status);
    // Only the dot changes colour.
    EXPECT_TRUE(has_color(status_label("youtube"), "#a3a3a3")) << status_word(c.status);
  }
}

TEST_F(Cards, TopViewersOfBothAccountsInOrder) {
  start();
  post(TopViewersEvent{"tiktok", {"ana", "bia"}});
  post(TopViewersEvent{"tiktok2", {"caio"}});
  EXPECT_EQ(overlay().top_viewers_label->text().toStdString(),
            "Top: TikTok 1: \u2068ana\u2069, TikTok 1: \u2068bia\u2069, TikTok 2: \u2068caio\u2069");
  post(StatusEvent{"tiktok", SourceStatus::waiting, ""});
  EXPECT_EQ(overlay().top_viewers_label->text().toStdString(), "Top: TikTok 2: \u2068caio\u2069");
}

TEST_F(Cards, LaunchStartsEnabledCardsAndStopsEnabledEmptyOnes) {
  start(R"({"tiktok": {"enabled": true, "handle": ""},
            "tiktok2": {"enabled": false, "handle": "bia"},
            "youtube": {"enabled": true, "handle": " canal "}})");
  EXPECT_EQ(calls("tiktok"), Calls{"stop"});
  EXPECT_TRUE(calls("tiktok2").empty());
  EXPECT_EQ(calls("youtube"), Calls{"start:canal"});
  EXPECT_EQ(handle_entry("youtube")->text().toStdString(), " canal ");
  EXPECT_FALSE(card_switch("tiktok2")->isChecked());
  EXPECT_TRUE(h.read_config().find("\"handle\": \" canal \"") != std::string::npos);  // nothing rewritten
}

}  // namespace
}  // namespace vocarel::testing
