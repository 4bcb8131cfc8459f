// The readers of YouTube's pages and chat answers, on the shared captures and on small
// pages that show one rule each; and the text helpers they rely on.
#include <gtest/gtest.h>

#include "base/json/json_depth.h"
#include "base/net/url.h"
#include "base/youtube_page/youtube_page.h"
#include "platform/http/utf8_text.h"
#include "platform/youtube_chat/chat_answer.h"
#include "tests/youtube/fixture_files.h"

namespace vocarel::testing {
namespace {

using nlohmann::json;

const std::string& live_page() {
  static const std::string page = read_youtube_fixture(LIVE_WATCH_PAGE);
  return page;
}

std::vector<ChatItem> comments_of(const ChatAnswer& answer) {
  std::vector<ChatItem> items;
  for (const auto& action : answer.actions)
    if (action.kind == ChatAction::Kind::comment) items.push_back(action.item);
  return items;
}

// An answer that carries the given actions.
std::string answer_with(const json& actions) {
  return json{
      {"continuationContents",
       {{"liveChatContinuation",
         {{"continuations",
           json::array({{{"timedContinuationData", {{"timeoutMs", 500}, {"continuation", "next"}}}}})},
          {"actions", actions}}}}}}
      .dump();
}

json text_message(const std::string& author, const json& runs) {
  return {{"addChatItemAction",
           {{"item",
             {{"liveChatTextMessageRenderer",
               {{"authorName", {{"simpleText", author}}}, {"message", {{"runs", runs}}}, {"id", "x"}}}}}}}};
}

TEST(YouTubePage, VideoIdOfCapturedPages) {
  EXPECT_EQ(live_video_id_from_page(live_page()), LIVE_VIDEO_ID);
  // A channel page without a live: no canonical watch link, so the first "videoId" of some
  // other video is what the fixed pattern gives; its chat then fails to open.
  EXPECT_EQ(live_video_id_from_page(read_youtube_fixture("channel-live-not-live-2021-11.html")),
            "5d8O7jm7Q5c");
}

TEST(YouTubePage, VideoIdRules) {
  struct Case {
    std::string page;
    std::optional<std::string> id;
  };
  const Case cases[] = {
      // A scheduled stream's trailer comes first in the page; the canonical link names the stream.
      {R"(<link rel="canonical" href="https://www.youtube.com/watch?v=STREAM_id-1">"videoId":"TRAILER_id1")",
       "STREAM_id-1"},
      {R"(<link rel="canonical" href="https://www.youtube.com/channel/UCabc">"videoId":"abcdefghijk")",
       "abcdefghijk"},
      {R"("videoId":"abcdefghijk","videoId":"zzzzzzzzzzz")", "abcdefghijk"},
      {R"("videoId":"abcdefghij")", std::nullopt},    // ten characters
      {R"("videoId":"abcdefghijkl")", std::nullopt},  // twelve
      {R"("videoId":"abc def.hij")", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(live_video_id_from_page(c.page), c.id) << c.page;
}

TEST(YouTubePage, ViewerCountOfCapturedPage) {
  // Its number and words sit in two runs: {"text":"5,516"},{"text":" watching now"}.
  EXPECT_EQ(viewer_count_from_page(live_page()), 5516);
  EXPECT_EQ(viewer_count_from_page(read_youtube_fixture("channel-live-not-live-2021-11.html")), std::nullopt);
}

TEST(YouTubePage, ViewerCountRules) {
  struct Case {
    std::string page;
    std::optional<long long> count;
  };
  const Case cases[] = {
      {R"("text":"1,234 watching now")", 1234},
      {R"("text":"1.234 watching now")", 1234},
      {R"("text":"1,234,567 watching now")", 1234567},
      {"\"text\":\"\uFF11,\uFF12\uFF13\uFF14 watching now\"", 1234},  // full-width digits
      {"\"text\":\"\u0661\u0662\u0663 watching now\"", 123},          // Arabic-Indic digits
      {R"("text":", watching now")", std::nullopt},
      {R"("text":"99999999999999999999 watching now")", std::nullopt},
      // The fixed pattern wins over the other forms.
      {R"("text":"7 watching now" {"text":"5,516"},{"text":" watching now"})", 7},
      {R"({"text":"5,516"},{"text":" watching now"})", 5516},
      {R"("isLiveNow":true,"originalViewCount":"812")", 812},
      // A scheduled stream's count of people waiting is not a viewer count.
      {R"("isLiveNow":false,"originalViewCount":"517")", std::nullopt},
      {R"({"text":"517"},{"text":" waiting"})", std::nullopt},
      {"<html></html>", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(viewer_count_from_page(c.page), c.count) << c.page;
}

TEST(YouTubePage, ChatConfigOfCapturedPage) {
  const ChatPageConfig config = chat_config_from_page(live_page());
  EXPECT_EQ(config.api_key, "AIzaSyAO_FJ2SlqU8Q4STEHLGCilw_Y9_11qcW8");
  EXPECT_EQ(config.client_version, "2.20260213.01.00");
  EXPECT_EQ(config.context["client"]["hl"], "en-GB");
  EXPECT_EQ(config.continuation.rfind("0ofMyAO", 0), 0u) << config.continuation;
  EXPECT_EQ(config.continuation.size(), 180u);
  EXPECT_FALSE(config.is_replay);

  EXPECT_TRUE(
      chat_config_from_page(read_youtube_fixture("channel-live-not-live-2021-11.html")).continuation.empty());
}

TEST(YouTubePage, ChatConfigOfEndedAndChatOffPages) {
  const std::string ended =
      R"(<script>var ytInitialData = {"contents":{"twoColumnWatchNextResults":{"conversationBar":)"
      R"({"liveChatRenderer":{"continuations":[{"reloadContinuationData":{"continuation":"replay"}}],)"
      R"("isReplay":true}}}}};</script>)";
  EXPECT_TRUE(chat_config_from_page(ended).is_replay);

  const std::string chat_off =
      R"(<script>var ytInitialData = {"title":"a }; b","contents":{"twoColumnWatchNextResults":{"conversationBar":)"
      R"({"conversationBarRenderer":{"availabilityMessage":{"messageRenderer":{"text":{"runs":)"
      R"([{"text":"Chat is disabled for this live stream"}]}}}}}}}};</script>)";
  const ChatPageConfig config = chat_config_from_page(chat_off);
  EXPECT_TRUE(config.continuation.empty());
  EXPECT_EQ(config.unavailable_reason, "Chat is disabled for this live stream");
}

TEST(ChatAnswer, CapturedAnswers) {
  auto emoji = parse_chat_answer(read_youtube_fixture("get_live_chat-standard-emoji-2022-05.json"));
  ASSERT_TRUE(emoji);
  EXPECT_EQ(emoji->continuation, "test-continuation:01");
  EXPECT_EQ(emoji->timeout_ms, 10000);
  auto items = comments_of(*emoji);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].author, "authorName");
  EXPECT_EQ(items[0].text, "\U0001F44F");  // the emoji itself, not ":clapping_hands:"

  auto super_chat = parse_chat_answer(read_youtube_fixture("get_live_chat-super-chat-2021-11.json"));
  ASSERT_TRUE(super_chat);
  items = comments_of(*super_chat);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].author, "authorName");
  EXPECT_EQ(items[0].text, "Hello, World!");
  EXPECT_EQ(items[0].kind, RecordKind::super_chat);
  EXPECT_EQ(items[0].amount, "\uFFE51,000");  // as the chat displays it, fullwidth yen sign

