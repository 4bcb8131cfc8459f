// A YouTube page as the HTTP client hands it on (invalid UTF-8 dropped): a channel's live
// page or a watch page, read for the video id, the viewer count and the chat settings. What
// is read must be usable as it is: an id of the right form, a count that is a count, and a
// context and continuation that go into the chat request without throwing.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/youtube_page/youtube_page.h"
#include "platform/http/utf8_text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool video_id_form(const std::string& id) {
  return id.size() == 11 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-';
         });
}

void read_page(std::string_view page) {
  if (const auto id = vocarel::live_video_id_from_page(page)) FUZZ_CHECK(video_id_form(*id));
  if (const auto viewers = vocarel::viewer_count_from_page(page)) FUZZ_CHECK(*viewers >= 0);
  const vocarel::LivePageState state = vocarel::live_page_state(page);
  FUZZ_CHECK(state.video_id.empty() == (state.kind == vocarel::LivePageState::Kind::no_video ||
                                        state.kind == vocarel::LivePageState::Kind::consent_wall));
  if (!state.video_id.empty()) FUZZ_CHECK(video_id_form(state.video_id));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw = vocarel::fuzz::as_text(data, size);
  // The patterns promise never to match text that is not UTF-8, so raw bytes are safe too.
  read_page(raw);

  const std::string page = vocarel::drop_invalid_utf8(raw);
  FUZZ_CHECK(vocarel::drop_invalid_utf8(page) == page);
  read_page(page);

  const vocarel::ChatPageConfig config = vocarel::chat_config_from_page(page);
  FUZZ_CHECK(config.context.is_null() || config.context.is_object());
  // What the chat reader builds from it: the request body, and the key for the address.
  nlohmann::json context = config.context.is_object() ? config.context : nlohmann::json::object();
  if (!context.contains("client") || !context["client"].is_object())
    context["client"] = nlohmann::json::object();
  context["client"]["clientVersion"] = config.client_version;
  const std::string body = "{\"context\":" + context.dump() +
                           ",\"continuation\":" + nlohmann::json(config.continuation).dump() + "}";
  FUZZ_CHECK(nlohmann::json::parse(body, nullptr, false).is_object());
  (void)nlohmann::json(config.api_key).dump();
  (void)nlohmann::json(config.unavailable_reason).dump();
  return 0;
}
