// The Windows test build has no TLS or audio libraries: the online voice client and the MP3
// player are replaced by ones that fail, so the catalogue and the local path link alone.
#include <stdexcept>

#include "platform/audio/mp3_player.h"
#include "platform/edge_tts/edge_tts_client.h"

namespace vocarel {

void play_mp3_file(const std::filesystem::path&, double) {
  throw std::runtime_error("MP3 playback is not part of the Windows test build");
}

namespace edge_tts {

std::string default_service_url() { return "wss://127.0.0.1:9/unused"; }
std::string default_browser_version() { return "0"; }
std::shared_ptr<ClockSkew> ClockSkew::process_wide() { return std::make_shared<ClockSkew>(); }
EdgeTtsClient::EdgeTtsClient(EdgeTtsOptions options) : _options(std::move(options)) {}
void EdgeTtsClient::save_mp3(const std::string&, const std::string&, const std::string&,
                             const std::filesystem::path&) {
  throw std::runtime_error("online voices are not part of the Windows test build");
}

}  // namespace edge_tts
}  // namespace vocarel
