// The callbacks a live source reports through. Each is optional and, except for the
// stopped report of stop(), is called on the source's worker thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/events.h"
#include "core/record_kind.h"
#include "core/source_status.h"

namespace vocarel {

using MessageCallback =
    std::function<void(RecordKind kind, const std::string& author, const std::string& text)>;
using StatusCallback = std::function<void(SourceStatus status, const std::string& detail)>;
using ViewerCountCallback = std::function<void(long long count)>;
using TopViewersCallback = std::function<void(const std::vector<std::string>& names)>;
// A gift with its worth in diamonds (the whole streak), for the rule that reads only larger gifts.
using GiftCallback =
    std::function<void(const std::string& author, const std::string& text, long long diamonds)>;

// A record with the fields of its kind (amounts, counts); its platform is set by whoever
// posts it, so a source leaves it empty.
using RecordCallback = std::function<void(const MessageEvent& record)>;

struct SourceCallbacks {
  MessageCallback on_message;
  StatusCallback on_status;
  ViewerCountCallback on_viewer_count;
  TopViewersCallback on_top_viewers;  // TikTok only
  GiftCallback on_gift;               // TikTok only; when absent, gifts come through on_message
  RecordCallback on_record;           // the kinds that carry more than author and text
  // The room a channel is read from, once a source has looked it up (Kick's chat room), so the
  // window can keep it for the next start: the channel's name and the room as text.
  std::function<void(const std::string& name, const std::string& room)> on_room_found;
  // A moderator deleted chat; its platform is set by whoever posts it.
  std::function<void(const ChatDeletion& deletion)> on_deleted;
};

}  // namespace vocarel