  const json action = json::parse(read_youtube_fixture("add-chat-item-text-2026-04-11.json"));
  auto current = parse_chat_answer(answer_with(json::array({action})));
  ASSERT_TRUE(current);
  items = comments_of(*current);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].author, "@Sin_mikity");
  EXPECT_EQ(items[0].text, "\u5B54\u660E\u306E\u7F60");
}

TEST(ChatAnswer, MessageText) {
  const json custom_emoji = {
      {"emoji",
       {{"emojiId", "UCabc/xyz"},
        {"shortcuts", {":_lunaHappy:"}},
        {"isCustomEmoji", true},
        {"image", {{"accessibility", {{"accessibilityData", {{"label", "lunaHappy"}}}}}}}}}};
  const json standard_emoji = {{"emoji", {{"emojiId", "\U0001F633"}, {"shortcuts", {":flushed_face:"}}}}};
  const json link = {{"text", "site.com"}, {"navigationEndpoint", json::object()}};
  auto answer = parse_chat_answer(answer_with(json::array({
      text_message("Ana", json::array({{{"text", "oi "}}, custom_emoji, {{"text", " "}}, standard_emoji})),
      text_message("Bia", json::array({{{"text", "veja "}}, link})),
  })));
  ASSERT_TRUE(answer);
  auto items = comments_of(*answer);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, "oi :_lunaHappy: \U0001F633");
  EXPECT_EQ(items[1].text, "veja site.com");
}

