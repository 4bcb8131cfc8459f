// The service addresses and keys read once at start: the settings file's hand-set members,
// then the environment over them.
#include "core/runtime_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace vocarel {
namespace {

// Builds a lookup that owns its variables: the map is moved into the lambda, so the function stays
// valid after this call returns.
EnvironmentLookup environment_of(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
    const auto it = variables.find(name);
    // A missing variable gives nullopt, which differs from one that is set but empty; the tests
    // below use both.
    if (it == variables.end()) return std::nullopt;
    return it->second;
  };
}

// Passed wherever only the settings file matters, so that variables set on the machine running the
// tests cannot change the result.
const EnvironmentLookup NO_ENVIRONMENT = environment_of({});

TEST(RuntimeSettings, NothingGivenLeavesEveryDefaultInPlace) {
  // An empty string is how a text member says that nothing was given; the pointers below let one
  // loop check them.
  const RuntimeSettings none = read_runtime_settings(nlohmann::ordered_json::object(), NO_ENVIRONMENT);
  for (const std::string* value :
       {&none.youtube_base_url, &none.tiktok_web_url, &none.tiktok_api_url, &none.tiktok_sign_url,
        &none.tiktok_sign_api_key, &none.edge_tts_url, &none.edge_browser_version, &none.speech_url,
        &none.speech_api_key, &none.twitch_irc_url})
    EXPECT_TRUE(value->empty()) << *value;
}

TEST(RuntimeSettings, TikTokMembersOfTheSettingsFileThenTheEnvironment) {
  // The blanks around the address are there to be trimmed.
  const nlohmann::ordered_json config = {{"tiktok_sign_server", " https://sign.example.org "},
                                         {"tiktok_sign_api_key", "k3y"}};
  const RuntimeSettings configured = read_runtime_settings(config, NO_ENVIRONMENT);
  EXPECT_EQ(configured.tiktok_sign_url, "https://sign.example.org");
  EXPECT_EQ(configured.tiktok_sign_api_key, "k3y");

  // A member of the wrong type counts as not given and raises no error. The same goes for settings
  // that are an array instead of an object, and for an address made only of blanks.
  const nlohmann::ordered_json wrong = {{"tiktok_sign_server", 5}, {"tiktok_sign_api_key", nullptr}};
  EXPECT_EQ(read_runtime_settings(wrong, NO_ENVIRONMENT).tiktok_sign_url, "");
  EXPECT_EQ(read_runtime_settings(wrong, NO_ENVIRONMENT).tiktok_sign_api_key, "");
  EXPECT_EQ(read_runtime_settings(nlohmann::ordered_json::array(), NO_ENVIRONMENT).tiktok_sign_url, "");
  EXPECT_EQ(read_runtime_settings({{"tiktok_sign_server", "  "}}, NO_ENVIRONMENT).tiktok_sign_url, "");

  const RuntimeSettings overridden =
      read_runtime_settings(config, environment_of({{ENV_TIKTOK_WEB_URL, "http://127.0.0.1:1"},
                                                    {ENV_TIKTOK_API_URL, " http://127.0.0.1:2\n"},
                                                    {ENV_TIKTOK_SIGN_URL, "http://127.0.0.1:3"}}));
  EXPECT_EQ(overridden.tiktok_web_url, "http://127.0.0.1:1");
  EXPECT_EQ(overridden.tiktok_api_url, "http://127.0.0.1:2");
  EXPECT_EQ(overridden.tiktok_sign_url, "http://127.0.0.1:3");
  // Each variable replaces only its own member: the address now comes from the environment while
  // the key is still the one from the file.
  EXPECT_EQ(overridden.tiktok_sign_api_key, "k3y");

  // A blank variable does not hide the settings file's sign server.
  EXPECT_EQ(read_runtime_settings(config, environment_of({{ENV_TIKTOK_SIGN_URL, " "}})).tiktok_sign_url,
            "https://sign.example.org");
}

