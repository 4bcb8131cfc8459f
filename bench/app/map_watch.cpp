// Start-up timer for the start-up benchmark: runs a program and reports how long after exec
// the X server mapped its window with the given title, when that window first received
// drawing, when it first showed more than one colour (painted: a window that is only its
// background is an empty frame), and the program's peak resident memory once it has
// settled. The map comes from the server's MapNotify event and the drawing from DAMAGE
// events on the window, so the figures carry no polling delay.
//
//   map_watch <title> <settle-ms> <program> [args...]
// prints "<ms to mapped> <ms to first drawing> <ms to painted> <peak RSS kB> <empty frames>",
// where painted is -1 when the window stayed one colour (an empty window) and empty frames
// counts the drawings, after the map, that left the window one colour before it was painted.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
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

// Whether the window's pixels are all one colour (or cannot be read).
bool one_colour(xcb_connection_t* connection, xcb_window_t window) {
  auto geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  if (!geometry) return true;
  const std::uint16_t width = geometry->width, height = geometry->height;
  std::free(geometry);
  auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0u);
  xcb_get_image_reply_t* image = xcb_get_image_reply(connection, cookie, nullptr);
  if (!image) return true;
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
  const int count = xcb_get_image_data_length(image) / 4;
  bool uniform = true;
  for (int i = 1; i < count && uniform; ++i) uniform = (pixels[i] & 0xffffff) == (pixels[0] & 0xffffff);
  std::free(image);
  return uniform;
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
  const xcb_query_extension_reply_t* damage_ext = xcb_get_extension_data(connection, &xcb_damage_id);
  if (!damage_ext || !damage_ext->present) {
    std::fprintf(stderr, "the X server has no DAMAGE extension\n");
    return 1;
  }
  std::free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr));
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
  constexpr auto PAINT_WAIT = std::chrono::seconds(3);  // an empty window never paints
  auto since_start = [&](std::chrono::steady_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::microseconds>(at - start).count() / 1000.0;
  };
  // Every top-level window gets a damage watch when it is created, before it can be drawn.
  std::map<xcb_window_t, xcb_damage_damage_t> damages;
  xcb_window_t target = XCB_NONE;
  double mapped_ms = -1, drawn_ms = -1, painted_ms = -1;
  int empty_frames = 0;
  std::chrono::steady_clock::time_point mapped_at{};
  pollfd server{xcb_get_file_descriptor(connection), POLLIN, 0};
  while (painted_ms < 0) {
    const auto now = std::chrono::steady_clock::now();
    if (target != XCB_NONE && now - mapped_at > PAINT_WAIT) break;
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      std::fprintf(stderr, "%s ended before its window was painted\n", argv[3]);
      return 1;
    }
    if (now - start > GIVE_UP_AFTER || xcb_connection_has_error(connection)) {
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
    const auto at = std::chrono::steady_clock::now();
    const int type = event->response_type & 0x7f;
    if (type == XCB_CREATE_NOTIFY) {
      const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
      const xcb_damage_damage_t damage = xcb_generate_id(connection);
      xcb_damage_create(connection, damage, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
      damages[created->window] = damage;
      xcb_flush(connection);
    } else if (type == XCB_MAP_NOTIFY && target == XCB_NONE) {
      const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
      std::string title = window_title(connection, map->window, net_wm_name, utf8_string);
      if (title.empty()) title = window_title(connection, map->window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
      if (title.find(wanted) != std::string::npos) {
        target = map->window;
        mapped_at = at;
        mapped_ms = since_start(at);
      }
    } else if (type == damage_ext->first_event + XCB_DAMAGE_NOTIFY) {
      const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
      // Re-arm first, so drawing that lands while the pixels are read is reported again.
      xcb_damage_subtract(connection, notify->damage, XCB_NONE, XCB_NONE);
      xcb_flush(connection);
      if (target != XCB_NONE && notify->drawable == target) {
        if (drawn_ms < 0) drawn_ms = since_start(at);
        if (one_colour(connection, target)) {
          ++empty_frames;
        } else {
          painted_ms = since_start(at);
        }
      }
    }
    std::free(event);
  }
  if (target == XCB_NONE) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::fprintf(stderr, "no window titled \"%s\" was mapped\n", wanted.c_str());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));  // the peak includes the first paint
  const long rss = peak_rss_kb(pid);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  xcb_disconnect(connection);
  std::printf("%.1f %.1f %.1f %ld %d\n", mapped_ms, drawn_ms, painted_ms, rss, empty_frames);
  return 0;
}
