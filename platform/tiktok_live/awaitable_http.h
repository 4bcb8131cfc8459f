// One request of the HTTP client, awaited on the attempt's loop: the blocking request runs
// on a helper thread, so the loop stays free to take a disconnect, and cancelling the
// attempt cancels the request.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "core/http_client.h"
#include "platform/tiktok_live/canceller.h"

namespace vocarel {

// Throws OperationCancelled once the canceller fired; any other outcome is the response.
// The client is cancelled for good when the attempt is, as attempts are never resumed.
boost::asio::awaitable<HttpResponse> send_awaitable(std::shared_ptr<HttpClient> client, HttpRequest request,
                                                    Canceller& canceller);

}  // namespace vocarel
