#include "platform/youtube_chat/youtube_site.h"

#ifndef VOCAREL_DEFAULT_YOUTUBE_BASE_URL
#define VOCAREL_DEFAULT_YOUTUBE_BASE_URL "https://www.youtube.com"
#endif

namespace vocarel {

std::string trim_base_url(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::string default_youtube_base_url() { return trim_base_url(VOCAREL_DEFAULT_YOUTUBE_BASE_URL); }

}  // namespace vocarel
