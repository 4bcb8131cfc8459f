// A private Xvfb for the tests of this folder, on the first free display of the numbers given,
// and xdotool run against it.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vocarel::testing {

class PrivateDisplay {
 public:
  PrivateDisplay(int first, int last) {
    for (int number = first; number <= last && _pid <= 0; ++number) _try_start(number);
  }
  ~PrivateDisplay() {
    if (_pid > 0) {
      kill(_pid, SIGTERM);
      waitpid(_pid, nullptr, 0);
    }
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  bool running() const { return _pid > 0; }
  const std::string& name() const { return _name; }

  // Runs "xdotool <arguments>" on this display; true when it succeeded.
  bool xdotool(const std::string& arguments) const {
    std::string command = "DISPLAY=" + _name + " xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

 private:
  // Xvfb writes the display number to the pipe once it accepts clients, or exits when the
  // number is in use.
  void _try_start(int number) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      std::string display = ":" + std::to_string(number);
      std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
             "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    char buffer[16];
    ssize_t got = pid > 0 ? read(ready[0], buffer, sizeof buffer) : -1;
    close(ready[0]);
    if (got > 0) {
      _pid = pid;
      _name = ":" + std::to_string(number);
    } else if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }

  pid_t _pid = -1;
  std::string _name;
};

}  // namespace vocarel::testing