// One answer cannot queue more than a bounded number of actions, whatever it carries; what
// follows the flood (the continuation, written after the actions) is still read.
TEST(ChatAnswer, TheActionsOfOneAnswerAreBounded) {
  for (const std::size_t count :
       {std::size_t{3}, MAX_ACTIONS_PER_ANSWER, MAX_ACTIONS_PER_ANSWER + 1, std::size_t{100000}}) {
    SCOPED_TRACE(count);
    json actions = json::array();
    for (std::size_t i = 0; i < count; ++i)
      actions.push_back(text_message("viewer" + std::to_string(i), json::array({{{"text", "oi"}}})));
    const auto answer = parse_chat_answer(answer_with(actions));
    ASSERT_TRUE(answer);
    const auto items = comments_of(*answer);
    ASSERT_EQ(items.size(), std::min(count, MAX_ACTIONS_PER_ANSWER));
    EXPECT_EQ(items.front().author, "viewer0");
    EXPECT_EQ(items.back().author, "viewer" + std::to_string(items.size() - 1));
    EXPECT_EQ(answer->continuation, "next");
    EXPECT_EQ(answer->timeout_ms, 500);
  }
}

json runs_of(std::initializer_list<const char*> parts) {
  json runs = json::array();
  for (const char* part : parts) runs.push_back({{"text", part}});
  return {{"runs", runs}};
}