TEST(RuntimeSettings, SpeechKeyComesFromTheSettingsFileWhenItIsANonEmptyString) {
  // Unlike the addresses, the key keeps its surrounding blanks. An empty string, a number, null or
  // settings that are not an object all leave it empty.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"speech_api_key": "my-own-key", "volume": 1.0})", "my-own-key"},
      {R"({"speech_api_key": " spaced "})", " spaced "},  // a key is taken as typed
      {R"({"volume": 1.0})", ""},
      {R"({"speech_api_key": ""})", ""},
      {R"({"speech_api_key": 42})", ""},
      {R"({"speech_api_key": null})", ""},
      {R"([1, 2])", ""},
  };
  for (const auto& [config, key] : cases)
    EXPECT_EQ(read_runtime_settings(nlohmann::ordered_json::parse(config), NO_ENVIRONMENT).speech_api_key,
              key)
        << config;
}

TEST(RuntimeSettings, BrowserVersionOfTheSettingsFileUnderTheEnvironment) {
  // The raw strings keep \n and \r\n as JSON escapes, so parsing turns them into real line breaks.
  // One at the end is trimmed away and the version is accepted; one in the middle makes the whole
  // value invalid, and nothing of it is kept. A hyphen is accepted only between a number and a
  // version: "-143.0" lacks the first and "2-x" the second.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"edge_browser_version": "144.0.3719.92"})", "144.0.3719.92"},
      {R"({"edge_browser_version": " 144.0.1.2\n"})", "144.0.1.2"},
      {R"({"edge_browser_version": ""})", ""},
      {R"({"edge_browser_version": 144})", ""},
      // It would end up in a header and a query: only a version number is taken.
      {R"({"edge_browser_version": "144.0\r\nX-Injected: 1"})", ""},
      {R"({"edge_browser_version": "144.0&Sec-MS-GEC=0"})", ""},
      {R"({"edge_browser_version": "v144"})", ""},
      // The token scheme may come in front, as Sec-MS-GEC-Version carries it.
      {R"({"edge_browser_version": "2-143.0.3650.75"})", "2-143.0.3650.75"},
      {R"({"edge_browser_version": "-143.0"})", ""},
      {R"({"edge_browser_version": "2-x"})", ""},
  };
  for (const auto& [config, version] : cases)
    EXPECT_EQ(
        read_runtime_settings(nlohmann::ordered_json::parse(config), NO_ENVIRONMENT).edge_browser_version,
        version)
        << config;
  // A valid version in the file lets the two checks below tell an override from a fallback.
  const auto config = nlohmann::ordered_json::parse(R"({"edge_browser_version": "144.0.1.2"})");
  EXPECT_EQ(read_runtime_settings(config, environment_of({{ENV_EDGE_BROWSER_VERSION, "150.0.1.2"}}))
                .edge_browser_version,
            "150.0.1.2");
  // The rule for version numbers applies to the environment as well: a value that breaks it is
  // ignored, and the file's version stays instead of being emptied.
  EXPECT_EQ(read_runtime_settings(config, environment_of({{ENV_EDGE_BROWSER_VERSION, "bad version"}}))
                .edge_browser_version,
            "144.0.1.2");
}

TEST(RuntimeSettings, StoredSpeechMembersAndTheSignServersInTheOrderTheyAreTried) {
  // These defaults are what the wrongly typed members further down must fall back to.
  const RuntimeSettings defaults = read_runtime_settings(nlohmann::ordered_json::object(), NO_ENVIRONMENT);
  EXPECT_EQ(defaults.edge_token_scheme, 0);
  EXPECT_TRUE(defaults.online_voice_fallback);
  EXPECT_TRUE(defaults.tiktok_sign_urls.empty());

  const RuntimeSettings stored = read_runtime_settings(
      nlohmann::ordered_json::parse(R"({"edge_token_scheme": 2, "online_voice_fallback": false,
          "tiktok_sign_server": "https://mine.example/",
          "tiktok_sign_servers": ["https://a.example", 7, " https://mine.example ", "https://b.example/"]})"),
      NO_ENVIRONMENT);
  EXPECT_EQ(stored.edge_token_scheme, 2);
  EXPECT_FALSE(stored.online_voice_fallback);
  // The single server comes first, then the list in its own order. Of the five entries given, 7 is
  // dropped as no string, and the second "mine" is dropped because, once blanks and the final
  // slash are removed, it equals the first. That leaves three, all without a trailing slash.
  EXPECT_EQ(stored.tiktok_sign_urls,
            (std::vector<std::string>{"https://mine.example", "https://a.example", "https://b.example"}));

  const RuntimeSettings odd = read_runtime_settings(
      nlohmann::ordered_json::parse(R"({"edge_token_scheme": "2", "online_voice_fallback": "no"})"),
      NO_ENVIRONMENT);
  // Types are not converted: the string "2" is no number and "no" is no boolean. Both members keep
  // their defaults, so the fallback stays on although the text says "no".
  EXPECT_EQ(odd.edge_token_scheme, 0);
  EXPECT_TRUE(odd.online_voice_fallback);

  // The environment's list replaces the file's, for whole-program runs against local signers.
  const RuntimeSettings local = read_runtime_settings(
      nlohmann::ordered_json::parse(R"({"tiktok_sign_servers": ["https://a.example"]})"),
      environment_of({{ENV_TIKTOK_SIGN_URL, "http://127.0.0.1:5, http://127.0.0.1:6"}}));
  // One variable can carry several servers, split at commas and trimmed: the blank after the comma
  // is gone. Nothing of the file's list is added behind them.
  EXPECT_EQ(local.tiktok_sign_urls, (std::vector<std::string>{"http://127.0.0.1:5", "http://127.0.0.1:6"}));
  // The single member holds the first of the list, so code that reads only one address gets the
  // one tried first.
  EXPECT_EQ(local.tiktok_sign_url, "http://127.0.0.1:5");
}

