/*
 * Runs display_version over a table of version strings, then pins VERSION and its shown form.
 */
#include "core/version.h"

#include <gtest/gtest.h>

namespace vocarel {
namespace {

TEST(DisplayVersion, ShowsPatchWithTwoDigitsOrMinorWithoutPatch) {
  // A nonzero patch hides the minor, so 1.3.5 shows v1.05; anything but three plain numbers only
  // gains the v.
  const std::pair<const char*, const char*> cases[] = {
      {"1.0.2", "v1.02"}, {"1.0.10", "v1.10"},     {"1.0.123", "v1.123"}, {"1.3.5", "v1.05"},
      {"1.0.0", "v1.0"},  {"2.1.0", "v2.1"},       {"10.20.0", "v10.20"}, {"0.0.1", "v0.01"},
      {"1.2", "v1.2"},    {"1.2.3.4", "v1.2.3.4"}, {"a.b.c", "va.b.c"},   {"", "v"},
      {"1..2", "v1..2"},  {"-1.0.2", "v-1.0.2"},
  };
  for (const auto& [version, shown] : cases) EXPECT_EQ(display_version(version), shown) << version;
  // Changing VERSION means updating both literals here.
  EXPECT_EQ(VERSION, "1.0.4");
  EXPECT_EQ(display_version(), "v1.04");
}

}  // namespace
}  // namespace vocarel
