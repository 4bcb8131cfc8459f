#include "platform/tiktok_live/awaitable_http.h"

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <mutex>
#include <optional>
#include <thread>

namespace vocarel {

namespace asio = boost::asio;

namespace {

// What the helper thread and the waiting coroutine share.
struct Exchange {
  std::mutex mutex;
  std::optional<HttpResponse> response;
  bool abandoned = false;  // the coroutine is gone: nobody to wake
};

// Ends the helper thread with the coroutine frame, however that frame ends: if the loop is
// torn down while the request runs, the request is cancelled and the thread joined.
struct HelperThread {
  std::shared_ptr<HttpClient> client;
  std::shared_ptr<Exchange> exchange;
  std::thread thread;

  HelperThread(std::shared_ptr<HttpClient> c, std::shared_ptr<Exchange> e, std::thread t)
      : client(std::move(c)), exchange(std::move(e)), thread(std::move(t)) {}
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;
  ~HelperThread() {
    bool answered = false;
    {
      std::lock_guard lock(exchange->mutex);
      exchange->abandoned = true;
      answered = exchange->response.has_value();
    }
    if (!answered) client->cancel();
    if (thread.joinable()) thread.join();
  }
};

}  // namespace

asio::awaitable<HttpResponse> send_awaitable(std::shared_ptr<HttpClient> client, HttpRequest request,
                                             Canceller& canceller) {
  canceller.throw_if_cancelled();
  auto executor = co_await asio::this_coro::executor;
  auto wake = std::make_shared<asio::steady_timer>(executor, asio::steady_timer::time_point::max());
  auto exchange = std::make_shared<Exchange>();
  auto scope = canceller.watch([client] { client->cancel(); });
  std::weak_ptr<asio::steady_timer> weak_wake = wake;
  HelperThread helper{
      client, exchange,
      std::thread([client, request = std::move(request), exchange, executor, weak_wake]() mutable {
        HttpResponse response = client->send(request);
        std::lock_guard lock(exchange->mutex);
        exchange->response = std::move(response);
        if (exchange->abandoned) return;
        // Timers belong to their loop's thread: the wake-up goes through the loop.
        asio::post(executor, [weak_wake] {
          if (auto timer = weak_wake.lock()) timer->cancel();
        });
      })};
  while (true) {
    {
      std::lock_guard lock(exchange->mutex);
      if (exchange->response) break;
    }
    boost::system::error_code ignored;
    co_await wake->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  }
  helper.thread.join();
  canceller.throw_if_cancelled();
  std::lock_guard lock(exchange->mutex);
  co_return std::move(*exchange->response);
}

}  // namespace vocarel
