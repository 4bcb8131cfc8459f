// libcurl loaded on first use: a missing or wrong library turns into request errors the
// caller can show, and a good one is loaded once. A good load is kept for the rest of the
// process, so the cases where loading fails run in a new process of their own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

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

// Runs the check in a new run of this test program, where no libcurl has been loaded yet
// whatever ran before in this one. The check returns what went wrong, empty when nothing did.
void expect_in_fresh_process(const std::function<std::string()>& check) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fork would inherit a loaded library
  EXPECT_EXIT(
      {
        const std::string problems = check();
        std::fputs(problems.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(problems.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

std::string unless_found(const std::string& text, const std::string& expected) {
  return text.find(expected) == std::string::npos ? "expected \"" + expected + "\" in \"" + text + "\"\n"
                                                  : std::string();
}

TEST(CurlLoader, UnloadableLibraryIsReportedAndRetried) {
  expect_in_fresh_process([] {
    std::string problems;
    // The second library is tried although the first failed: a failure is not kept.
    for (const auto& [library, expected] :
         {std::pair{"/nonexistent/libcurl.so.4", "cannot load /nonexistent/libcurl.so.4"},
          std::pair{"libm.so.6", "libcurl lacks curl_global_init"}}) {
      ::setenv("VOCAREL_LIBCURL", library, 1);
      problems += unless_found(load_error(), expected);
    }
    return problems;
  });
}

TEST(CurlLoader, RequestsFailWithAMessageWhenTheLibraryIsMissing) {
  expect_in_fresh_process([] {
    ::setenv("VOCAREL_LIBCURL", "/nonexistent/libcurl.so.4", 1);
    // Nothing is sent: the load fails before any connection is tried.
    const HttpResponse response = make_http_client()->get("http://127.0.0.1:9/", {});
    std::string problems = response.completed ? "the request completed\n" : "";
    if (response.error.rfind("HTTP is unavailable: cannot load /nonexistent/libcurl.so.4", 0) != 0)
      problems += "request error: " + response.error + "\n";

    WebSpeechSettings settings;
    settings.url = "http://127.0.0.1:9/";
    const WebSpeechClient client(settings);
    set_language("en");  // the recognizer words its failure in the interface language
    try {
      client.transcribe("fLaC", 16000, "en-US");
      problems += "the recognizer raised no error\n";
    } catch (const RequestError& error) {
      problems += unless_found(error.what(), "Recognition is unavailable: cannot load");
    }
    return problems;
  });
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
