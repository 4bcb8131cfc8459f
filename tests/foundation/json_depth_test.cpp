// JSON from outside is refused when it nests deeper than the stack can copy or write.
#include "base/json/json_depth.h"

#include <gtest/gtest.h>

#include <string>

#include "core/config.h"

namespace vocarel {
namespace {

std::string nested(std::size_t levels) {
  return "{\"x\":" + std::string(levels, '[') + std::string(levels, ']') + "}";
}

TEST(JsonDepth, CountsBracketsOutsideStringsOnly) {
  EXPECT_TRUE(json_depth_within("{\"a\":[1,{\"b\":2}]}", 3));
  EXPECT_FALSE(json_depth_within("{\"a\":[1,{\"b\":2}]}", 2));
  EXPECT_TRUE(json_depth_within("{\"a\":\"[[[[[[\\\"[[[[\"}", 1));
  EXPECT_TRUE(json_depth_within(nested(MAX_JSON_DEPTH - 1)));
  EXPECT_FALSE(json_depth_within(nested(MAX_JSON_DEPTH)));
}

TEST(JsonDepth, DeepSettingsFileGivesTheDefaultsInsteadOfOverflowing) {
  EXPECT_FALSE(parse_config_text(nested(200000)).has_value());
  const auto shallow = parse_config_text(nested(10));
  ASSERT_TRUE(shallow.has_value());
  EXPECT_TRUE((*shallow)["x"].is_array());
}

}  // namespace
}  // namespace vocarel
