// The kinds of chat record a live source delivers, and the word each is logged under.
#pragma once

#include <string_view>

namespace vocarel {

enum class RecordKind { comment, gift, follow, share };

// "comment", "gift", "follow" or "share": the word of the speech debug log.
constexpr std::string_view kind_word(RecordKind kind) {
  switch (kind) {
    case RecordKind::comment:
      return "comment";
    case RecordKind::gift:
      return "gift";
    case RecordKind::follow:
      return "follow";
    case RecordKind::share:
      return "share";
  }
  return "comment";
}

}  // namespace vocarel
