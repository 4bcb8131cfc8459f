// Reads one answer of YouTube's get_live_chat endpoint: the chat items it carries, the
// next continuation and the server's suggested wait before asking again.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/chat_reader.h"

namespace vocarel {

// One action of an answer that matters to a reader of comments, in chat order.
struct ChatAction {
  enum class Kind {
    comment,      // a chat item: a text message, a paid or a member item (ChatItem::kind)
    placeholder,  // a message the chat shows later, through a replacement of this id
    replacement,  // the item that takes the place of the item with this id
  };
  Kind kind = Kind::comment;
  std::string id;  // placeholder: its id; replacement: the id it replaces
  ChatItem item;   // comment, replacement
};

struct ChatAnswer {
  std::vector<ChatAction> actions;
  // The token for the next request; empty when the answer says the chat has ended.
  std::string continuation;
  std::optional<long> timeout_ms;

  bool ended() const { return continuation.empty(); }
};

// Real answers carry a few dozen actions, a busy chat's first answer a few hundred; more
// than this in one answer is a flood that would only queue minutes of speech.
inline constexpr std::size_t MAX_ACTIONS_PER_ANSWER = 1000;

// Absent when the body is not a JSON object. Only the first MAX_ACTIONS_PER_ANSWER actions
// are read. The parser's buffers that a body far above a real answer's size made grow are
// released once it is read.
std::optional<ChatAnswer> parse_chat_answer(std::string_view body);

}  // namespace vocarel
