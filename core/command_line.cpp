#include "core/command_line.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <string_view>

#include "core/version.h"

namespace vocarel {

namespace {

// The toolkit's own start-up options (Qt 6, every platform plugin the program can meet).
// Qt also takes each of them with two leading dashes.
constexpr std::array QT_OPTIONS_WITH_VALUE = {
    std::string_view("platform"),
    std::string_view("platformpluginpath"),
    std::string_view("platformtheme"),
    std::string_view("plugin"),
    std::string_view("qwindowgeometry"),
    std::string_view("qwindowicon"),
    std::string_view("qwindowtitle"),
    std::string_view("style"),
    std::string_view("stylesheet"),
    std::string_view("session"),
    std::string_view("display"),
    std::string_view("geometry"),
    std::string_view("name"),
};
// These stand alone, so the argument after one of them is judged on its own.
constexpr std::array QT_FLAGS = {
    std::string_view("reverse"), std::string_view("widgetcount"), std::string_view("nograb"),
    std::string_view("dograb"),  std::string_view("sync"),        std::string_view("testability"),
};
// Options Qt reads only in the "-name=value" form.
constexpr std::array QT_OPTIONS_WITH_EQUALS = {
    std::string_view("style"),   std::string_view("stylesheet"), std::string_view("qmljsdebugger"),
    std::string_view("dialogs"), std::string_view("fontengine"),
};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "-platform" and "--platform" both name "platform"; anything else has no option name.
std::string_view option_name(std::string_view argument) {
  // The length test comes first so that argument[1] below exists; a lone "-" therefore has no
  // name.
  if (argument.size() < 2 || argument[0] != '-') return {};
  // "--" by itself leaves an empty name, which the parser refuses as an unexpected argument.
  argument.remove_prefix(argument[1] == '-' ? 2 : 1);
  return argument;
}

// The name still carries its value here: "style=fusion" is looked up as "style". Without the npos
// test, substr would return the whole name and a listed option with no "=" would pass.
bool takes_equals_value(std::string_view name) {
  const auto equals = name.find('=');
  return equals != std::string_view::npos && contains(QT_OPTIONS_WITH_EQUALS, name.substr(0, equals));
}

// The toolkit fields keep their defaults, a count of 0 and no pointers, so a refused command line
// has nothing to start Qt with.
CommandLine rejected(std::string message) {
  CommandLine result;
  result.action = CommandLineAction::Reject;
  result.message = std::move(message);
  return result;
}

CommandLine answered(CommandLineAction action, std::string message) {
  CommandLine result;
  result.action = action;
  result.message = std::move(message);
  return result;
}

}  // namespace

std::string version_line() { return std::string(PRODUCT_NAME) + " " + std::string(VERSION); }

std::string help_text(const std::string& program_name) {
  return "Usage: " + program_name +
         " [option...]\n"
         "Reads TikTok LIVE, YouTube, Twitch and Kick live chat aloud; with no option it opens its\n"
         "window.\n"
         "\n"
         "Options:\n"
         "  -h, --help       show this help and exit\n"
         "  -v, --version    show the version and exit\n"
         "\n"
         "The Qt toolkit's options are accepted as well, among them -platform NAME, -display\n"
         "DISPLAY, -style STYLE, -stylesheet FILE, -qwindowgeometry GEOMETRY, -qwindowtitle\n"
         "TITLE, -platformtheme NAME and -reverse.\n"
         "\n"
         "Environment:\n"
         "  APPDATA                       parent folder of the settings folder (the home folder\n"
         "                                when unset)\n"
         "  VOCAREL_YOUTUBE_BASE_URL      the YouTube website (default https://www.youtube.com)\n"
         "  VOCAREL_TIKTOK_WEB_URL        TikTok's website (live page and api-live)\n"
         "  VOCAREL_TIKTOK_API_URL        TikTok's webcast API host\n"
         "  VOCAREL_TIKTOK_SIGN_URL       the sign servers that perform the signed first fetch,\n"
         "                                in the order tried (separated by commas)\n"
         "  VOCAREL_EDGE_TTS_URL          the online read-aloud voice service\n"
         "  VOCAREL_EDGE_BROWSER_VERSION  the browser version the online voice client presents\n"
         "  VOCAREL_SPEECH_URL            the web speech recognition service\n"
         "  VOCAREL_TWITCH_IRC_URL        Twitch's chat (default wss://irc-ws.chat.twitch.tv:443)\n"
         "  VOCAREL_KICK_PUSHER_URL       Kick's chat WebSocket (default Kick's Pusher app at\n"
         "                                wss://ws-us2.pusher.com)\n"
         "  VOCAREL_KICK_API_URL          the site that answers Kick's channel lookup (default\n"
         "                                https://kick.com)\n";
}

CommandLine parse_command_line(int argc, char** argv) {
  // Static because toolkit_argv keeps this pointer after the function returns, and an array
  // because the toolkit takes writable strings.
  static char fallback_name[] = "vocarel";
  char* program = argc > 0 && argv[0] != nullptr ? argv[0] : fallback_name;

  CommandLine result;
  result.toolkit_argv.push_back(program);
  // The first deciding argument wins: "--help -bogus" shows the help, while "-bogus --help" is
  // refused.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    const std::string_view name = option_name(argument);
    if (name == "help" || name == "h" || argument == "-?") {
      return answered(CommandLineAction::ShowHelp, help_text(program));
    }
    if (name == "version" || name == "v") return answered(CommandLineAction::ShowVersion, version_line());
    if (name.empty()) {
      return rejected(std::string(program) + ": unexpected argument '" + std::string(argument) +
                      "' (see --help)");
    }
    // Tested before the "=" form because "style" and "stylesheet" are in both tables: "-style
    // fusion" takes two arguments, "-style=fusion" one.
    if (contains(QT_OPTIONS_WITH_VALUE, name)) {
      if (i + 1 >= argc) {
        return rejected(std::string(program) + ": option '" + std::string(argument) +
                        "' needs a value (see --help)");
      }
      result.toolkit_argv.push_back(argv[i]);
      // The value is taken without being looked at, so in "-platform -h" the "-h" is a value and
      // not a call for help.
      result.toolkit_argv.push_back(argv[++i]);
      continue;
    }
    // Only names in the "=" table may carry their value this way; "-platform=xcb" matches no table
    // and is refused below.
    if (contains(QT_FLAGS, name) || takes_equals_value(name)) {
      result.toolkit_argv.push_back(argv[i]);
      continue;
    }
    return rejected(std::string(program) + ": unknown option '" + std::string(argument) + "' (see --help)");
  }
  // Counted before the null pointer is added, as with main's own argc: "-platform xcb" gives a
  // count of 3 and four stored pointers.
  result.toolkit_argc = static_cast<int>(result.toolkit_argv.size());
  result.toolkit_argv.push_back(nullptr);
  return result;
}

int CommandLine::answer(std::ostream& out, std::ostream& err) const {
  switch (action) {
    case CommandLineAction::Run:
      return -1;
    case CommandLineAction::ShowVersion:
    case CommandLineAction::ShowHelp:
      out << message;
      // The help text already ends its last line, the version line does not; either way the output
      // ends with one line feed.
      if (!message.empty() && message.back() != '\n') out << '\n';
      out.flush();
      return 0;
    case CommandLineAction::Reject:
      err << message << '\n';
      err.flush();
      return COMMAND_LINE_USAGE_ERROR;
  }
  return COMMAND_LINE_USAGE_ERROR;
}

}  // namespace vocarel
