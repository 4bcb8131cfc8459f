// Decoding and dispatching pushed webcast frames of 50 chat messages each, next to the
// floor: protobuf's own parse of the same bytes (and zlib's inflate for gzipped frames).
// Prints messages per second, CPU per 1,000 messages and our cost as a multiple of the floor:
// the median of per-round ratios, the two sides alternating round by round. Two kinds of
// chat: the fake's lean ones (about 220 bytes), and real-size ones laid out as a live's are
// (three avatar sizes of signed CDN links, badges, the sec_uid, follow counts, the chat's
// display fields: about 2.9 KB each, thirteen times the lean ones), where most of the CPU goes in a real
// live.
#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/paired_rounds.h"
#include "platform/tiktok_live/gzip.h"
#include "platform/tiktok_live/webcast.pb.h"
#include "platform/tiktok_live/webcast_codec.h"
#include "tests/tiktok/fake_tiktok.h"
#include "tests/tiktok/wire.h"

using namespace vocarel;

namespace {

constexpr int MESSAGES_PER_FRAME = 50;
constexpr int FRAMES = 200;

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Letters that differ from user to user, as a CDN's signatures and ids do, so gzip finds
// only the repetition a real frame has.
std::string hex_of(std::uint64_t seed, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    out.push_back("0123456789abcdef"[(seed >> 60) & 15]);
  }
  return out;
}

WireWriter image(std::uint64_t seed, int size) {
  WireWriter model;
  for (const char* host : {"p16-sign-va", "p77-sign-va"}) {
    model.bytes(
        1, std::string("https://") + host + ".tiktokcdn.com/tos-maliva-avt-0068/" + hex_of(seed, 32) +
               "~tplv-tiktok-shrink:" + std::to_string(size) + ":" + std::to_string(size) +
               ".webp?lk3s=a5d48078&nonce=" + hex_of(seed + 1, 5) + "&refresh_token=" + hex_of(seed + 2, 32) +
               "&x-expires=1767312000&x-signature=" + hex_of(seed + 3, 28) + "%3D&shp=a5d48078&idc=useast5");
  }
  model.bytes(2, "tos-maliva-avt-0068/" + hex_of(seed, 32));
  return model;
}

FakeEvent real_size_chat(const std::string& nickname, const std::string& text, std::uint64_t n) {
  WireWriter user;
  user.varint(1, 6900000000000000001ull + n * 7919)
      .varint(2, 1000000 + n)
      .bytes(3, nickname)
      .bytes(5, "live todo dia às 20h ð® segue aí")
      .message(9, image(n, 100))
      .message(10, image(n, 720))
      .message(11, image(n, 1080));
  WireWriter follow;
  follow.varint(1, 120 + n % 400).varint(2, 3000 + n % 9000).varint(3, n % 2);
  user.message(22, follow).bytes(38, "handle_" + nickname).bytes(46, "MS4wLjABAAAA" + hex_of(n + 9, 64));
  for (int b = 0; b < 3; ++b) {
    WireWriter badge_image;
    badge_image
        .bytes(1, "https://p16-webcast.tiktokcdn.com/webcast-va/grade_badge_icon_lite_lv" +
                      std::to_string(10 + b * 5) + "_v1.png~tplv-obj.image")
        .bytes(2, "webcast-va/grade_badge_icon_lite_lv" + std::to_string(10 + b * 5) + "_v1.png");
    WireWriter badge;
    badge.varint(1, 1 + b).message(2, badge_image).bytes(3, "Level " + std::to_string(10 + b * 5));
    badge.bytes(4, R"({"level":")" + std::to_string(10 + b * 5) + R"(","privilege_id":")" +
                       hex_of(n + b, 19) + R"(","data_version":"2"})");
    user.message(64, badge);
  }
  WireWriter common;
  common.bytes(1, "WebcastChatMessage")
      .varint(2, 7400000000000000000ull + n)
      .varint(3, 7312345678901234567ull)
      .varint(4, 1760000000000ull + n * 37)
      .varint(6, 1)
      .boolean(7, true);
  WireWriter area;
  area.varint(2, n % 1000).bytes(3, "user_label_" + std::to_string(n % 5));
  WireWriter chat;
  chat.message(1, common).message(2, user).bytes(3, text).bytes(14, "pt").message(20, area);
  return {"WebcastChatMessage", chat.data()};
}

std::vector<std::string> make_frames(bool gzipped, bool real_size) {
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
      const std::string name = "viewer_" + std::to_string(n % 997);
      events.push_back(real_size ? real_size_chat(name, TEXTS[n % 8], static_cast<std::uint64_t>(n))
                                 : fake_chat(name, TEXTS[n % 8]));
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
bool report(const char* label, bool gzipped, bool real_size) {
  const auto frames = make_frames(gzipped, real_size);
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
  std::printf("%s frames of %s chats (%zu bytes avg, %d chats each):\n", label,
              real_size ? "real-size" : "lean", bytes / frames.size(), MESSAGES_PER_FRAME);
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
  bool ok = true;
  ok &= report("plain", false, false);
  ok &= report("gzipped", true, false);
  ok &= report("plain", false, true);
  ok &= report("gzipped", true, true);
  return ok ? 0 : 1;
}