// The paid and member items as answers carry them (the protocol notes' fields), each with the
// fields it may lack and prices in the forms other currencies and languages write.
TEST(ChatAnswer, PaidAndMemberItems) {
  const json author = {{"simpleText", "Ana"}};
  const json sticker_art = {{"thumbnails", json::array()},
                            {"accessibility", {{"accessibilityData", {{"label", "Gato com coracao"}}}}}};
  struct Case {
    const char* name;
    json item;
    ChatItem expected;
  };
  auto paid = [&](json price, std::optional<json> message) {
    json renderer = {{"authorName", author}, {"purchaseAmountText", std::move(price)}};
    if (message) renderer["message"] = *message;
    return json{{"liveChatPaidMessageRenderer", renderer}};
  };
  auto with_count = [](ChatItem item, long long count) {
    item.count = count;
    return item;
  };
  const std::vector<Case> cases = {
      {"super chat with a message",
       paid({{"simpleText", "$5.00"}}, runs_of({"valeu!"})),
       {"Ana", "valeu!", RecordKind::super_chat, "$5.00"}},
      {"super chat without a message",
       paid({{"simpleText", "R$\u00A010,00"}}, std::nullopt),
       {"Ana", "", RecordKind::super_chat, "R$\u00A010,00"}},
      {"super chat price in runs, code after",
       paid(runs_of({"1.000,00", "\u00A0", "ARS"}), runs_of({"hola"})),
       {"Ana", "hola", RecordKind::super_chat, "1.000,00\u00A0ARS"}},
      {"super chat without a price",
       {{"liveChatPaidMessageRenderer", {{"authorName", author}}}},
       {"Ana", "", RecordKind::super_chat, ""}},
      {"super sticker",
       {{"liveChatPaidStickerRenderer",
         {{"authorName", author},
          {"purchaseAmountText", {{"simpleText", "\u20AC2,00"}}},
          {"sticker", sticker_art}}}},
       {"Ana", "Gato com coracao", RecordKind::super_sticker, "\u20AC2,00"}},
      {"super sticker without its label",
       {{"liveChatPaidStickerRenderer",
         {{"authorName", author}, {"purchaseAmountText", {{"simpleText", "CA$5.00"}}}}}},
       {"Ana", "", RecordKind::super_sticker, "CA$5.00"}},
      {"new member with a level",
       {{"liveChatMembershipItemRenderer",
         {{"authorName", author}, {"headerSubtext", runs_of({"Welcome to ", "Fa Clube", "!"})}}}},
       {"Ana", "Fa Clube", RecordKind::new_member}},
      {"upgraded member in Portuguese",
       {{"liveChatMembershipItemRenderer",
         {{"authorName", author}, {"headerSubtext", runs_of({"Fez upgrade para ", "Ouro", "!"})}}}},
       {"Ana", "Ouro", RecordKind::new_member}},
      {"new member without a level name",
       {{"liveChatMembershipItemRenderer",
         {{"authorName", author}, {"headerSubtext", {{"simpleText", "New member"}}}}}},
       {"Ana", "", RecordKind::new_member}},
      {"milestone with a message",
       {{"liveChatMembershipItemRenderer",
         {{"authorName", author},
          {"headerPrimaryText", runs_of({"Member for ", "14", " months"})},
          {"headerSubtext", {{"simpleText", "Fa Clube"}}},
          {"message", runs_of({"obrigada por tudo"})}}}},
       with_count({"Ana", "obrigada por tudo", RecordKind::member_milestone}, 14)},
      {"milestone, empty, in Spanish",
       {{"liveChatMembershipItemRenderer",
         {{"authorName", author},
          {"empty", true},
          {"headerPrimaryText", runs_of({"Miembro durante 2 meses"})}}}},
       with_count({"Ana", "", RecordKind::member_milestone}, 2)},
      {"gifted memberships",
       {{"liveChatSponsorshipsGiftPurchaseAnnouncementRenderer",
         {{"header",
           {{"liveChatSponsorshipsHeaderRenderer",
             {{"authorName", author},
              {"primaryText", runs_of({"Gifted ", "20", " ", "Canal 99", " memberships"})}}}}}}}},
       with_count({"Ana", "", RecordKind::gifted_memberships}, 20)},
      {"gifted memberships without a count",
       {{"liveChatSponsorshipsGiftPurchaseAnnouncementRenderer",
         {{"header", {{"liveChatSponsorshipsHeaderRenderer", {{"authorName", author}}}}}}}},
       {"Ana", "", RecordKind::gifted_memberships}},
      {"gift redeemed",
       {{"liveChatSponsorshipsGiftRedemptionAnnouncementRenderer",
         {{"authorName", author}, {"message", runs_of({"received a gift membership by ", "Bia"})}}}},
       {"Ana", "", RecordKind::gift_redemption}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer =
        parse_chat_answer(answer_with(json::array({{{"addChatItemAction", {{"item", c.item}}}}})));
    ASSERT_TRUE(answer);
    const auto items = comments_of(*answer);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, c.expected.kind);
    EXPECT_EQ(items[0].author, c.expected.author);
    EXPECT_EQ(items[0].text, c.expected.text);
    EXPECT_EQ(items[0].amount, c.expected.amount);
    EXPECT_EQ(items[0].count, c.expected.count);
  }
}

TEST(ChatAnswer, WhatIsNotChatIsLeftOut) {
  auto item = [](const json& renderer) { return json{{"addChatItemAction", {{"item", renderer}}}}; };
  const json author = {{"simpleText", "Ana"}};
  const json actions = json::array({
      item({{"liveChatViewerEngagementMessageRenderer", {{"message", {{"runs", {{{"text", "Be nice"}}}}}}}}}),
      item({{"liveChatModeChangeMessageRenderer", {{"text", {{"runs", {{{"text", "Slow mode"}}}}}}}}}),
      // Ticker copies of paid items would read each Super Chat twice.
      {{"addLiveChatTickerItemAction",
        {{"item", {{"liveChatTickerPaidMessageItemRenderer", {{"authorName", author}}}}}}}},
      {{"addLiveChatTickerItemAction",
        {{"item", {{"liveChatPaidMessageRenderer", {{"authorName", author}}}}}}}},
      {{"addBannerToLiveChatCommand",
        {{"bannerRenderer", {{"liveChatTextMessageRenderer", {{"authorName", author}}}}}}}},
      {{"markChatItemAsDeletedAction", {{"targetItemId", "x"}}}},
      item({{"liveChatTextMessageRenderer", {{"authorName", author}, {"message", runs_of({"oi"})}}}}),
  });
  auto answer = parse_chat_answer(answer_with(actions));
  ASSERT_TRUE(answer);
  auto items = comments_of(*answer);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].kind, RecordKind::comment);
  EXPECT_EQ(items[0].text, "oi");
}

