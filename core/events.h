// Event records that workers post to the interface thread through ui_queue.
// Each record is a kind word with its fields; the dispatcher switches on the kind.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/chat_deletion.h"
#include "core/record_kind.h"
#include "core/source_status.h"
#include "core/speech_failure.h"

namespace vocarel {

struct MessageEvent {
  std::string platform;  // the platform key of a source slot (core/source_slots.h)
  RecordKind kind = RecordKind::comment;
  std::string author;
  std::string text;
  long long diamonds = 0;  // a gift's worth, the whole streak; 0 for other kinds
  // A Super Chat's or Super Sticker's price as the platform displayed it ("R$ 10,00"), and
  // read as a currency code ("BRL"; "" when the sign names none surely) and a number, for
  // the threshold in the streamer's own currency.
  std::string amount{};
  std::string currency{};
  double value = 0;
  // The count that belongs to the kind: memberships gifted, months of membership, likes.
  long long count = 0;
  // What a moderator's deletion names it by: the platform's message id and the sender's login
  // (Twitch, Kick); empty when the platform deletes nothing.
  std::string message_id{};
  std::string sender{};
  // A line of another channel in a shared chat (Twitch's Shared Chat): logged, marked, not read.
  bool other_channel = false;
};

struct StatusEvent {
  std::string platform;
  SourceStatus status = SourceStatus::stopped;
  std::string detail;
};

struct ViewerCountEvent {
  std::string platform;
  long long count = 0;
};

struct TopViewersEvent {
  std::string platform;  // the platform key of a TikTok slot
  std::vector<std::string> names;
};

struct VoiceStatusEvent {
  VoiceStatus status = VoiceStatus::stopped;
  std::string detail;
};

struct VoiceCommandEvent {
  std::string command_id;
  std::string heard_text;
};

// A phrase the speech queue could not speak (each distinct failure once).
struct SpeechFailureEvent {
  SpeechFailureKind kind = SpeechFailureKind::local;
  std::string detail;
};

// A source found the room its channel is read from (Kick's chat room), for the window to keep.
struct RoomFoundEvent {
  std::string platform;
  std::string name;  // the channel the room belongs to
  std::string room;
};

using Event = std::variant<MessageEvent, StatusEvent, ViewerCountEvent, TopViewersEvent, VoiceStatusEvent,
                           VoiceCommandEvent, SpeechFailureEvent, RoomFoundEvent, ChatDeletion>;

// The kind word of a record ("message", "status", ...).
std::string event_kind(const Event& event);

}  // namespace vocarel
