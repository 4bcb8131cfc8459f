// The overlay's stored place and size: any text a hand-edited settings file may hold. A
// string that is accepted must describe a real window, and writing it out again must give
// a string that reads back to the same window.
#include "core/window_geometry.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto geometry = vocarel::parse_geometry(vocarel::fuzz::as_text(data, size));
  if (!geometry) return 0;
  FUZZ_CHECK(geometry->width >= 1 && geometry->width <= vocarel::MAX_GEOMETRY_SIZE);
  FUZZ_CHECK(geometry->height >= 1 && geometry->height <= vocarel::MAX_GEOMETRY_SIZE);
  FUZZ_CHECK(geometry->x >= -vocarel::MAX_GEOMETRY_OFFSET && geometry->x <= vocarel::MAX_GEOMETRY_OFFSET);
  FUZZ_CHECK(geometry->y >= -vocarel::MAX_GEOMETRY_OFFSET && geometry->y <= vocarel::MAX_GEOMETRY_OFFSET);
  const auto again = vocarel::parse_geometry(vocarel::format_geometry(*geometry));
  FUZZ_CHECK(again == geometry);
  return 0;
}