TEST(ChatAnswer, EndOfChat) {
  struct Case {
    std::string body;
    bool parsed;
    bool ended;
  };
  const Case cases[] = {
      {"{}", true, true},
      {R"({"responseContext":{}})", true, true},
      {R"({"continuationContents":{"liveChatContinuation":{"continuations":[]}}})", true, true},
      {R"({"continuationContents":{"liveChatContinuation":{"continuations":[{"playerSeekContinuationData":{"continuation":"x"}}]}}})",
       true, true},
      {R"({"continuationContents":{"liveChatReplayContinuation":{}}})", true, true},
      {R"({"continuationContents":{"liveChatContinuation":{"continuations":[{"reloadContinuationData":{"continuation":"x"}}]}}})",
       true, false},
      {"<html>", false, false},
      {"[1,2]", false, false},
  };
  for (const auto& c : cases) {
    auto answer = parse_chat_answer(c.body);
    EXPECT_EQ(answer.has_value(), c.parsed) << c.body;
    if (answer) {
      EXPECT_EQ(answer->ended(), c.ended) << c.body;
    }
  }
}

// An answer is outside input: nesting past the guard and bytes that are not UTF-8 are refused
// whole, while a deep but bounded answer and a timeout of any numeric form still read.
TEST(ChatAnswer, GuardsOfOutsideInput) {
  const auto nested = [](std::size_t levels) {
    return "{\"x\":" + std::string(levels, '[') + std::string(levels, ']') + "}";
  };
  const auto with_timeout = [](const std::string& timeout) {
    return R"({"continuationContents":{"liveChatContinuation":{"continuations":[{"timedContinuationData":)"
           R"({"continuation":"c","timeoutMs":)" +
           timeout + "}}]}}}";
  };
  struct Case {
    std::string body;
    bool parsed;
    std::optional<long> timeout_ms;
  };
  const Case cases[] = {
      {nested(MAX_JSON_DEPTH - 2), true, std::nullopt},
      {nested(MAX_JSON_DEPTH + 1), false, std::nullopt},
      {nested(200000), false, std::nullopt},
      {"{\"a\":\"\xFF\"}", false, std::nullopt},
      {with_timeout("1500"), true, 1500},
      {with_timeout("1500.7"), true, 1500},
      {with_timeout("-3"), true, -3},
      {with_timeout("1e300"), true, 2147483647},
      {with_timeout("18446744073709551615"), true, 2147483647},
      {with_timeout("\"10\""), true, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto answer = parse_chat_answer(c.body);
    EXPECT_EQ(answer.has_value(), c.parsed) << c.body.substr(0, 80);
    if (answer) {
      EXPECT_EQ(answer->timeout_ms, c.timeout_ms) << c.body.substr(0, 120);
    }
  }
}

TEST(TextHelpers, DropInvalidUtf8) {
  struct Case {
    std::string bytes, text;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"a\xC3\xA9z", "a\xC3\xA9z"},
      {"a\xFFz", "az"},
      {"a\xE2\x82z", "az"},          // truncated sequence
      {"a\xC0\xAFz", "az"},          // overlong "/"
      {"a\xED\xA0\x80z", "az"},      // surrogate
      {"a\xF4\x90\x80\x80z", "az"},  // above U+10FFFF
      {"\x80\xF0\x9F\x91\x8F", "\xF0\x9F\x91\x8F"},
      {"end\xE2", "end"},
  };
  for (const auto& c : cases) EXPECT_EQ(drop_invalid_utf8(c.bytes), c.text) << c.text;
}

TEST(TextHelpers, PathSegmentEncoding) {
  EXPECT_EQ(encode_path_segment("@canal"), "@canal");
  EXPECT_EQ(encode_path_segment("@@can_al-1.~"), "@@can_al-1.~");
  EXPECT_EQ(encode_path_segment("@a/b?c#d%e f"), "@a%2Fb%3Fc%23d%25e%20f");
  EXPECT_EQ(encode_path_segment(".."), "%2E%2E");
  EXPECT_EQ(encode_query_value("a b&c=d@"), "a%20b%26c%3Dd%40");
}

}  // namespace
}  // namespace vocarel::testing
