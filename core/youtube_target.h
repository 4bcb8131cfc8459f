// What a YouTube card's text asks to watch: a channel by its handle or its UC… id, or one
// video. Streamers paste whatever their browser shows (a channel address, a watch link, a
// youtu.be link) as often as they type a handle; all of them end here as one target.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vocarel {

struct YouTubeTarget {
  enum class Kind { handle, channel, video, custom };
  Kind kind = Kind::handle;
  // handle: "@name" as typed (letter case kept); channel: "UC" and 22 more characters;
  // video: the 11-character video id; custom: the NAME of an older "/c/NAME" address.
  std::string value;

  // The path and query of the page that tells whether a live runs: "/@name/live",
  // "/channel/UC…/live", "/c/NAME/live" or "/watch?v=ID", every part of it percent-encoded.
  std::string page_target() const;
  // How the card names what is watched: "@name", "channel/UC…", "c/NAME" or "watch?v=ID".
  std::string label() const;

  bool operator==(const YouTubeTarget&) const = default;
};

// The target a typed or pasted text names, after trimming the blanks around it. A text that
// starts with "@" is always a handle, whatever it holds. Absent for an empty text and for
// an address this program cannot watch (another site, or a YouTube page that is neither a
// channel nor a video).
//
// A bare 11-character text made of video-id characters is a video id when it has an upper
// case letter, else a handle: handles are case-blind and usually typed in lower case, while
// nearly every video id mixes cases. "@" in front always makes it a handle.
std::optional<YouTubeTarget> youtube_target_from_input(std::string_view typed);

bool is_youtube_video_id(std::string_view text);
bool is_youtube_channel_id(std::string_view text);

}  // namespace vocarel
