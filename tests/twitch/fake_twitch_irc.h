// Twitch's chat as a plain WebSocket server on 127.0.0.1: it acknowledges the capabilities,
// welcomes the nick, echoes the JOIN (or says the channel does not exist), answers PINGs,
// and lets a test send any line, PING the client or ask it to reconnect.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vocarel::testing {

class FakeTwitchIrc {
 public:
  FakeTwitchIrc();
  ~FakeTwitchIrc();
  FakeTwitchIrc(const FakeTwitchIrc&) = delete;
  FakeTwitchIrc& operator=(const FakeTwitchIrc&) = delete;

  unsigned short port() const;
  std::string url() const;  // "ws://127.0.0.1:PORT/"

  // A JOIN of this channel gets the NOTICE Twitch sends for a missing or suspended channel.
  void set_missing_channel(const std::string& channel);
  // When set, the server says nothing at all after the upgrade: no echo, no PONG.
  void set_silent(bool silent);

  // To every client whose JOIN was echoed; the line without "\r\n".
  void send_line(const std::string& line);
  // "#channel" in a line is how a test names the joined channel; this gives the lines as sent.
  void send_lines_in_one_message(const std::vector<std::string>& lines);
  // Drops every connection without a close frame.
  void drop_all();

  // Every line the clients sent, in order, across connections.
  std::vector<std::string> received() const;
  int connections() const;     // upgraded so far
  int joined_clients() const;  // JOINs echoed so far
  bool wait_joined(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool wait_received(const std::string& line,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  struct Impl;
  std::shared_ptr<Impl> _impl;
};

}  // namespace vocarel::testing
