// Decoding and dispatching pushed webcast frames of 50 chat messages each, next to the
// floor: protobuf's own parse of the same bytes (and zlib's inflate for gzipped frames).
// Prints messages per second, CPU per 1,000 messages and our cost as a multiple of the floor:
// the median of per-round ratios, the two sides alternating round by round.
#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/paired_rounds.h"
#include "platform/tiktok_live/gzip.h"
#include "platform/tiktok_live/webcast.pb.h"
#include "platform/tiktok_live/webcast_codec.h"
#include "tests/tiktok/fake_tiktok.h"

using namespace vocarel;

namespace {

constexpr int MESSAGES_PER_FRAME = 50;
constexpr int FRAMES = 200;

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::vector<std::string> make_frames(bool gzipped) {
  static const char* TEXTS[] = {"oi",
                                "boa noite pessoal!",
                                "kkkkkkkkk muito bom",
                                "de onde vc é? eu sou de Recife 🌴",
                                "manda um salve pro grupo da escola, a gente assiste todo dia",
                                "❤️❤️❤️",
                                "qual o nome da música?",
                                "primeira vez aqui, já segui"};
  std::vector<std::string> frames;
  for (int f = 0; f < FRAMES; ++f) {
    std::vector<FakeEvent> events;
    for (int m = 0; m < MESSAGES_PER_FRAME; ++m) {
      const int n = f * MESSAGES_PER_FRAME + m;
      events.push_back(fake_chat("viewer_" + std::to_string(n % 997), TEXTS[n % 8]));
    }
    frames.push_back(
        encode_push_frame(encode_fetch_result(events, true, "internal_ext:bench"), 1000 + f, gzipped));
  }
  return frames;
}

// Our path: the client's decoder with a handler that touches what it is given.
double ours(const std::vector<std::string>& frames, int rounds, std::size_t& checksum) {
  LiveClientHandlers handlers;
  handlers.on_comment = [&](const LiveComment& c) { checksum += c.nickname.size() + c.text.size(); };
  WebcastDecoder decoder(handlers);
  const double start = thread_cpu_seconds();
  for (int r = 0; r < rounds; ++r) {
    for (const std::string& frame : frames) checksum += decoder.handle_frame(frame).events;
  }
  return thread_cpu_seconds() - start;
}

// The floor: the same frame, batch and chat messages parsed with protobuf alone.
double floor_parse(const std::vector<std::string>& frames, int rounds, std::size_t& checksum) {
  webcast::PushFrame frame;
  webcast::FetchResult batch;
  webcast::ChatMessage chat;
  const double start = thread_cpu_seconds();
  for (int r = 0; r < rounds; ++r) {
    for (const std::string& bytes : frames) {
      frame.ParseFromString(bytes);
      if (frame.headers_size() > 0) {
        const auto inflated = gunzip(frame.payload());
        batch.ParseFromString(*inflated);
      } else {
        batch.ParseFromString(frame.payload());
      }
      for (const auto& envelope : batch.messages()) {
        chat.ParseFromString(envelope.payload());
        checksum += chat.user().nickname().size() + chat.content().size();
      }
    }
  }
  return thread_cpu_seconds() - start;
}

// Returns whether our path stayed within twice the floor.
bool report(const char* label, bool gzipped) {
  const auto frames = make_frames(gzipped);
  std::size_t bytes = 0;
  for (const auto& f : frames) bytes += f.size();
  const int passes = 5;  // over all frames, per side and round
  const double messages = static_cast<double>(passes) * FRAMES * MESSAGES_PER_FRAME;
  std::size_t sink_ours = 0;
  std::size_t sink_floor = 0;
  ours(frames, 2, sink_ours);  // warm-up
  floor_parse(frames, 2, sink_floor);
  const auto rounds = bench::paired_rounds(
      31, [&] { return ours(frames, passes, sink_ours); },
      [&] { return floor_parse(frames, passes, sink_floor); });
  const double t_ours = rounds.median_ours_s();
  const double t_floor = rounds.median_baseline_s();
  const double ratio = rounds.median_ratio();
  std::printf("%s frames (%zu bytes avg, %d chats each):\n", label, bytes / frames.size(),
              MESSAGES_PER_FRAME);
  std::printf("  ours  : %10.0f msgs/s  %7.1f us CPU per 1000 msgs\n", messages / t_ours,
              t_ours / messages * 1e9);
  std::printf("  floor : %10.0f msgs/s  %7.1f us CPU per 1000 msgs (protobuf parse%s)\n", messages / t_floor,
              t_floor / messages * 1e9, gzipped ? " + zlib inflate" : "");
  std::printf(
      "  ratio : %.2fx the floor, median of %zu alternating rounds (per-round %.2f - %.2f; target <= 2x) "
      "%s   [checksums %zu %zu]\n",
      ratio, rounds.ratios.size(), rounds.lowest_ratio(), rounds.highest_ratio(),
      ratio <= 2.0 ? "OK" : "OVER", sink_ours % 1000, sink_floor % 1000);
  return ratio <= 2.0;
}

}  // namespace

int main() {
  const bool plain = report("plain", false);
  const bool gzipped = report("gzipped", true);
  return plain && gzipped ? 0 : 1;
}
