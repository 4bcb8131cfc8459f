// Standalone fake YouTube website for whole-app runs against 127.0.0.1.
//
//   fake_youtube [--port 8123] [--handle @canal] [--every-ms 5000] [--timeout-ms 2000]
//
// Serves the captured live page (video qT5OTDvJK1Q, 5,516 watching) as the live of the
// handle, and a chat that gains one comment every --every-ms (0: none). Start Vocarel with
//   VOCAREL_YOUTUBE_BASE_URL=http://127.0.0.1:8123
// and the channel @canal. Lines on standard input drive the chat:
//   comment Author: text      one comment now
//   end                       the live's chat ends
//   quit                      stop serving (as do SIGINT and SIGTERM)
// The first line printed is "listening on http://127.0.0.1:PORT".
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "tests/youtube/fake_youtube.h"
#include "tests/youtube/fixture_files.h"

using vocarel::testing::FakeYouTube;

int main(int argc, char** argv) {
  unsigned short port = 8123;
  std::string handle = "@canal";
  long every_ms = 5000;
  long timeout_ms = 2000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const std::string value = argv[i + 1];
    if (option == "--port")
      port = static_cast<unsigned short>(std::stoi(value));
    else if (option == "--handle")
      handle = value;
    else if (option == "--every-ms")
      every_ms = std::stol(value);
    else if (option == "--timeout-ms")
      timeout_ms = std::stol(value);
    else {
      std::cerr << "unknown option " << option << "\n";
      return 2;
    }
  }

  // Signals are taken by sigwait below, not by whichever thread happens to run.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    FakeYouTube site(port);
    site.serve_live(handle, vocarel::testing::read_youtube_fixture(vocarel::testing::LIVE_WATCH_PAGE));
    site.set_chat_timeout_ms(timeout_ms);
    std::cout << "listening on " << site.base_url() << std::endl;

    std::atomic<bool> running{true};
    std::thread ticker([&] {
      for (int n = 1; running && every_ms > 0; ++n) {
        for (long waited = 0; running && waited < every_ms; waited += 50)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (running)
          site.push_comment("Espectador " + std::to_string(n), "Mensagem de teste " + std::to_string(n));
      }
    });
    std::thread commands([&] {
      std::string line;
      while (std::getline(std::cin, line)) {
        if (line.rfind("comment ", 0) == 0) {
          const std::string rest = line.substr(8);
          const size_t colon = rest.find(": ");
          if (colon == std::string::npos)
            site.push_comment("Espectador", rest);
          else
            site.push_comment(rest.substr(0, colon), rest.substr(colon + 2));
        } else if (line == "end") {
          site.end_chat();
        } else if (line == "quit") {
          kill(getpid(), SIGTERM);
          return;
        }
      }
    });
    commands.detach();  // may stay blocked reading standard input

    int received = 0;
    sigwait(&signals, &received);
    running = false;
    ticker.join();
    // The command reader may still be blocked on standard input and uses the site:
    // leave without tearing the site down under it.
    std::cout.flush();
    std::_Exit(0);
  } catch (const std::exception& error) {
    std::cerr << "fake_youtube: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
