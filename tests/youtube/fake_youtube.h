// A fake YouTube website on 127.0.0.1 (plain HTTP/1.1) that speaks what our source and
// live-chat reader use: channel live pages, watch pages and the get_live_chat endpoint,
// with scripted chat messages and faults (error statuses, stalls, bodies cut short).
//
// In a test:
//   FakeYouTube site;                                  // a free port
//   site.serve_live("@canal", read_youtube_fixture(LIVE_WATCH_PAGE));
//   site.push_comment("Ana", "oi");                    // goes out with the next chat answer
//   ... point the client at site.base_url() ...
// Standalone (whole-app runs): see fake_youtube_main.cpp.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace vocarel::testing {

class FakeYouTube {
 public:
  struct Reply {
    int status = 200;
    std::string content_type = "text/html; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // extra response headers
    // Time before the answer starts; longer than a client's stall time-out, a stall.
    std::chrono::milliseconds delay{0};
    // Announce the whole body, send half of it, close the connection.
    bool cut_short = false;

    static Reply html(std::string body);
    static Reply json(std::string body);
    static Reply with_status(int status, std::string body = {});
    static Reply redirect(const std::string& location);
  };

  struct Request {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
  };

  // Listens on 127.0.0.1:port; 0 picks a free port. Throws when the port is taken.
  explicit FakeYouTube(unsigned short port = 0);
  ~FakeYouTube();
  FakeYouTube(const FakeYouTube&) = delete;
  FakeYouTube& operator=(const FakeYouTube&) = delete;

  unsigned short port() const;
  std::string base_url() const;  // "http://127.0.0.1:PORT"

  // Any exact request target ("/@canal/live", "/watch?v=ID"); unknown targets get 404.
  void set_page(const std::string& target, Reply reply);
  // A channel that is live: "/{handle}/live" and "/watch?v={id}" both serve watch_page,
  // the id taken from the page's canonical link; the page's first continuation opens the
  // chat. Returns the video id.
  std::string serve_live(const std::string& handle, const std::string& watch_page);

  // Chat messages for the next generated get_live_chat answer.
  void push_comment(const std::string& author, const std::string& text);
  void push_action(nlohmann::json action);
  // Served instead of the next generated answer, in order (faults, captured answers).
  // A JSON reply's own continuation is accepted from then on.
  void queue_chat_reply(Reply reply);
  // From now on every chat answer says the live has ended.
  void end_chat();
  // The timeoutMs of generated answers.
  void set_chat_timeout_ms(long timeout_ms);

  std::vector<Request> requests() const;
  // Requests whose target starts with prefix.
  size_t count(const std::string& target_prefix) const;
  // Chat requests answered with 400 because their continuation was never handed out (by a
  // page or an answer). Any token handed out stays good, so a chat can be reopened and
  // followed for hours.
  size_t rejected_continuations() const;

  // The minimal watch page of a live: canonical link, "isLiveNow":true, ytcfg with key and
  // client version, the chat's first continuation, and the viewer count in the given form
  // (for example "\"text\":\"1,234 watching now\"").
  static std::string minimal_watch_page(const std::string& video_id, const std::string& continuation,
                                        const std::string& viewer_count_json);

  static constexpr const char* CHAT_PATH = "/youtubei/v1/live_chat/get_live_chat";

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

// A port on 127.0.0.1 where nothing listens (connections are refused).
unsigned short unused_port();

}  // namespace vocarel::testing
