// Kick as seen from 127.0.0.1, on one port: the channel lookup of its site
// (GET /api/v2/channels/<slug>, answered with the chat room id, a 404, or the bot check's
// challenge page) and its Pusher WebSocket (GET /app/<key>): the connection frame, the
// subscription's confirmation, pong to a ping, and whatever frames a test sends to the
// subscribed clients.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vocarel::testing {

class FakeKick {
 public:
  FakeKick();
  ~FakeKick();
  FakeKick(const FakeKick&) = delete;
  FakeKick& operator=(const FakeKick&) = delete;

  unsigned short port() const;
  std::string api_url() const;     // "http://127.0.0.1:PORT"
  std::string pusher_url() const;  // "ws://127.0.0.1:PORT/app/<key>?protocol=7&..."

  // The channel lookup finds slug with this chat room; other slugs get 404.
  void add_channel(const std::string& slug, long long chatroom_id);
  // Every lookup gets the bot check's refusal (403, cf-mitigated: challenge, a challenge page).
  void set_bot_check(bool on);
  // When set, the WebSocket says nothing at all after the upgrade: no frames, no pong.
  void set_silent(bool silent);
  // The activity_timeout the connection frame names, in seconds.
  void set_activity_timeout(int seconds);

  // A chat message to every client subscribed to the room of `chatroom_id`.
  void send_chat(long long chatroom_id, const std::string& id, const std::string& username,
                 const std::string& content);
  // Any Kick event, `data` the JSON object that Pusher writes into a string.
  void send_event(long long chatroom_id, const std::string& event, const std::string& data_json);
  // A frame as it is, to every client that subscribed to anything.
  void send_raw(const std::string& frame);
  void drop_all();                                                 // without a close frame
  void close_all(unsigned short code, const std::string& reason);  // a close frame with Pusher's code

  std::vector<std::string> received() const;  // every frame the clients sent, in order
  int connections() const;                    // upgraded so far
  int subscriptions() const;                  // subscriptions confirmed so far
  int lookups() const;                        // channel lookups answered so far
  std::vector<std::string> lookup_targets() const;
  bool wait_subscriptions(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool wait_received(const std::string& needle,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  struct Impl;
  std::shared_ptr<Impl> _impl;
};

}  // namespace vocarel::testing
