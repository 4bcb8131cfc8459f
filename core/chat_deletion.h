// A moderator's deletion of chat on one platform: one message (by its id), every message of
// one viewer, or, with neither, the whole chat. What it names leaves the speech queue while it
// still waits and the OBS page's lines.
#pragma once

#include <string>

namespace vocarel {

struct ChatDeletion {
  std::string platform;    // the platform key of a source slot
  std::string message_id;  // the message's id as the platform gave it; empty: not by id
  std::string sender;      // the viewer's login; empty: not by viewer

  // Whether a message of `platform` with that id and sender is among the deleted.
  bool covers(const std::string& of_platform, const std::string& of_message_id,
              const std::string& of_sender) const {
    if (platform.empty() || of_platform != platform) return false;
    if (!message_id.empty()) return of_message_id == message_id;
    if (!sender.empty()) return of_sender == sender;
    return true;
  }
};

}  // namespace vocarel
