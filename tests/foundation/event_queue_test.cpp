// The window sleeps until ui_queue calls it: a missed wake-up leaves a comment unseen until
// the next record, and a wake-up per record floods the event loop in a burst.
#include "core/event_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vocarel {
namespace {

MessageEvent comment(const std::string& author, int number) {
  return MessageEvent{"tiktok", RecordKind::comment, author, std::to_string(number)};
}

TEST(EventQueueWake, OncePerBatchAndAgainAfterTheConsumerFoundItEmpty) {
  EventQueue queue;
  int wakes = 0;
  queue.put(comment("a", 0));
  queue.set_wake([&] { ++wakes; });
  EXPECT_EQ(wakes, 1) << "records already waiting call the new consumer at once";
  queue.put(comment("a", 1));
  EXPECT_EQ(wakes, 1) << "the consumer has not come yet: no second call";

  ASSERT_TRUE(queue.get_nowait());  // a turn that ran out of time leaves one behind
  queue.put(comment("a", 2));
  EXPECT_EQ(wakes, 1) << "the queue was never found empty, the consumer comes back by itself";
  while (queue.get_nowait()) {
  }
  queue.put(comment("a", 3));
  EXPECT_EQ(wakes, 2);

  queue.set_wake({});
  while (queue.get_nowait()) {
  }
  queue.put(comment("a", 4));
  EXPECT_EQ(wakes, 2) << "no consumer, no call";
}

// Producers on four threads and a consumer that sleeps until it is called: every record
// arrives, each producer's in order, and the consumer is never left asleep with records.
TEST(EventQueueWake, NoRecordWaitsForAWakeUpThatNeverComes) {
  EventQueue queue;
  std::mutex mutex;
  std::condition_variable called;
  bool woken = false;
  int wakes = 0;
  queue.set_wake([&] {
    std::lock_guard lock(mutex);
    woken = true;
    ++wakes;
    called.notify_one();
  });

  constexpr int PRODUCERS = 4, EACH = 5000;
  std::vector<std::thread> producers;
  for (int p = 0; p < PRODUCERS; ++p)
    producers.emplace_back([&queue, p] {
      for (int i = 0; i < EACH; ++i) {
        queue.put(comment(std::to_string(p), i));
        if (i % 97 == 0) std::this_thread::yield();
      }
    });

  std::map<std::string, int> next;
  int received = 0;
  bool stalled = false;
  while (received < PRODUCERS * EACH && !stalled) {
    {
      std::unique_lock lock(mutex);
      stalled = !called.wait_for(lock, std::chrono::seconds(10), [&] { return woken; });
      woken = false;
    }
    while (auto event = queue.get_nowait()) {
      const auto& record = std::get<MessageEvent>(*event);
      EXPECT_EQ(record.text, std::to_string(next[record.author]++)) << "producer " << record.author;
      ++received;
    }
  }
  for (auto& producer : producers) producer.join();
  EXPECT_FALSE(stalled) << "records waited with the consumer asleep; " << received << " arrived";
  EXPECT_EQ(received, PRODUCERS * EACH);
  EXPECT_LT(wakes, PRODUCERS * EACH) << "one call per batch, not per record";
}

}  // namespace
}  // namespace vocarel
