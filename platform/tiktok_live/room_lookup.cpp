#include "platform/tiktok_live/room_lookup.h"

#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>

#include "base/json/json_depth.h"

namespace vocarel {

namespace {

using nlohmann::json;

constexpr int STATUS_OFFLINE = 4;
constexpr long long API_USER_NOT_FOUND = 19881007;

// A JSON null counts as absent, and so does a lookup in something that is not an object. The
// pointer leads into the document and is valid only as long as that document lives.
const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Stops at the first missing key, so a partly filled answer gives null just like an empty one.
const json* path(const json& root, std::initializer_list<const char*> keys) {
  const json* node = &root;
  for (const char* key : keys) {
    node = member(*node, key);
    if (!node) return nullptr;
  }
  return node;
}

// TikTok writes ids and statuses sometimes as numbers, sometimes as strings.
std::optional<long long> as_integer(const json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_integer()) return value->get<long long>();
  if (value->is_string()) {
    const auto& s = value->get_ref<const std::string&>();
    long long number = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), number);
    // The whole string must be consumed: "4" gives 4, but "4a" gives nothing.
    if (error == std::errc() && end == s.data() + s.size()) return number;
  }
  return std::nullopt;
}

std::string as_text(const json* value) {
  if (!value) return {};
  if (value->is_string()) return value->get<std::string>();
  // Must precede the signed case, which is also true for unsigned numbers: an id above the signed
  // 64-bit maximum would come out negative there.
  if (value->is_number_unsigned()) return std::to_string(value->get<unsigned long long>());
  if (value->is_number_integer()) return std::to_string(value->get<long long>());
  return {};
}

// Any status but "offline" counts as live (paused lives still carry chat).
RoomLookup from_room(std::string room_id, std::optional<long long> status) {
  RoomLookup result;
  // A missing status does not prevent live: a usable id is then enough. When the result is
  // offline, room_id stays empty.
  const auto id = parse_room_id(room_id);
  // Offline, or no room to join: "", "0" and the like.
  if ((status && *status == STATUS_OFFLINE) || !id || *id == 0) {
    result.state = RoomState::offline;
  } else {
    result.state = RoomState::live;
    result.room_id = std::move(room_id);
  }
  return result;
}

// Returns a view into the page, not a copy, so the HTML must outlive it. If the first form is
// found but not closed, the second is not tried.
std::optional<std::string_view> sigi_json(std::string_view html) {
  // <script id="SIGI_STATE" type="application/json">{...}</script>
  if (std::size_t id = html.find("id=\"SIGI_STATE\""); id != std::string_view::npos) {
    const std::size_t open_end = html.find('>', id);
    if (open_end == std::string_view::npos) return std::nullopt;
    const std::size_t close = html.find("</script>", open_end);
    if (close == std::string_view::npos) return std::nullopt;
    return html.substr(open_end + 1, close - open_end - 1);
  }
  // <script id="sigi-persisted-data">window['SIGI_STATE']={...};...</script>
  constexpr std::string_view ASSIGN = "window['SIGI_STATE']=";
  if (std::size_t at = html.find(ASSIGN); at != std::string_view::npos) {
    const std::size_t start = at + ASSIGN.size();
    const std::size_t close = html.find("</script>", start);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view body = html.substr(start, close - start);
    // The assignment may be followed by further statements; the JSON ends at the first
    // ";window[" or at the final semicolon.
    if (std::size_t next = body.find(";window["); next != std::string_view::npos) body = body.substr(0, next);
    // Cutting comes before trimming: {"a":1};window['b']=2; first becomes {"a":1}, and a lone
    // {"a":1}; loses its semicolon here.
    while (!body.empty() && (body.back() == ';' || std::isspace(static_cast<unsigned char>(body.back())))) {
      body.remove_suffix(1);
    }
    return body;
  }
  return std::nullopt;
}

}  // namespace

std::optional<unsigned long long> parse_room_id(std::string_view room_id) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits. A larger number of 20 digits
  // passes this test but overflows in from_chars and is refused below. Signs, spaces and trailing
  // text are refused too.
  if (room_id.empty() || room_id.size() > 20) return std::nullopt;
  unsigned long long number = 0;
  auto [end, error] = std::from_chars(room_id.data(), room_id.data() + room_id.size(), number);
  if (error != std::errc() || end != room_id.data() + room_id.size()) return std::nullopt;
  return number;
}

RoomLookup parse_live_page(std::string_view html) {
  RoomLookup blocked;
  blocked.state = RoomState::blocked;
  auto text = sigi_json(html);
  if (!text) {
    blocked.detail = html.find("tiktok-verify-page") != std::string_view::npos ? "captcha" : "";
    return blocked;
  }
  const json state = parse_json_bounded<json>(*text);
  // State data that is present but unreadable is treated like a verification page, not as a
  // missing account.
  if (state.is_discarded() || !state.is_object()) {
    blocked.detail = "captcha";
    return blocked;
  }
  const json* info = path(state, {"LiveRoom", "liveRoomUserInfo"});
  const json* user = info ? member(*info, "user") : nullptr;
  if (!user) {
    RoomLookup result;
    result.state = RoomState::not_found;
    return result;
  }
  std::optional<long long> status = as_integer(path(*info, {"liveRoom", "status"}));
  // The room's own status wins, and the user's is consulted only when the first is missing or
  // unreadable.
  if (!status) status = as_integer(member(*user, "status"));
  return from_room(as_text(member(*user, "roomId")), status);
}

RoomLookup parse_api_live(std::string_view text) {
  RoomLookup result;
  const json answer = parse_json_bounded<json>(text);
  // The state is still its default, invalid, on this return and on the one for other non-zero
  // codes. The latter also carries the server's message.
  if (answer.is_discarded() || !answer.is_object()) return result;
  const std::string message = as_text(member(answer, "message"));
  const std::optional<long long> code = as_integer(member(answer, "statusCode"));
  result.detail = message;
  if (message == "user_not_found" || code == API_USER_NOT_FOUND) {
    result.state = RoomState::not_found;
    return result;
  }
  if (code && *code != 0) return result;
  const json* data = member(answer, "data");
  const json* room_id = data ? path(*data, {"user", "roomId"}) : nullptr;
  if (!room_id) {
    // No data or no room: TikTok says this for accounts that cannot go live, and when it
    // quietly blocks the caller; both look like "not found" from here.
    result.state = RoomState::not_found;
    return result;
  }
  std::optional<long long> status = as_integer(path(*data, {"liveRoom", "status"}));
  if (!status) status = as_integer(path(*data, {"user", "status"}));
  RoomLookup room = from_room(as_text(room_id), status);
  // from_room builds a fresh result, so the message has to be set again.
  room.detail = message;
  return room;
}

// Absent means unknown, not ended: it covers unreadable JSON, a room that is not listed and an
// alive value that is not a boolean.
std::optional<bool> parse_check_alive(std::string_view text, std::string_view room_id) {
  const json answer = parse_json_bounded<json>(text);
  if (answer.is_discarded()) return std::nullopt;
  const json* data = member(answer, "data");
  if (!data || !data->is_array()) return std::nullopt;
  for (const json& room : *data) {
    std::string id = as_text(member(room, "room_id_str"));
    if (id.empty()) id = as_text(member(room, "room_id"));
    // Ids are compared as text, which works for a numeric room_id because as_text writes it in
    // plain decimal. The first matching entry decides.
    if (id != room_id) continue;
    const json* alive = member(room, "alive");
    if (alive && alive->is_boolean()) return alive->get<bool>();
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vocarel
