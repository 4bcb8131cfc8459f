// Which device the mixer's output opens on: the streamer's choice while it is present, the
// system's default while it is not. Kept apart from SDL so every turn of it is tested with
// plain device lists.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vocarel {

enum class OutputRouteNote { none, fell_back, returned };

class OutputRoute {
 public:
  // "" is the system's default. A new choice forgets an earlier fall-back.
  void choose(std::string device);
  const std::string& chosen() const { return _chosen; }
  // Whether the output plays on the default in place of the chosen device now.
  bool falling_back() const { return _falling_back; }

  struct Opening {
    std::string device;  // "" for the default
    OutputRouteNote note = OutputRouteNote::none;
  };
  // The device to open given those present now, and what the streamer is to be told.
  Opening open_on(const std::vector<std::string>& present);
  // The chosen device was present but could not be opened: the default is opened instead.
  OutputRouteNote open_failed();
  // The device the output plays on went away while open: the default is to be opened.
  OutputRouteNote lost();
  // A device appeared: whether it is the chosen one the output fell back from.
  bool returns_with(const std::string& added) const;

 private:
  OutputRouteNote _fall_back();

  std::string _chosen;
  bool _falling_back = false;
};

}  // namespace vocarel
