// web_overlay_fakes: the TikTok the browser-overlay run needs, on 127.0.0.1: one live
// account whose chat comments come when the driver says.
//
// The first line printed is {"tiktok": "http://127.0.0.1:P"}. Then each command line on
// standard input gets one JSON answer line:
//   comment AUTHOR<TAB>TEXT   a chat comment on the live socket, as soon as one plays: {"ok":true}
//   question AUTHOR<TAB>TEXT  a question of the live's Q&A, the same way: {"ok":true}
//   tiktok                    {"opened": N, "closed_by_client": N}
// The process ends at the end of its input (or on SIGTERM).
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/tiktok/fake_tiktok.h"

namespace {

void reply(const nlohmann::json& answer) { std::cout << answer.dump() << std::endl; }

}  // namespace

int main() {
  using namespace std::chrono_literals;
  vocarel::FakeTikTok tiktok;
  vocarel::FakeAccount account;
  account.unique_id = "streamer_a";
  account.room_id = "7300000000000000001";
  // Each connection first shows a viewer count (the driver's sign that the socket plays),
  // then takes the driver's comments.
  account.script.push_back(vocarel::FakeStep::pause(200ms));
  account.script.push_back(vocarel::FakeStep::push({vocarel::fake_viewers(1500, {std::string("Ana")})}));
  account.script.push_back(vocarel::FakeStep::on_demand());
  tiktok.add_account(account);
  reply({{"tiktok", tiktok.base_url()}});

  std::string line;
  while (std::getline(std::cin, line)) {
    const std::string command = line.substr(0, line.find(' '));
    if (command == "comment") {
      const std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : "";
      const std::size_t tab = rest.find('\t');
      tiktok.push_on_demand(
          {vocarel::fake_chat(rest.substr(0, tab), tab == std::string::npos ? "" : rest.substr(tab + 1))});
      reply({{"ok", true}});
    } else if (command == "question") {
      const std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : "";
      const std::size_t tab = rest.find('\t');
      tiktok.push_on_demand({vocarel::fake_question(rest.substr(0, tab),
                                                    tab == std::string::npos ? "" : rest.substr(tab + 1))});
      reply({{"ok", true}});
    } else if (command == "tiktok") {
      reply({{"opened", tiktok.sockets_opened()}, {"closed_by_client", tiktok.sockets_closed_by_client()}});
    } else {
      reply({{"error", "unknown command " + command}});
    }
  }
  std::cout.flush();
  std::_Exit(0);
}
