// One answer of the get_live_chat endpoint as the HTTP client hands it on (invalid UTF-8
// dropped). The comments, the next continuation and the suggested wait must come out
// usable: texts that are text, and a token that goes into the next request.
#include <nlohmann/json.hpp>

#include "platform/http/utf8_text.h"
#include "platform/youtube_chat/chat_answer.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body = vocarel::drop_invalid_utf8(vocarel::fuzz::as_text(data, size));
  const auto answer = vocarel::parse_chat_answer(body);
  if (!answer) return 0;
  for (const vocarel::ChatAction& action : answer->actions) {
    // dump() throws on text that is not UTF-8: the overlay and the log would get it too.
    (void)nlohmann::json(action.id).dump();
    (void)nlohmann::json(action.item.author).dump();
    (void)nlohmann::json(action.item.text).dump();
  }
  (void)nlohmann::json(answer->continuation).dump();
  return 0;
}
