// e2e_fakes: every service the program talks to, on 127.0.0.1, in one process for the
// whole-app run of run_e2e.py: a TikTok with two live accounts, a YouTube channel that is
// live, Twitch's chat, Kick (its channel lookup and Pusher socket), the online read-aloud voice
// service and the web speech service.
//
// The first line printed is a JSON object with the addresses:
//   {"tiktok": "http://127.0.0.1:P", "youtube": "...", "edge": "ws://...", "speech": "...",
//    "twitch": "ws://...", "kick_api": "http://...", "kick_pusher": "ws://..."}
// Then it answers each command line on standard input with exactly one JSON line:
//   youtube-comment AUTHOR<TAB>TEXT  one chat comment with the next chat answer: {"ok":true}
//   youtube-end                      every chat answer from now on says the live ended
//   youtube-super-chat AUTHOR<TAB>PRICE<TAB>TEXT  a Super Chat, its price as YouTube shows it
//   youtube-member AUTHOR<TAB>LEVEL  a new member welcomed to the level: {"ok":true}
//   edge                             {"ssml": [...]}: what the voice service was asked to say
//   tiktok                           {"opened": N, "ended": N, "closed_by_client": N,
//                                     "entered_rooms": [...]}: the webcast connections
//   tiktok-subscription NAME [MONTHS] the first account's live gets a new subscriber: {"ok":true}
//   tiktok-question NAME<TAB>TEXT    a question in the first account's Q&A: {"ok":true}
//   tiktok-likes NAME COUNT          a burst of likes on the first account's live: {"ok":true}
//   twitch-line LINE                 one IRC line to the joined clients ("#channel" is theirs)
//   twitch-reconnect                 RECONNECT to the joined clients: {"ok":true}
//   twitch                           {"joins": N}: JOINs echoed so far
//   kick-chat ID NAME<TAB>TEXT       a chat message with that id in the room of streamer_k
//   kick-delete ID                   Kick's deletion of that message
//   kick-drop                        every Kick socket dropped without a close frame
//   kick                             {"subscriptions": N, "lookups": N}
// The process ends at the end of its input (or on SIGTERM).
//
// The two TikTok accounts play fixed scripts from the moment the program enters their
// rooms; the pauses give the driver time to look between the events, and the viewer
// updates every few seconds keep the connection from counting as silent. After its script
// the first account sends what the driver asks for, as it asks.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/kick/fake_kick.h"
#include "tests/speech/fake_edge_server.h"
#include "tests/tiktok/fake_tiktok.h"
#include "tests/twitch/fake_twitch_irc.h"
#include "tests/voice/fake_speech_server.h"
#include "tests/youtube/fake_youtube.h"
#include "tests/youtube/fixture_files.h"

