// libcurl loaded on first use: a missing or wrong library turns into request errors the
// caller can show, and a good one is loaded once. Cases run in this order in one process,
// because a successful load is kept for the rest of the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/i18n.h"
#include "core/recognizer.h"
#include "platform/curl_loader/curl_api.h"
#include "platform/http/curl_http_client.h"
#include "platform/recognizer/web_speech_client.h"

namespace vocarel {
namespace {

std::string load_error() {
  try {
    curl_api();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return {};
}

TEST(CurlLoader, UnloadableLibraryIsReportedAndRetried) {
  struct Case {
    const char* library;
    const char* expected;
  };
  for (const Case& c : {Case{"/nonexistent/libcurl.so.4", "cannot load /nonexistent/libcurl.so.4"},
                        Case{"libm.so.6", "libcurl lacks curl_global_init"}}) {
    SCOPED_TRACE(c.library);
    ::setenv("VOCAREL_LIBCURL", c.library, 1);
    EXPECT_NE(load_error().find(c.expected), std::string::npos) << load_error();
  }
}

TEST(CurlLoader, RequestsFailWithAMessageWhenTheLibraryIsMissing) {
  ::setenv("VOCAREL_LIBCURL", "/nonexistent/libcurl.so.4", 1);
  // Nothing is sent: the load fails before any connection is tried.
  const HttpResponse response = make_http_client()->get("http://127.0.0.1:9/", {});
  EXPECT_FALSE(response.completed);
  EXPECT_EQ(response.error.rfind("HTTP is unavailable: cannot load /nonexistent/libcurl.so.4", 0), 0u)
      << response.error;

  WebSpeechSettings settings;
  settings.url = "http://127.0.0.1:9/";
  const WebSpeechClient client(settings);
  set_language("en");  // the recognizer words its failure in the interface language
  try {
    client.transcribe("fLaC", 16000, "en-US");
    ADD_FAILURE() << "no error";
  } catch (const RequestError& error) {
    EXPECT_NE(std::string(error.what()).find("Recognition is unavailable: cannot load"), std::string::npos)
        << error.what();
  }
  set_language("pt");
}

TEST(CurlLoader, SystemLibraryLoadsOnceAndWorks) {
  ::unsetenv("VOCAREL_LIBCURL");
  const CurlApi& api = curl_api();
  EXPECT_EQ(&curl_api(), &api);
  CURL* handle = api.easy_init();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(api.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, 5L), CURLE_OK);
  long status = -1;
  EXPECT_EQ(api.easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status), CURLE_OK);
  EXPECT_EQ(status, 0);
  api.easy_cleanup(handle);
}

}  // namespace
}  // namespace vocarel
