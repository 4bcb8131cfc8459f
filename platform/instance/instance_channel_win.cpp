// The show request over a named pipe that only this machine can open. The sender tells
// Windows that the listener may take the foreground: Windows keeps a background process
// from raising its window, and the launch the user just made is the foreground one.
#include <windows.h>

#include <atomic>
#include <thread>

#include "platform/instance/instance_channel.h"

namespace vocarel {
namespace {

constexpr char REQUEST[] = "show\n";
constexpr char ANSWER[] = "ok\n";
constexpr DWORD REQUEST_SIZE = sizeof REQUEST - 1;
constexpr DWORD ANSWER_SIZE = sizeof ANSWER - 1;

std::wstring pipe_name(const std::string& key) {
  return L"\\\\.\\pipe\\vocarel-instance-" + std::wstring(key.begin(), key.end());
}

bool read_exactly(HANDLE pipe, const char* expected, DWORD size) {
  char buffer[16] = {};
  DWORD got = 0;
  while (got < size) {
    DWORD n = 0;
    if (!ReadFile(pipe, buffer + got, size - got, &n, nullptr) || n == 0) return false;
    got += n;
  }
  return std::string_view(buffer, got) == std::string_view(expected, size);
}

HANDLE create_pipe(const std::wstring& name, bool first) {
  return CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                          PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 64,
                          64, 0, nullptr);
}

class PipeShowRequestListener : public ShowRequestListener {
 public:
  PipeShowRequestListener(std::wstring name, HANDLE first_pipe, std::function<void()> on_request)
      : _name(std::move(name)),
        _pipe(first_pipe),
        _on_request(std::move(on_request)),
        _thread([this] { _run(); }) {}

  ~PipeShowRequestListener() override {
    _stopping = true;
    // A connection of our own wakes the thread out of ConnectNamedPipe; again until it has
    // ended, since it may be between two pipes when the first one arrives.
    while (!_ended) {
      HANDLE wake =
          CreateFileW(_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (wake != INVALID_HANDLE_VALUE) CloseHandle(wake);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    _thread.join();
  }

 private:
  void _run() {
    _serve();
    _ended = true;
  }

  void _serve() {
    HANDLE pipe = _pipe;
    while (pipe != INVALID_HANDLE_VALUE) {
      const bool connected = ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
      if (_stopping) {
        CloseHandle(pipe);
        return;
      }
      if (connected && read_exactly(pipe, REQUEST, REQUEST_SIZE)) {
        _on_request();
        DWORD written = 0;
        WriteFile(pipe, ANSWER, ANSWER_SIZE, &written, nullptr);
        FlushFileBuffers(pipe);
      }
      DisconnectNamedPipe(pipe);
      CloseHandle(pipe);
      pipe = create_pipe(_name, false);
    }
  }

  std::wstring _name;
  HANDLE _pipe;
  std::function<void()> _on_request;
  std::atomic<bool> _stopping{false};
  std::atomic<bool> _ended{false};
  std::thread _thread;  // last: it starts once the members it uses exist
};

}  // namespace

std::unique_ptr<ShowRequestListener> listen_for_show_requests(const std::string& key,
                                                              std::function<void()> on_request) {
  std::wstring name = pipe_name(key);
  // The first instance of the name only: a pipe another process made is not ours to serve.
  HANDLE pipe = create_pipe(name, true);
  if (pipe == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<PipeShowRequestListener>(std::move(name), pipe, std::move(on_request));
}

bool send_show_request(const std::string& key, std::chrono::milliseconds patience) {
  const std::wstring name = pipe_name(key);
  const auto give_up = std::chrono::steady_clock::now() + patience;
  do {
    HANDLE pipe =
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_PIPE_BUSY) WaitNamedPipeW(name.c_str(), 500);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    ULONG server = 0;
    if (GetNamedPipeServerProcessId(pipe, &server)) AllowSetForegroundWindow(server);
    DWORD written = 0;
    const bool answered =
        WriteFile(pipe, REQUEST, REQUEST_SIZE, &written, nullptr) && read_exactly(pipe, ANSWER, ANSWER_SIZE);
    CloseHandle(pipe);
    if (answered) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < give_up);
  return false;
}

}  // namespace vocarel
