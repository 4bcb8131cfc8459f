// A misbehaving front on 127.0.0.1 for one fake service: clients are pointed at the gate, and
// the gate either forwards every byte to the fake or fails each new connection in one of the
// ways a real network fails (refused, silent, an HTTP error, garbage, an answer cut short, a
// certificate nobody trusts).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace vocarel::testing {

enum class Fault {
  none,     // forwards to the fake
  refused,  // nothing listens on the port
  stall,    // accepts and reads, never answers
  http_403,
  http_429,
  http_503,
  garbage,  // reads the request, answers bytes that are no protocol at all, closes
  cut,      // forwards, then closes once the answer's head and a few bytes after it went out
  tls,      // a TLS server with a self-signed certificate
};

// The column title of a fault in the printed matrix.
std::string fault_name(Fault fault);

// The port of a fake's address such as "ws://127.0.0.1:1234/path".
unsigned short port_of(const std::string& url);

class FaultGate {
 public:
  // Forwards to 127.0.0.1:upstream_port until a fault is set.
  explicit FaultGate(unsigned short upstream_port, Fault fault = Fault::none);
  ~FaultGate();
  FaultGate(const FaultGate&) = delete;
  FaultGate& operator=(const FaultGate&) = delete;

  // Applies to connections accepted from now on; returns once it does. Leaving `refused`
  // listens on the same port again.
  void set_fault(Fault fault);
  // How many bytes after the answer's head a `cut` lets through (default 64).
  void set_cut_after(std::size_t bytes);

  unsigned short port() const;
  // "http://127.0.0.1:PORT", with "https" (or ws/wss) when asked.
  std::string url(const std::string& scheme = "http") const;

  // Connections accepted so far, whatever happened to them.
  int connections() const;
  bool wait_connections(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace vocarel::testing
