// gzip bodies and webcast payloads from the network: inflating must stop at the limit
// however much the data claims, and only a gzip stream may inflate at all.
#include "platform/tiktok_live/gzip.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Small, so that a payload that inflates far beyond its size is cut quickly.
constexpr std::size_t LIMIT_BYTES = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = vocarel::fuzz::as_text(data, size);
  const auto inflated = vocarel::gunzip(bytes, LIMIT_BYTES);
  if (inflated) {
    FUZZ_CHECK(inflated->size() <= LIMIT_BYTES);
    FUZZ_CHECK(vocarel::looks_gzipped(bytes));
  }
  return 0;
}
