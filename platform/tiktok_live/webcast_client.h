// Our TikTok LIVE client: finds the account's live room, has the first chat fetch signed by
// a sign server, then follows the room's webcast WebSocket until the connection ends.
#pragma once

#include <memory>
#include <string>

#include "core/live_client.h"
#include "platform/tiktok_live/tiktok_live_settings.h"

namespace vocarel {

class WebcastLiveClient : public TikTokLiveClient {
 public:
  WebcastLiveClient(std::string unique_name, TikTokLiveSettings settings);
  ~WebcastLiveClient() override;

  void set_handlers(LiveClientHandlers handlers) override;
  void async_connect(boost::asio::io_context& loop, std::function<void(ConnectResult)> done) override;
  void async_disconnect(std::function<void()> done) override;

  struct Impl;

 private:
  std::shared_ptr<Impl> _impl;
};

TikTokLiveClientFactory make_webcast_client_factory(TikTokLiveSettings settings);

}  // namespace vocarel
