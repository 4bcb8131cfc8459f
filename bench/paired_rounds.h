// The two sides of a ratio benchmark, timed round by round: each round runs both sides
// once, the side that goes first alternating, and yields ours / baseline. The median of
// those per-round ratios is the figure: on a shared machine a slow spell hits both sides of
// one round alike, where separate blocks of each side would swing the ratio either way.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vocarel::bench {

inline double median_of(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

struct PairedRounds {
  std::vector<double> ours_s, baseline_s, ratios;
  double median_ratio() const { return median_of(ratios); }
  double median_ours_s() const { return median_of(ours_s); }
  double median_baseline_s() const { return median_of(baseline_s); }
  double lowest_ratio() const { return ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end()); }
  double highest_ratio() const {
    return ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
  }
  // "median 1.12x of 21 rounds (0.98 - 1.40)"
  void print_ratio(const char* label) const {
    std::printf("%s: median %.3fx of %zu alternating rounds (per-round %.3f - %.3f)\n", label, median_ratio(),
                ratios.size(), lowest_ratio(), highest_ratio());
  }
};

// ours() and baseline() each run one round of their side and return the seconds it took.
template <class Ours, class Baseline>
PairedRounds paired_rounds(int rounds, Ours&& ours, Baseline&& baseline) {
  PairedRounds result;
  for (int round = 0; round < rounds; ++round) {
    double o = 0, b = 0;
    if (round % 2 == 0) {
      o = ours();
      b = baseline();
    } else {
      b = baseline();
      o = ours();
    }
    result.ours_s.push_back(o);
    result.baseline_s.push_back(b);
    result.ratios.push_back(b > 0 ? o / b : 0);
  }
  return result;
}

}  // namespace vocarel::bench
