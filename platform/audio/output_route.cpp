/*
 * Decides by name which device to open and which note goes with it, from two pieces of state: the
 * chosen name and whether the output has fallen back from it.
 */
#include "platform/audio/output_route.h"

#include <algorithm>
#include <utility>

namespace vocarel {

void OutputRoute::choose(std::string device) {
  _chosen = std::move(device);
  _falling_back = false;
}

OutputRoute::Opening OutputRoute::open_on(const std::vector<std::string>& present) {
  if (_chosen.empty()) return {};
  if (std::find(present.begin(), present.end(), _chosen) == present.end()) return {"", _fall_back()};
  const bool was_falling_back = std::exchange(_falling_back, false);
  return {_chosen, was_falling_back ? OutputRouteNote::returned : OutputRouteNote::none};
}

OutputRouteNote OutputRoute::open_failed() { return _chosen.empty() ? OutputRouteNote::none : _fall_back(); }

OutputRouteNote OutputRoute::lost() { return _chosen.empty() ? OutputRouteNote::none : _fall_back(); }

bool OutputRoute::returns_with(const std::string& added) const {
  return _falling_back && !_chosen.empty() && added == _chosen;
}

// Said once per absence: the phrases that follow on the default say nothing new.
OutputRouteNote OutputRoute::_fall_back() {
  // The exchange sets the flag and yields its old value: a first call gives fell_back, a second
  // none, until open_on finds the device or choose clears the flag.
  return std::exchange(_falling_back, true) ? OutputRouteNote::none : OutputRouteNote::fell_back;
}

}  // namespace vocarel
