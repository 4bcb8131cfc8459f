// A private PulseAudio sound server for the tests of the output device: null sinks stand in for
// sound cards, and a recording of each sink's monitor says what was played on it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vocarel::test {

// A child process, ended when this goes.
class Child {
 public:
  Child(const std::vector<std::string>& command, const std::filesystem::path& output) {
    std::vector<char*> argv;
    for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (_pid <= 0) return;
    ::kill(_pid, SIGTERM);
    ::waitpid(_pid, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool started() const { return _pid > 0; }

 private:
  pid_t _pid = -1;
};

inline bool on_path(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The 16-bit stereo samples of a recording from a byte offset on.
inline std::vector<std::int16_t> recorded_since(const std::filesystem::path& file, std::uintmax_t mark) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(mark));
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                           (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
  return samples;
}

class PulseServer {
 public:
  // Everything in a folder of its own, reached through its own socket: the machine's sound
  // (if it has any) is never touched, and SDL in this process finds this server alone.
  explicit PulseServer(const std::string& name)
      : _dir(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(_dir);
    std::filesystem::create_directories(_dir);
    ::setenv("HOME", _dir.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", _dir.c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + (_dir / "native").string()).c_str(), 1);
    _server = std::make_unique<Child>(
        std::vector<std::string>{
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
            "--disable-shm=yes", "-L",
            "module-native-protocol-unix auth-anonymous=1 socket=" + (_dir / "native").string()},
        _dir / "server.log");
    for (int i = 0; i < 100 && !ctl("stat > /dev/null"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~PulseServer() {
    _recorders.clear();
    _server.reset();
    std::filesystem::remove_all(_dir);
  }

  bool ready() const { return _server && _server->started() && ctl("stat > /dev/null"); }

  // A null sink whose description (the name SDL lists) is description; returns its module.
  std::string add_sink(const std::string& sink, const std::string& description) const {
    const auto out = _dir / "module.txt";
    ctl("load-module module-null-sink sink_name=" + sink +
        " sink_properties=device.description=" + description + " > " + out.string());
    std::ifstream in(out);
    std::string module;
    std::getline(in, module);
    return module;
  }
  bool remove_module(const std::string& module) const { return ctl("unload-module " + module); }
  bool set_default(const std::string& sink) const { return ctl("set-default-sink " + sink); }

  // Starts recording what the sink plays; the file grows from now on.
  std::filesystem::path record(const std::string& sink) {
    const auto file = _dir / (sink + "_" + std::to_string(_recorders.size()) + ".raw");
    _recorders.push_back(std::make_unique<Child>(
        std::vector<std::string>{"parec", "--device=" + sink + ".monitor", "--raw", "--format=s16le",
                                 "--rate=44100", "--channels=2", "--latency-msec=20"},
        file));
    return file;
  }

 private:
  bool ctl(const std::string& arguments) const {
    return std::system(("pactl " + arguments + " 2>/dev/null").c_str()) == 0;
  }

  std::filesystem::path _dir;
  std::unique_ptr<Child> _server;
  std::vector<std::unique_ptr<Child>> _recorders;
};

}  // namespace vocarel::test
