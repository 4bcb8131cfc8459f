// Start-up timer for the start-up benchmark: runs a program and reports how long after exec
// the X server mapped its window with the given title, and the program's peak resident
// memory once it has settled. The map is taken from the server's own MapNotify event, so
// the figure carries no polling delay.
//
//   map_watch <title> <settle-ms> <program> [args...]   prints "<ms to mapped> <peak RSS kB>"
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

std::string window_title(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                         xcb_atom_t type) {
  auto cookie = xcb_get_property(connection, 0, window, property, type, 0, 1024);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
  if (!reply) return {};
  std::string title(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  std::free(reply);
  return title;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return value;
}

long peak_rss_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <title> <settle-ms> <program> [args...]\n", argv[0]);
    return 2;
  }
  const std::string wanted = argv[1];
  const int settle_ms = std::atoi(argv[2]);

  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "cannot connect to the X server\n");
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
  const xcb_atom_t net_wm_name = atom(connection, "_NET_WM_NAME");
  const xcb_atom_t utf8_string = atom(connection, "UTF8_STRING");
  xcb_flush(connection);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[3]);
    return 1;
  }

  constexpr auto GIVE_UP_AFTER = std::chrono::seconds(30);
  long mapped_us = -1;
  pollfd server{xcb_get_file_descriptor(connection), POLLIN, 0};
  while (mapped_us < 0) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      std::fprintf(stderr, "%s ended before its window was mapped\n", argv[3]);
      return 1;
    }
    if (std::chrono::steady_clock::now() - start > GIVE_UP_AFTER || xcb_connection_has_error(connection)) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      std::fprintf(stderr, "no window titled \"%s\" was mapped\n", wanted.c_str());
      return 1;
    }
    xcb_generic_event_t* event = xcb_poll_for_event(connection);
    if (!event) {
      poll(&server, 1, 100);
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
      const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
      std::string title = window_title(connection, map->window, net_wm_name, utf8_string);
      if (title.empty()) title = window_title(connection, map->window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
      if (title.find(wanted) != std::string::npos)
        mapped_us = std::chrono::duration_cast<std::chrono::microseconds>(now - start).count();
    }
    std::free(event);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));  // the peak includes the first paint
  const long rss = peak_rss_kb(pid);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  xcb_disconnect(connection);
  std::printf("%.1f %ld\n", mapped_us / 1000.0, rss);
  return 0;
}
