// Cost of one settings save (serialize, write a temporary file, flush it to the disk,
// rename it over config.json): slider drags save at every step, so this bounds their rate.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "core/config.h"

namespace vocarel::bench {
namespace {

void BM_ConfigSet(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vocarel-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  std::filesystem::path folder = pattern;
  {
    ConfigManager config(folder);
    double volume = 0.0;
    for (auto _ : state) {
      volume = volume >= 1.0 ? 0.0 : volume + 0.01;
      config.set({"volume"}, volume);
    }
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ConfigSet)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vocarel::bench
