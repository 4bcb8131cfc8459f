// fake_tiktok: serves a scripted TikTok live on 127.0.0.1 for whole-app runs, until
// interrupted. Point Vocarel at it with the environment variables it prints.
#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/tiktok/fake_tiktok.h"

using namespace vocarel;

namespace {

// Turns the command line into one scripted account plus server options, then serves them until
// SIGINT or SIGTERM arrives. The whole script is built in memory first, as add_round appends the
// steps of one round after another. Only then does main create the server, hand it the account and
// options, print the address and block. The exit status is 0 after a signal or a help request, 1
// when serving throws a standard exception, and 2 for bad usage.
void usage() {
  std::cerr
      << "usage: fake_tiktok [--port N] [--user NAME] [--mode live|offline|not-found|rate-limited|refused]\n"
         "                   [--interval-ms N] [--rounds N] [--end]\n"
         "  --port         port on 127.0.0.1 (default 18080; 0 picks a free one)\n"
         "  --user         unique name of the scripted account (default streamer)\n"
         "  --mode         what the account and the sign server do (default live)\n"
         "  --interval-ms  pause between pushed events (default 1500)\n"
         "  --rounds       rounds of events before the script holds (default 1000)\n"
         "  --end          end the live with a control message after the rounds\n";
}

// One round: viewers, two comments, and now and then a gift streak, a follow and a share.
void add_round(std::vector<FakeStep>& script, int round, std::chrono::milliseconds interval) {
  static const char* VIEWERS[] = {"Ana", "Bia", "Caio", "Duda", "Enzo", "Fabi"};
  // Rounds count from 0 and must not be negative. The offset of 3 in a list of 6 keeps the two
  // names different: round 4 gives Enzo and, from 7 % 6 = 1, Bia.
  const std::string viewer = VIEWERS[round % 6];
  const std::string other = VIEWERS[(round + 3) % 6];
  script.push_back(
      FakeStep::push({fake_viewers(100 + round, {std::string("Ana"), std::string("Caio"), std::nullopt})}));
  script.push_back(FakeStep::pause(interval));
  script.push_back(FakeStep::push({fake_chat(viewer, "mensagem " + std::to_string(round) + " kkkk")}));
  script.push_back(FakeStep::pause(interval));
  script.push_back(FakeStep::push({fake_chat(other, "oi pessoal, rodada " + std::to_string(round))}));
  // True in rounds 4, 9, 14 and so on. The three extras run on separate cycles and can meet: round
  // 34 has both a gift streak and a follow.
  if (round % 5 == 4) {
    script.push_back(FakeStep::pause(interval));
    // One streak: the count climbs 1, 2, 3 and only the last push closes it. No pause separates
    // the three.
    script.push_back(FakeStep::push({fake_gift(viewer, "Rosa", 1, 1, false)}));
    script.push_back(FakeStep::push({fake_gift(viewer, "Rosa", 1, 2, false)}));
    script.push_back(FakeStep::push({fake_gift(viewer, "Rosa", 1, 3, true)}));
  }
  if (round % 7 == 6) {
    script.push_back(FakeStep::pause(interval));
    script.push_back(FakeStep::push({fake_follow(other)}));
  }
  if (round % 11 == 10) {
    script.push_back(FakeStep::pause(interval));
    script.push_back(FakeStep::push({fake_share(viewer)}));
  }
  // Optional blocks pause before themselves, so this closing pause spaces the last event from
  // whatever follows. A plain round has three pauses, 4.5 seconds at the default interval.
  script.push_back(FakeStep::pause(interval));
}

}  // namespace

int main(int argc, char** argv) {
  unsigned short port = 18080;
  std::string user = "streamer";
  std::string mode = "live";
  int interval_ms = 1500;
  int rounds = 1000;
  bool end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Captures i by reference, so taking a value also moves the loop past it and it isn't parsed
    // as an option.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        usage();
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--port") {
      port = static_cast<unsigned short>(std::stoi(value()));
    } else if (arg == "--user") {
      user = value();
    } else if (arg == "--mode") {
      mode = value();
    } else if (arg == "--interval-ms") {
      interval_ms = std::stoi(value());
    } else if (arg == "--rounds") {
      rounds = std::stoi(value());
    } else if (arg == "--end") {
      end = true;
    } else {
      usage();
      return arg == "--help" || arg == "-h" ? 0 : 2;
    }
  }

  // New threads inherit the signal mask, so blocking here leaves both signals pending for sigwait
  // instead of letting them kill the process.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the server thread starts

  FakeAccount account;
  account.unique_id = user;
  FakeTikTokOptions options;
  // The first two modes change the account; the next two leave it live and make the server side
  // refuse.
  if (mode == "offline") {
    account.presence = FakeAccount::Presence::offline;
  } else if (mode == "not-found") {
    account.presence = FakeAccount::Presence::not_found;
  } else if (mode == "rate-limited") {
    options.sign_rate_limited = true;
  } else if (mode == "refused") {
    options.refuse_handshake = std::make_pair(std::string("415"), std::string("DEVICE_BLOCKED"));
  } else if (mode != "live") {
    usage();
    return 2;
  }
  for (int round = 0; round < rounds; ++round)
    add_round(account.script, round, std::chrono::milliseconds(interval_ms));
  // With zero rounds this is the script's only step.
  if (end) account.script.push_back(FakeStep::push({fake_control(3)}));

  try {
    FakeTikTok fake(port);
    fake.add_account(account);
    fake.set_options(options);
    // Asked of the running server, so that with --port 0 the printed address has the port actually
    // picked.
    const std::string base = fake.base_url();
    std::cout << "fake TikTok serving @" << user << " (" << mode << ") on " << base << "\n"
              << "run Vocarel with:\n"
              << "  VOCAREL_TIKTOK_WEB_URL=" << base << " VOCAREL_TIKTOK_API_URL=" << base
              << " VOCAREL_TIKTOK_SIGN_URL=" << base << "\n"
              << "Ctrl+C stops it." << std::endl;
    int received = 0;
    // Returning normally lets the fake's destructor run on leaving the try block.
    sigwait(&signals, &received);
    std::cout << "stopping (" << fake.sockets_opened() << " chat connections served)" << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "fake_tiktok: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
