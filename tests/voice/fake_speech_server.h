// A stand-in for the web speech service on 127.0.0.1: records each recognition request and
// answers with whatever the test set, in the service's own line-per-result format.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vocarel::testing {

struct SpeechRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> query;  // decoded
  std::string content_type;
  std::string body;
};

// The service's answer for a transcript: an empty first result, then the hypotheses.
std::string speech_answer(const std::string& transcript);

class FakeSpeechServer {
 public:
  FakeSpeechServer();
  ~FakeSpeechServer();
  FakeSpeechServer(const FakeSpeechServer&) = delete;
  FakeSpeechServer& operator=(const FakeSpeechServer&) = delete;

  // http://127.0.0.1:<port>/speech-api/v2/recognize
  std::string url() const;
  void answer_with(int status, std::string body);
  // Holds every answer back this long (the server stays responsive to shutdown).
  void delay_answers(std::chrono::milliseconds delay);

  std::vector<SpeechRequest> requests() const;
  bool wait_for_requests(std::size_t count,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

// A loopback address on which nothing listens, so connecting is refused.
std::string refused_url();

}  // namespace vocarel::testing
