// What the program does with its command line, decided before any window, sound or worker
// starts: answer --version or --help, refuse what it does not know, or run with the toolkit's
// own options handed on.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vocarel {

enum class CommandLineAction { Run, ShowVersion, ShowHelp, Reject };

// Exit status of a refused command line, as getopt-style programs use it.
inline constexpr int COMMAND_LINE_USAGE_ERROR = 2;

struct CommandLine {
  CommandLineAction action = CommandLineAction::Run;
  // The text to print: the version line, the help, or the one-line reason for a refusal.
  std::string message;
  // argv[0] followed by the toolkit's options with their values, then a null pointer. The
  // pointers are the caller's own argv strings. The toolkit keeps a reference to the count,
  // so it lives here, as long as the toolkit does.
  int toolkit_argc = 0;
  std::vector<char*> toolkit_argv;

  // Prints the answer (help and version on `out`, a refusal on `err`) and returns the exit
  // status; nothing and -1 for Run.
  int answer(std::ostream& out, std::ostream& err) const;
};

CommandLine parse_command_line(int argc, char** argv);

// "Zephra42 Vocarel 1.0.4".
std::string version_line();

// The options, the toolkit's options and the environment variables the program reads.
std::string help_text(const std::string& program_name);

}  // namespace vocarel
