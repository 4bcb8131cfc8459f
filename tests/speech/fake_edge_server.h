// A loopback stand-in for the Edge read-aloud WebSocket service: checks the token in the query,
// records what the client sends and answers with MP3 frames, or with one of the service's faults.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vocarel::test {

class FakeEdgeServer {
 public:
  enum class Behaviour {
    speak,                  // turn.start, response, audio frames, end marker, turn.end
    forbid_always,          // HTTP 403 to every upgrade
    close_before_turn_end,  // some audio, then a normal close
    no_audio,               // turn.start and turn.end only
    reject_ssml,            // close code 1007 "SSML is invalid", as for malformed SSML
    stall,                  // turn.start, then silence until the client gives up
  };

  struct Received {
    std::string target;
    std::map<std::string, std::string> headers;  // upgrade request headers, names lower-case
    bool token_valid = false;
    std::vector<std::string> text_frames;  // speech.config and ssml, as sent
  };

  // port 0: any free one; another port is taken over even if a server just left it.
  explicit FakeEdgeServer(std::string mp3, unsigned short port = 0);
  ~FakeEdgeServer();
  FakeEdgeServer(const FakeEdgeServer&) = delete;
  FakeEdgeServer& operator=(const FakeEdgeServer&) = delete;

  std::string url() const;  // the first token scheme's endpoint
  unsigned short port() const { return _port; }
  // The token schemes (by number) whose endpoint, token parameter and version it takes; the
  // others are refused with 403. Only the first, unless a test says otherwise.
  void set_accepted_schemes(std::set<int> schemes);
  void set_behaviour(Behaviour behaviour) { _behaviour = behaviour; }
  // The server's clock runs this far ahead of ours: tokens must be computed on its time.
  void set_clock_offset_s(std::int64_t offset_s) { _clock_offset_s = offset_s; }
  std::vector<Received> received() const;
  int forbidden_count() const { return _forbidden; }

 private:
  struct Connection;
  void serve();
  void handle(Connection& connection);
  bool scheme_accepted(const std::string& target) const;

  std::string _mp3;
  std::atomic<Behaviour> _behaviour{Behaviour::speak};
  std::atomic<std::int64_t> _clock_offset_s{0};
  std::atomic<int> _forbidden{0};
  std::atomic<bool> _stopping{false};
  unsigned short _port = 0;
  struct Impl;
  Impl* _impl = nullptr;
  mutable std::mutex _mutex;
  std::vector<Received> _received;
  std::set<int> _accepted_schemes{1};
  std::thread _thread;
};

// Reads a whole file; empty when missing.
std::string read_file_bytes(const std::string& path);

}  // namespace vocarel::test
