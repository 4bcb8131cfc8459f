// The program's HTTP client, over libcurl (loaded by the first request, see curl_loader).
#pragma once

#include <memory>

#include "core/http_client.h"

namespace vocarel {

std::shared_ptr<HttpClient> make_http_client(const HttpOptions& options = {});

}  // namespace vocarel