namespace {

using namespace std::chrono_literals;
using vocarel::FakeAccount;
using vocarel::FakeStep;

void keep_alive(std::vector<FakeStep>& script, long long viewers,
                const std::vector<std::optional<std::string>>& top) {
  for (int i = 0; i < 100; ++i) {
    script.push_back(FakeStep::pause(4000ms));
    script.push_back(FakeStep::push({vocarel::fake_viewers(viewers + i % 3, top)}));
  }
}

// First account: one of each kind, a repeated comment that must not be read twice, and a
// phrase with an apostrophe (the debug log quotes it differently).
FakeAccount first_account() {
  using namespace vocarel;
  FakeAccount account;
  account.unique_id = "streamer_a";
  account.room_id = "7300000000000000001";
  const std::vector<std::optional<std::string>> top = {std::string("Ana"), std::string("Caio")};
  auto& s = account.script;
  s.push_back(FakeStep::pause(1500ms));
  s.push_back(FakeStep::push({fake_viewers(1500, top)}));
  s.push_back(FakeStep::pause(300ms));
  s.push_back(FakeStep::push({fake_chat("Ana", "vc e demais kkkk")}));
  s.push_back(FakeStep::pause(300ms));
  s.push_back(FakeStep::push({fake_gift("Bia", "Rosa", 1, 1, false)}));
  s.push_back(FakeStep::push({fake_gift("Bia", "Rosa", 1, 2, false)}));
  s.push_back(FakeStep::push({fake_gift("Bia", "Rosa", 1, 3, true)}));
  s.push_back(FakeStep::pause(300ms));
  s.push_back(FakeStep::push({fake_follow("Caio")}));
  s.push_back(FakeStep::push({fake_share("Duda")}));
  s.push_back(FakeStep::pause(300ms));
  s.push_back(FakeStep::push({fake_chat("Ana", "vc e demais kkkk")}));
  s.push_back(FakeStep::push({fake_chat("Eva", "l'amour")}));
  s.push_back(FakeStep::on_demand({fake_viewers(1500, top)}, 4000ms));
  return account;
}

// Second account: a comment and a follow, heard after the driver has switched it on.
FakeAccount second_account() {
  using namespace vocarel;
  FakeAccount account;
  account.unique_id = "streamer_b";
  account.room_id = "7300000000000000002";
  const std::vector<std::optional<std::string>> top = {std::string("Gil")};
  auto& s = account.script;
  s.push_back(FakeStep::pause(1000ms));
  s.push_back(FakeStep::push({fake_viewers(42, top)}));
  s.push_back(FakeStep::pause(300ms));
  s.push_back(FakeStep::push({fake_chat("Hugo", "bom dia")}));
  s.push_back(FakeStep::pause(300ms));
  s.push_back(FakeStep::push({fake_follow("Iris")}));
  keep_alive(s, 42, top);
  return account;
}

void reply(const nlohmann::json& answer) { std::cout << answer.dump() << std::endl; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: e2e_fakes MP3_FILE   (the audio the voice service answers with)\n";
    return 2;
  }
  try {
    const std::string mp3 = vocarel::test::read_file_bytes(argv[1]);
    if (mp3.empty()) throw std::runtime_error(std::string("cannot read ") + argv[1]);

    vocarel::FakeTikTok tiktok;
    tiktok.add_account(first_account());
    tiktok.add_account(second_account());

    vocarel::testing::FakeYouTube youtube;
    youtube.serve_live("@canal", vocarel::testing::read_youtube_fixture(vocarel::testing::LIVE_WATCH_PAGE));
    youtube.set_chat_timeout_ms(1000);

    vocarel::test::FakeEdgeServer edge(mp3);
    vocarel::testing::FakeSpeechServer speech;
    vocarel::testing::FakeTwitchIrc twitch;
    vocarel::testing::FakeKick kick;
    constexpr long long KICK_ROOM = 668;
    kick.add_channel("streamer_k", KICK_ROOM);

    reply({{"tiktok", tiktok.base_url()},
           {"youtube", youtube.base_url()},
           {"edge", edge.url()},
           {"speech", speech.url()},
           {"twitch", twitch.url()},
           {"kick_api", kick.api_url()},
           {"kick_pusher", kick.pusher_url()}});

    std::string line;
    while (std::getline(std::cin, line)) {
      const std::string command = line.substr(0, line.find(' '));
      if (command == "youtube-comment") {
        const std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : "";
        const std::size_t tab = rest.find('\t');
        youtube.push_comment(rest.substr(0, tab), tab == std::string::npos ? "" : rest.substr(tab + 1));
        reply({{"ok", true}});
      } else if (command == "tiktok-subscription" || command == "tiktok-question" ||
                 command == "tiktok-likes") {
        const std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : "";
        const char separator = command == "tiktok-question" ? '\t' : ' ';
        const std::size_t split = rest.find(separator);
        const std::string name = rest.substr(0, split);
        const std::string value = split == std::string::npos ? "" : rest.substr(split + 1);
        try {
          if (command == "tiktok-subscription") {
            tiktok.push_on_demand({vocarel::fake_subscription(name, value.empty() ? 0 : std::stoi(value))});
          } else if (command == "tiktok-question") {
            tiktok.push_on_demand({vocarel::fake_question(name, value)});
          } else {
            tiktok.push_on_demand({vocarel::fake_like(name, value.empty() ? 1 : std::stoll(value), 0)});
          }
          reply({{"ok", true}});
        } catch (const std::logic_error&) {  // a count that is not a number
          reply({{"error", "bad count in " + line}});
        }
      } else if (command == "youtube-super-chat" || command == "youtube-member") {
        // The renderers as the chat answers carry them (fields of the captured Super Chat).
        std::vector<std::string> fields;
        std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : "";
        for (std::size_t tab = rest.find('\t'); tab != std::string::npos; tab = rest.find('\t')) {
          fields.push_back(rest.substr(0, tab));
          rest = rest.substr(tab + 1);
        }
        fields.push_back(rest);
        fields.resize(3);
        const nlohmann::json author = {{"simpleText", fields[0]}};
        nlohmann::json item;
        if (command == "youtube-super-chat") {
          item = {{"liveChatPaidMessageRenderer",
                   {{"authorName", author},
                    {"purchaseAmountText", {{"simpleText", fields[1]}}},
                    {"message", {{"runs", nlohmann::json::array({{{"text", fields[2]}}})}}}}}};
        } else {
          item = {{"liveChatMembershipItemRenderer",
                   {{"authorName", author},
                    {"headerSubtext",
                     {{"runs", nlohmann::json::array(
                                   {{{"text", "Welcome to "}}, {{"text", fields[1]}}, {{"text", "!"}}})}}}}}};
        }
        youtube.push_action({{"addChatItemAction", {{"item", item}, {"clientId", ""}}}});
        reply({{"ok", true}});
      } else if (command == "twitch-line") {
        twitch.send_line(line.size() > command.size() ? line.substr(command.size() + 1) : "");
        reply({{"ok", true}});
      } else if (command == "twitch-reconnect") {
        twitch.send_line(":tmi.twitch.tv RECONNECT");
        reply({{"ok", true}});
      } else if (command == "twitch") {
        reply({{"joins", twitch.joined_clients()}});
      } else if (command == "kick-chat") {
        const std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : "";
        const std::size_t space = rest.find(' ');
        const std::string id = rest.substr(0, space);
        const std::string message = space == std::string::npos ? "" : rest.substr(space + 1);
        const std::size_t tab = message.find('\t');
        kick.send_chat(KICK_ROOM, id, message.substr(0, tab),
                       tab == std::string::npos ? "" : message.substr(tab + 1));
        reply({{"ok", true}});
      } else if (command == "kick-delete") {
        const std::string id = line.size() > command.size() ? line.substr(command.size() + 1) : "";
        kick.send_event(KICK_ROOM, R"(App\Events\MessageDeletedEvent)",
                        nlohmann::json{{"id", "d-" + id}, {"message", {{"id", id}}}}.dump());
        reply({{"ok", true}});
      } else if (command == "kick-drop") {
        kick.drop_all();
        reply({{"ok", true}});
      } else if (command == "kick") {
        reply({{"subscriptions", kick.subscriptions()}, {"lookups", kick.lookups()}});
      } else if (command == "youtube-end") {
        youtube.end_chat();
        reply({{"ok", true}});
      } else if (command == "edge") {
        nlohmann::json ssml = nlohmann::json::array();
        for (const auto& received : edge.received())
          if (received.text_frames.size() > 1) ssml.push_back(received.text_frames[1]);
        reply({{"ssml", ssml}});
      } else if (command == "tiktok") {
        reply({{"opened", tiktok.sockets_opened()},
               {"ended", tiktok.sockets_ended()},
               {"closed_by_client", tiktok.sockets_closed_by_client()},
               {"entered_rooms", tiktok.client_frames().entered_rooms}});
      } else {
        reply({{"error", "unknown command " + command}});
      }
    }
    // The servers' threads may be in the middle of an answer; the driver is done with them.
    std::cout.flush();
    std::_Exit(0);
  } catch (const std::exception& error) {
    std::cerr << "e2e_fakes: " << error.what() << "\n";
    return 1;
  }
}
