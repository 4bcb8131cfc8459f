// What a live source needs of a live-chat reader: is the chat still readable, the chat
// items since the previous poll, and a terminate that another thread may call mid-poll.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/record_kind.h"

namespace vocarel {

class HttpClient;

struct ChatItem {
  std::string author;  // the author's display name as the chat shows it
  // The message, emoji replaced by their text; a sticker's label, a new member's level name.
  std::string text;
  RecordKind kind = RecordKind::comment;
  std::string amount{};  // a Super Chat's or Super Sticker's price as the chat displays it
  long long count = 0;   // memberships gifted, months of membership
};

// A reader that could not be created or a poll that failed; what() is the reason.
class ChatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LiveChatReader {
 public:
  virtual ~LiveChatReader() = default;

  // True while the chat can be read; false once it ended, the reader failed or was
  // terminated. Safe from any thread.
  virtual bool is_alive() const = 0;
  // The items that arrived since the previous poll, in chat order. Throws ChatError.
  // A poll cut short by terminate() returns what it has, without an error.
  virtual std::vector<ChatItem> poll() = 0;
  // Ends the reader and aborts a poll in flight. Safe from any thread.
  virtual void terminate() = 0;
};

// Creates a live-chat reader for a video over the given client; may throw or return null.
using ChatReaderFactory = std::function<std::shared_ptr<LiveChatReader>(const std::string& video_id,
                                                                        std::shared_ptr<HttpClient> http)>;

}  // namespace vocarel
