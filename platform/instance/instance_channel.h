// The channel by which a second launch of the program asks the one already running for the
// same data folder to bring its window to the front, before it exits. Which launch runs is
// decided elsewhere (a lock file in the data folder); this only carries the request: an
// abstract Unix-domain socket on Linux, a named pipe on Windows, named after the data folder
// so that runs on other folders (other users, tests) never meet.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/instance_channel.h"

namespace vocarel {

// The channel's name for a data folder: 16 hexadecimal digits of a hash of its path.
std::string instance_channel_key(const std::filesystem::path& data_folder);

// Listens for show requests on the channel named key; on_request runs on the listener's own
// thread, once per request, and the request is answered once it returns. Null when the
// channel cannot be opened (another process holds the name). The destructor stops the
// listener and waits for its thread.
std::unique_ptr<ShowRequestListener> listen_for_show_requests(const std::string& key,
                                                              std::function<void()> on_request);

// Asks the program listening on key to show its window, trying again until `patience` has
// passed (the running one may still be building its window); true once it answered. On
// Windows the listener is also allowed to take the foreground, which Windows refuses a
// background process otherwise.
bool send_show_request(const std::string& key, std::chrono::milliseconds patience);

// The channel named after a data folder, over the two functions above.
std::unique_ptr<InstanceChannel> make_instance_channel(const std::filesystem::path& data_folder);

}  // namespace vocarel
