// Our YouTube live-chat reader: no key and no sign-in. It reads the video's watch page
// for the chat's first continuation and the page's client settings, then follows the
// chat through the get_live_chat endpoint, one continuation after the other, never
// asking again before the wait the server suggests.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/chat_reader.h"
#include "core/http_client.h"
#include "platform/youtube_chat/chat_answer.h"

namespace vocarel {

struct YouTubeChatOptions {
  // The YouTube website; empty means default_youtube_base_url().
  std::string base_url;
  // Wait before the next request when an answer suggests none.
  std::chrono::milliseconds default_wait{5000};
  // Upper bound of the server's suggestion: one answer covers only about the last ten
  // seconds of chat, so waiting the full suggestion could miss messages in a busy chat.
  std::chrono::milliseconds max_wait{8000};
};

class YouTubeChat final : public LiveChatReader {
 public:
  // Opens the chat of video_id through http (one request at a time; terminate() cancels
  // it). Throws ChatError when the page has no readable live chat or a request fails.
  // The first answer's items (the chat's recent backlog) come with the first poll.
  static std::shared_ptr<YouTubeChat> create(const std::string& video_id, std::shared_ptr<HttpClient> http,
                                             YouTubeChatOptions options = {});

  bool is_alive() const override;
  std::vector<ChatItem> poll() override;
  void terminate() override;

 private:
  YouTubeChat(std::shared_ptr<HttpClient> http, YouTubeChatOptions options);

  // One get_live_chat request with the current continuation; its items go to _pending.
  void _fetch();
  void _take(std::vector<ChatAction>& actions);

  std::shared_ptr<HttpClient> _http;
  YouTubeChatOptions _options;
  std::string _chat_url;
  std::string _client_version;
  std::string _context_json;  // the "context" member of every request
  std::string _continuation;
  std::chrono::steady_clock::time_point _next_fetch_at{};
  std::vector<ChatItem> _pending;
  // Placeholders still waiting for the message that replaces them.
  std::deque<std::string> _placeholders;
  std::atomic<bool> _alive{false};
  std::atomic<bool> _terminated{false};
};

// Readers of YouTubeChat on the website at base_url, one per chat opening.
ChatReaderFactory make_youtube_chat_factory(std::string base_url);

}  // namespace vocarel