TEST(RuntimeSettings, EnvironmentPointsTheServicesElsewhere) {
  // The variables exist but are empty, which has the same effect as not setting them.
  const RuntimeSettings empty = read_runtime_settings(
      {}, environment_of({{ENV_SPEECH_URL, ""}, {ENV_EDGE_TTS_URL, ""}, {ENV_YOUTUBE_BASE_URL, ""}}));
  EXPECT_EQ(empty.speech_url, "");
  EXPECT_EQ(empty.edge_tts_url, "");
  EXPECT_EQ(empty.youtube_base_url, "");

  const RuntimeSettings local = read_runtime_settings(
      {}, environment_of({{ENV_SPEECH_URL, "http://127.0.0.1:9/speech-api/v2/recognize"},
                          {ENV_EDGE_TTS_URL, "ws://127.0.0.1:8/tts"},
                          {ENV_EDGE_BROWSER_VERSION, "150.0.1.2"},
                          {ENV_YOUTUBE_BASE_URL, "http://127.0.0.1:7//"},
                          {ENV_TWITCH_IRC_URL, " ws://127.0.0.1:6/ "},
                          {ENV_KICK_PUSHER_URL, "ws://127.0.0.1:5/app/k?protocol=7"},
                          {ENV_KICK_API_URL, "http://127.0.0.1:4"}}));
  EXPECT_EQ(local.speech_url, "http://127.0.0.1:9/speech-api/v2/recognize");
  EXPECT_EQ(local.edge_tts_url, "ws://127.0.0.1:8/tts");
  EXPECT_EQ(local.edge_browser_version, "150.0.1.2");
  // All trailing slashes go, not just one: the value given ends in two.
  EXPECT_EQ(local.youtube_base_url, "http://127.0.0.1:7");
  // Here only the blanks are trimmed and the final slash stays, unlike in the YouTube address. The
  // Pusher address below likewise keeps its path and query unchanged.
  EXPECT_EQ(local.twitch_irc_url, "ws://127.0.0.1:6/");
  EXPECT_EQ(local.kick_pusher_url, "ws://127.0.0.1:5/app/k?protocol=7");
  EXPECT_EQ(local.kick_api_url, "http://127.0.0.1:4");
}

TEST(RuntimeSettings, TheProcessEnvironmentIsTheDefaultSource) {
  ::setenv(ENV_EDGE_BROWSER_VERSION, "151.0.0.0", 1);
  // Called without a lookup, so the real process environment is read. That is state shared by the
  // whole test program, which is why the variable is removed again right after this check.
  EXPECT_EQ(read_runtime_settings({}).edge_browser_version, "151.0.0.0");
  ::unsetenv(ENV_EDGE_BROWSER_VERSION);
  // The second call sees the removal, so the environment is read at each call and not remembered
  // from the first.
  EXPECT_EQ(read_runtime_settings({}).edge_browser_version, "");
  // An unset variable has to come back as nullopt and not as an empty string, as with the lookups
  // made by environment_of.
  EXPECT_EQ(process_environment(ENV_EDGE_BROWSER_VERSION), std::nullopt);
}

}  // namespace
}  // namespace vocarel
