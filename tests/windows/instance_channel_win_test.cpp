// The show request over the named pipe, under Wine: answered while a listener runs, once per
// request, and refused quickly once it is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/instance/instance_channel.h"

namespace vocarel {
namespace {

TEST(InstanceChannelWin, ARequestIsAnsweredOnlyWhileTheListenerRuns) {
  const std::string key = instance_channel_key("C:/Users/ana/AppData/Roaming/Zephra42Vocarel-test");
  std::atomic<int> requests{0};
  {
    auto listener = listen_for_show_requests(key, [&] { ++requests; });
    ASSERT_NE(listener, nullptr);
    // The name is this listener's: a second one cannot take it over.
    EXPECT_EQ(listen_for_show_requests(key, [] {}), nullptr);
    EXPECT_TRUE(send_show_request(key, std::chrono::seconds(5)));
    EXPECT_TRUE(send_show_request(key, std::chrono::seconds(5)));
    EXPECT_EQ(requests.load(), 2);
  }
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_FALSE(send_show_request(key, std::chrono::milliseconds(300)));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
  // Other folders, other names.
  EXPECT_NE(instance_channel_key("C:/a"), instance_channel_key("C:/b"));
}

}  // namespace
}  // namespace vocarel
