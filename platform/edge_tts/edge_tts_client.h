// Our client of Microsoft Edge's online read-aloud voices: one TLS WebSocket per phrase, the
// speech.config and ssml requests, and the MP3 audio frames handed on as they arrive (or
// collected until the turn ends).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/edge_tts/edge_tts_protocol.h"

namespace vocarel::edge_tts {

// The failures a streamer can act on, told apart from the rest.
enum class EdgeTtsFailure {
  refused,      // HTTP 403 for every token scheme, even after the clock correction
  unreachable,  // the service could not be reached (name, connection, TLS, time-out)
  no_audio,     // the turn ended without speech
  other,
};

class EdgeTtsError : public std::runtime_error {
 public:
  EdgeTtsError(EdgeTtsFailure kind, const std::string& what) : std::runtime_error(what), _kind(kind) {}
  EdgeTtsFailure kind() const { return _kind; }

 private:
  EdgeTtsFailure _kind;
};

struct EdgeTtsTimings {
  int connect_timeout_ms = 10'000;    // resolve, TCP, TLS and the WebSocket upgrade together
  int frame_gap_timeout_ms = 60'000;  // longest silence of the service between two frames
};

// Correction of our clock against the service's, learnt from the Date of a refused upgrade and
// kept for the rest of the run.
class ClockSkew {
 public:
  std::int64_t seconds() const { return _seconds.load(); }
  void adjust(std::int64_t delta_s) { _seconds.fetch_add(delta_s); }
  static std::shared_ptr<ClockSkew> process_wide();

 private:
  std::atomic<std::int64_t> _seconds{0};
};

// The token scheme the service accepted last, so that the next phrase starts with it instead of
// being refused again; 0 until one has been accepted.
class TokenSchemeMemory {
 public:
  explicit TokenSchemeMemory(int number = 0) : _number(number) {}
  int number() const { return _number.load(); }
  void remember(int number) { _number.store(number); }
  static std::shared_ptr<TokenSchemeMemory> process_wide();

 private:
  std::atomic<int> _number;
};

struct EdgeTtsOptions {
  // Empty: each scheme's own endpoint. Otherwise its scheme, host and port take the place of
  // every scheme's (ws:// is accepted, for local test servers); each scheme keeps its own path.
  std::string service_url;
  std::string browser_version = std::string(EDGE_BROWSER_VERSION);
  // The scheme the user named with the version ("2-143.0.3650.75"): tried first. A number the
  // table does not know is tried on the first scheme's endpoint.
  std::optional<int> first_scheme;
  EdgeTtsTimings timings;
  std::shared_ptr<ClockSkew> skew = ClockSkew::process_wide();
  std::shared_ptr<TokenSchemeMemory> schemes = TokenSchemeMemory::process_wide();
  // Told the number of a scheme the service accepted when it is not the one remembered, so
  // that it can be kept for the next run. Called on the thread that synthesizes.
  std::function<void(int scheme)> on_scheme_accepted;
};

// Takes the MP3 bytes of one audio frame, on the thread that synthesizes.
using AudioCallback = std::function<void(std::span<const std::uint8_t> mp3)>;

class EdgeTtsClient {
 public:
  explicit EdgeTtsClient(EdgeTtsOptions options = {});

  // The MP3 speech of text in voice (a short name such as "pt-BR-AntonioNeural") at rate ("+0%").
  // Throws std::runtime_error on every failure, including a turn that brought no audio; an
  // EdgeTtsError for the kinds it names.
  std::string synthesize(const std::string& text, const std::string& voice, const std::string& rate);
  // synthesize, then the file written whole; nothing is written when synthesis fails.
  void save_mp3(const std::string& text, const std::string& voice, const std::string& rate,
                const std::filesystem::path& mp3_path);
  // synthesize, with each audio frame's bytes handed to on_audio as it arrives instead of
  // returned at the end; returns when the turn has ended. What on_audio throws ends the
  // connection and is passed on.
  void stream(const std::string& text, const std::string& voice, const std::string& rate,
              const AudioCallback& on_audio);

 private:
  // The schemes in the order this phrase tries them: the user's, the remembered, the table's.
  std::vector<TokenScheme> _scheme_order() const;
  std::string _converse(const std::string& text, const std::string& voice, const std::string& rate,
                        const AudioCallback* on_audio);

  EdgeTtsOptions _options;
};

}  // namespace vocarel::edge_tts
