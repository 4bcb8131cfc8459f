/*
 * Runs ConfigManager against real files in scratch folders and checks both the values it holds and
 * the bytes it leaves on disk. Constructing a manager loads config.json over DEFAULTS and writes
 * no settings; set changes the tree in memory and saves at once. A second manager on the same
 * folder therefore shows what a restart would see. Content that cannot be parsed is kept as
 * config.json.bad at the first save, whereas a path that cannot be trusted to hold settings makes
 * the manager refuse to save. The last tests cover the copy of an old config.json from the
 * program's folder into the data folder.
 */
#include "core/config.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>

#include "base/files/config_file.h"
#include "base/files/paths.h"
#include "test_support.h"

namespace vocarel {
namespace {

using nlohmann::ordered_json;
using testing::read_bytes;
using testing::ScopedEnv;
using testing::ScratchFolder;
using testing::write_bytes;
namespace fs = std::filesystem;

// Read as raw bytes, so the comparisons also cover line endings and whether the file ends in a
// line break.
std::string golden(const std::string& name) { return read_bytes(fs::path(FOUNDATION_GOLDEN_DIR) / name); }

// Sorted because directory_iterator gives no fixed order. Names starting with a dot are listed
// too, which is how a forgotten temporary file shows up. Subfolders appear by name and are not
// entered.
std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// ---- disk format ----

TEST(ConfigDiskFormat, FirstSaveWritesEveryDefaultInOrderWithTheChange) {
  // There is no separate save call: set writes the file before it returns, and the whole tree goes
  // out, not just the member that changed.
  ScratchFolder folder;
  ConfigManager config(folder.path());
  config.set({"rate"}, 200);
  EXPECT_EQ(read_bytes(config.path), golden("first_save.json"));
}

TEST(ConfigDiskFormat, ExtraMembersFollowDefaultsAndNonAsciiIsWrittenAsUtf8) {
  ScratchFolder folder;
  write_bytes(folder / "config.json", golden("extra_member_non_ascii.input.json"));
  ConfigManager config(folder.path());
  config.set({"youtube", "handle"}, "@canal_ñ");
  EXPECT_EQ(read_bytes(config.path), golden("extra_member_non_ascii.json"));
}

// Values are stored whatever their type, even where the default has another one, such as text for
// "rate". The cases are picked for places where a JSON writer can lose data: control characters,
// characters beyond ASCII, very large and very small numbers, and empty containers.
TEST(ConfigDiskFormat, EscapesNumbersAndNestingOfOddValues) {
  ScratchFolder folder;
  ConfigManager config(folder.path());
  config.set({"tiktok", "handle"}, "a\"b\\c/d\x01\x1f\b\f\n\r\t \x7f é€😀");
  config.set({"rate"}, "fast");
  config.set({"volume"}, 1e-05);
  config.set({"overlay_alpha"}, 0.2);
  // The sum is 0.30000000000000004, not 0.3, so the writer must keep enough digits for the same
  // double to be read back. The path also has to create "a" and "b" on the way.
  config.set({"a", "b", "c"}, 0.1 + 0.2);
  config.set({"empty_list"}, ordered_json::array());
  config.set({"empty_map"}, ordered_json::object());
  // This is 2^53 + 1, which a double cannot hold. Passing through one would turn the final 3 into
  // a 2.
  config.set({"big"}, 9007199254740993LL);
  config.set({"negative"}, -12);
  config.set({"huge"}, 1e300);
  config.set({"tiny"}, 0.0001);
  config.set({"whole"}, 100.0);
  EXPECT_EQ(read_bytes(config.path), golden("odd_values.json"));

  // What was written reads back as the same tree.
  ConfigManager reloaded(folder.path());
  EXPECT_EQ(reloaded.data, config.data);
}

// The text ends at the closing brace with no line break after it, so replacing each "\n" by "\r\n"
// gives the full expected result.
TEST(ConfigDiskFormat, WindowsLineEndingsEndEveryLineButTheLast) {
  std::string lf = golden("extra_member_non_ascii.json");
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  auto tree = parse_config_text(lf);
  // Must stop the test on failure, because the tree is dereferenced next.
  ASSERT_TRUE(tree);
  EXPECT_EQ(config_file_text(*tree, "\r\n"), crlf);
  EXPECT_EQ(config_file_text(*tree, "\n"), lf);
}

// ---- loading ----

TEST(ConfigLoad, MissingFileGivesDefaultsAndWritesNothing) {
  // A fallback given to get counts only when the path leads nowhere; without one, a missing member
  // reads as null.
  ScratchFolder folder;
  ConfigManager config(folder.path());
  EXPECT_EQ(config.data, DEFAULTS);
  EXPECT_EQ(config.get({"rate"}, 175), 175);
  EXPECT_EQ(config.get({"nope"}, 7), 7);
  EXPECT_EQ(config.get({"nope"}), nullptr);
  EXPECT_TRUE(folder_entries(folder.path()).empty());
}

// Parsing is all or nothing. Many rows hold a rate of 200, which differs from the default, so
// settings kept from before the error would show in the comparison with DEFAULTS. Loading alone
// also makes no config.json.bad; that waits for the first save.
TEST(ConfigLoad, MalformedFilesGiveDefaultsAndStayUntouched) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"not JSON", "{\"rate\": 200,"},
      {"empty", ""},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF{\"rate\": 200}"},
      {"invalid UTF-8 byte", "{\"rate\": 200, \"tiktok\": {\"handle\": \"\xFF\"}}"},
      {"overlong UTF-8", "{\"rate\": 200, \"x\": \"\xC0\xAF\"}"},
      {"encoded surrogate", "{\"rate\": 200, \"x\": \"\xED\xA0\x80\"}"},
      {"lone surrogate escape", "{\"rate\": 200, \"x\": \"\\ud800\"}"},
      {"top-level array", "[{\"rate\": 200}]"},
      {"top-level string", "\"rate\""},
      {"top-level null", "null"},
      {"trailing garbage", "{\"rate\": 200} x"},
      {"comment", "{\"rate\": 200 /* fast */}"},
      {"NaN", "{\"rate\": NaN}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    write_bytes(folder / "config.json", c.bytes);
    ConfigManager config(folder.path());
    EXPECT_EQ(config.data, DEFAULTS);
    EXPECT_EQ(read_bytes(folder / "config.json"), c.bytes);
    EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"config.json"});
  }
}

TEST(ConfigLoad, OneByteOrderMarkInFrontIsSkipped) {
  ScratchFolder folder;
  write_bytes(folder / "config.json", "\xEF\xBB\xBF{\"rate\": 200}");
  ConfigManager config(folder.path());
  EXPECT_EQ(config.get({"rate"}), 200);
  // Empty means the file counted as readable, so the next save has nothing to set aside.
  EXPECT_TRUE(config.unreadable_copy().empty());
  // The next save writes the file without it.
  config.set({"rate"}, 200);
  EXPECT_EQ(read_bytes(config.path), golden("first_save.json"));
}

// A temporary is named ".config.json.", then 16 lowercase hexadecimal digits, then ".tmp". The
// names in others miss that pattern in one way each or are unrelated, for instance with 15 or 17
// digits, capitals or a trailing "~". Matching more loosely would delete files the store did not
// make.
TEST(ConfigLoad, LeftoverTemporariesOfKilledSavesAreRemovedAndNothingElse) {
  ScratchFolder folder;
  const std::vector<std::string> leftovers = {".config.json.0123456789abcdef.tmp",
                                              ".config.json.fedcba9876543210.tmp"};
  const std::vector<std::string> others = {".config.json.0123456789ABCDEF.tmp",  // not a name the store gives
                                           ".config.json.0123456789abcde.tmp",
                                           ".config.json.0123456789abcdef0.tmp",
                                           "config.json.0123456789abcdef.tmp",
                                           ".config.json.0123456789abcdef.tmp~",
                                           ".other.json.0123456789abcdef.tmp",
                                           "config.json.bad",
                                           "notes.txt"};
  for (const auto& name : leftovers) write_bytes(folder / name, "{\"speech_api_key\": \"secret\"}");
  for (const auto& name : others) write_bytes(folder / name, "x");
  // The name fits the pattern, but this is a folder, so it must stay together with what is inside.
  fs::create_directory(folder / ".config.json.aaaaaaaaaaaaaaaa.tmp");
  write_bytes(folder / ".config.json.aaaaaaaaaaaaaaaa.tmp" / "inside", "x");
  // The cleanup covers the data folder itself and does not go down into subfolders.
  fs::create_directory(folder / "sub");
  write_bytes(folder / "sub" / ".config.json.0123456789abcdef.tmp", "x");

  // Constructing the manager is enough to trigger the cleanup; no save is needed.
  ConfigManager config(folder.path());
  std::vector<std::string> expected = others;
  expected.push_back(".config.json.aaaaaaaaaaaaaaaa.tmp");
  expected.push_back("sub");
  // folder_entries returns sorted names, so the expected list needs the same order.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_entries(folder.path()), expected);
  EXPECT_TRUE(fs::exists(folder / ".config.json.aaaaaaaaaaaaaaaa.tmp" / "inside"));
  EXPECT_TRUE(fs::exists(folder / "sub" / ".config.json.0123456789abcdef.tmp"));
}

TEST(ConfigSave, AnUnreadableFileIsKeptAsABadCopyBeforeTheFirstSaveReplacesIt) {
  // The row of three null bytes gives its length explicitly. Built from the literal alone, the
  // string would end at the first null and be empty, and an empty file makes no copy.
  const std::vector<std::string> unreadable = {
      "{\"speech_api_key\": \"chave\" \"rate\": 200}",  // a missing comma
      "{\"tiktok\": {\"handle\": \"\xFF\"}}",
      "[{\"rate\": 200}]",
      std::string("\0\0\0", 3),
  };
  for (const std::string& bytes : unreadable) {
    SCOPED_TRACE(bytes);
    ScratchFolder folder;
    write_bytes(folder / "config.json", bytes);
    // An earlier copy is already there, to show that loading leaves it alone and the first save
    // replaces it.
    write_bytes(folder / "config.json.bad", "an older copy");
    ConfigManager config(folder.path());
    EXPECT_EQ(config.data, DEFAULTS);
    EXPECT_EQ(config.unreadable_copy(), folder / "config.json.bad");
    EXPECT_EQ(read_bytes(folder / "config.json.bad"), "an older copy");  // loading writes nothing

    config.set({"rate"}, 200);
    // The copy holds the file's exact bytes, so a user can still recover settings, such as a key,
    // from behind a missing comma.
    EXPECT_EQ(read_bytes(folder / "config.json.bad"), bytes);
    EXPECT_EQ(read_bytes(config.path), golden("first_save.json"));
    // Once: the file now holds settings, and a later save leaves the copy alone.
    write_bytes(folder / "config.json.bad", "edited by the user");
    // Setting the value it already has still saves, so this is a real second save. If it made a
    // copy again, the user's edits would be lost.
    config.set({"rate"}, 200);
    EXPECT_EQ(read_bytes(folder / "config.json.bad"), "edited by the user");
    EXPECT_TRUE(ConfigManager(folder.path()).unreadable_copy().empty());
  }
}

// An empty file or one of nothing but whitespace has no content worth keeping. Replacing the older
// copy with it would destroy the one useful version, so these count as readable, like a file that
// is not there.
TEST(ConfigSave, ReadableBlankOrMissingFilesMakeNoBadCopy) {
  for (const std::optional<std::string>& bytes :
       std::vector<std::optional<std::string>>{"{\"rate\": 150}", "", " \r\n\t", std::nullopt}) {
    SCOPED_TRACE(bytes.value_or("(no file)"));
    ScratchFolder folder;
    if (bytes) write_bytes(folder / "config.json", *bytes);
    write_bytes(folder / "config.json.bad", "an older copy");
    ConfigManager config(folder.path());
    EXPECT_TRUE(config.unreadable_copy().empty());
    config.set({"volume"}, 0.5);
    EXPECT_EQ(read_bytes(folder / "config.json.bad"), "an older copy");
  }
}

// The copy comes first, and its failure stops the save. Going on would destroy the last version of
// the user's settings.
TEST(ConfigSave, AFailedBadCopyFailsTheSaveAndKeepsTheFile) {
  ScratchFolder folder;
  write_bytes(folder / "config.json", "{oops");
  fs::create_directory(folder / "config.json.bad");  // the copy cannot replace a folder
  ConfigManager config(folder.path());
  EXPECT_THROW(config.set({"rate"}, 1), std::runtime_error);
  EXPECT_EQ(read_bytes(config.path), "{oops");
}

TEST(ConfigSave, NewFilesAreReadableByTheUserAlone) {
  ScratchFolder fresh, broken;
  // With this mask an ordinary new file would typically be readable by everyone, so 0600 must come
  // from the store itself. The mask belongs to the whole process, hence it is put back before the
  // checks.
  const mode_t old_mask = umask(022);
  write_bytes(broken / "config.json", "{oops");
  // One folder has no file yet and the other an unreadable one, which covers both a new
  // config.json and a new config.json.bad.
  ConfigManager(fresh.path()).set({"rate"}, 200);
  ConfigManager(broken.path()).set({"rate"}, 200);
  umask(old_mask);
  EXPECT_EQ(fs::status(fresh / "config.json").permissions(), fs::perms(0600));
  EXPECT_EQ(fs::status(broken / "config.json.bad").permissions(), fs::perms(0600));
}

TEST(ConfigLoad, UnreadableFileGivesDefaults) {
  ScratchFolder folder;
  fs::create_directory(folder / "config.json");
  ConfigManager config(folder.path());
  EXPECT_EQ(config.data, DEFAULTS);
}

// The file's values win, objects are merged member by member, and whatever the file lacks comes
// from DEFAULTS. Values are taken as they are, so callers of get have to expect null or a
// different type.
TEST(ConfigLoad, FileIsMergedOverDefaults) {
  ScratchFolder folder;
  write_bytes(folder / "config.json",
              R"({"foo": 1, "tiktok": {"handle": "abc"}, "language": null, "youtube": 5, "rate": "fast"})");
  ConfigManager config(folder.path());
  EXPECT_EQ(config.get({"tiktok", "enabled"}), true);  // missing member of a partial object
  EXPECT_EQ(config.get({"tiktok", "handle"}), "abc");
  EXPECT_EQ(config.get({"tiktok2", "enabled"}), false);  // missing object
  EXPECT_EQ(config.get({"language"}, "pt"), nullptr);    // stored null is not the default
  EXPECT_EQ(config.get({"youtube", "handle"}, ""), "");  // a number where a map should be
  EXPECT_EQ(config.get({"youtube"}), 5);
  EXPECT_EQ(config.get({"rate"}, 175), "fast");  // types are not checked
  EXPECT_EQ(config.get({"foo"}), 1);
  // An empty path names the whole tree.
  EXPECT_EQ(config.get({}), config.data);

  // Defaults' members first in their order, then the file's others in the file's order.
  std::vector<std::string> keys;
  // ordered_json iterates in insertion order, which is also the order in which a save writes the
  // members.
  for (auto it = config.data.begin(); it != config.data.end(); ++it) keys.push_back(it.key());
  std::vector<std::string> expected;
  for (auto it = DEFAULTS.begin(); it != DEFAULTS.end(); ++it) expected.push_back(it.key());
  expected.push_back("foo");
  EXPECT_EQ(keys, expected);
}

TEST(ConfigLoad, EmptyObjectGivesDefaultsAndNextSetWritesAllMembers) {
  ScratchFolder folder;
  write_bytes(folder / "config.json", "{}");
  ConfigManager config(folder.path());
  EXPECT_EQ(config.data, DEFAULTS);
  config.set({"rate"}, 200);
  EXPECT_EQ(read_bytes(config.path), golden("first_save.json"));
}

// Upgrading must not reorder or reformat the settings a user already has. The rate is set to its
// present value so that the save changes nothing but the added members.
TEST(ConfigLoad, AFileOfVersion102KeepsItsBytesAndGainsTheNewMembersAfterThem) {
  ScratchFolder folder;
  const std::string old_bytes = golden("version_1_0_2.json");
  write_bytes(folder / "config.json", old_bytes);
  ConfigManager config(folder.path());
  EXPECT_EQ(config.get({"read_tiktok2"}), true);  // a new member before any save
  config.set({"rate"}, 190);                      // the value it already had
  const std::string saved = read_bytes(config.path);

  // Everything 1.0.2 wrote comes first, byte for byte, up to its closing line.
  const std::string old_body = old_bytes.substr(0, old_bytes.rfind("\n}"));
  // Stops the test on a mismatch, since a saved text shorter than old_body would make the next
  // substr throw.
  ASSERT_EQ(saved.substr(0, old_body.size()), old_body);
  EXPECT_EQ(saved.substr(old_body.size(), 2), ",\n");

  // Then the reading rules and queue settings, in this order, with their defaults.
  const auto old_tree = ordered_json::parse(old_bytes);
  const auto tree = ordered_json::parse(saved);
  std::vector<std::string> added;
  for (auto member = tree.begin(); member != tree.end(); ++member) {
    // Skipping the old members leaves the new ones in the order they were written.
    if (old_tree.contains(member.key())) continue;
    added.push_back(member.key());
    // at throws for a member that DEFAULTS does not have, so a stray new member fails the test
    // too.
    EXPECT_EQ(*member, DEFAULTS.at(member.key())) << member.key();
  }
  const std::vector<std::string> rules = {"read_tiktok",         "read_tiktok2",     "read_youtube",
                                          "skip_commands",       "ignored_users",    "banned_words",
                                          "banned_words_action", "max_spoken_chars", "spoken_format",
                                          "speech_max_wait_s",   "speech_max_queue", "hotkeys",
                                          "min_gift_diamonds"};
  // Members added after these rules may follow, so just the first 13 are compared. The size check
  // keeps the iterator range below inside the vector.
  ASSERT_GE(added.size(), rules.size());
  EXPECT_EQ(std::vector<std::string>(added.begin(), added.begin() + static_cast<long>(rules.size())), rules);
}

// Unlike the test for 1.0.2, this one compares the rest of the file to the last byte. A new
// default that this old file lacks therefore has to be added to the expected text, at its place in
// the order.
TEST(ConfigLoad, AFileOfVersion103KeepsItsValuesAndGainsTheEventRulesAfterThem) {
  ScratchFolder folder;
  const std::string old_bytes = golden("version_1_0_3.json");
  write_bytes(folder / "config.json", old_bytes);
  ConfigManager config(folder.path());
  EXPECT_EQ(config.get({"min_gift_diamonds"}), 50);
  EXPECT_EQ(config.get({"read_likes"}), false);  // a new member before any save
  config.set({"rate"}, 200);                     // the value it already had

  const std::string saved = read_bytes(config.path);
  const std::string old_body = old_bytes.substr(0, old_bytes.rfind("\n}"));
  ASSERT_EQ(saved.substr(0, old_body.size()), old_body);
  EXPECT_EQ(saved.substr(old_body.size()), R"(,
  "read_paid_only": false,
  "read_super_chats": true,
  "read_memberships": true,
  "read_tiktok_subscriptions": true,
  "read_questions": true,
  "read_likes": false,
  "likes_threshold": 100,
  "min_super_chat": 0,
  "kick": {
    "enabled": true,
    "handle": "",
    "chatroom_id": ""
  },
  "read_kick": true,
  "voice_kick": "",
  "audio_device": "",
  "speech_to_web_overlay": false,
  "speech_local_playback": true
})");
}

// Objects present on both sides merge, while arrays, null and plain values replace what was there.
// Member order follows the base: "c" comes first in the overlay but stays third in the result, and
// the new "d" goes last.
TEST(ConfigDeepMerge, MergesObjectsAndReplacesEverythingElse) {
  ordered_json base = {{"a", {{"x", 1}, {"y", 2}}}, {"b", {{"z", 1}}}, {"c", 3}};
  _deep_merge(base,
              {{"c", {{"new", true}}}, {"a", {{"y", {1, 2}}, {"w", nullptr}}}, {"b", "text"}, {"d", 4}});
  EXPECT_EQ(base.dump(), R"({"a":{"x":1,"y":[1,2],"w":null},"b":"text","c":{"new":true},"d":4})");
}

// ---- writing ----

TEST(ConfigSet, ThroughMembersThatAreNotMapsReplacesThem) {
  // A number, a null and an array each stand where the path needs an object. Each is replaced by a
  // new object, and its old content is gone.
  ScratchFolder folder;
  write_bytes(folder / "config.json", R"({"tiktok": 5, "youtube": null, "tiktok2": ["x"]})");
  ConfigManager config(folder.path());
  config.set({"tiktok", "handle"}, "a");
  config.set({"youtube", "handle"}, "b");
  config.set({"tiktok2", "deep", "handle"}, "c");
  config.set({"fresh", "handle"}, "d");
  // In memory the new object holds just what was set. The missing "enabled" is filled in by the
  // merge at the next load, as the reloaded manager shows.
  EXPECT_EQ(config.get({"tiktok"}), ordered_json({{"handle", "a"}}));
  EXPECT_EQ(config.get({"youtube"}), ordered_json({{"handle", "b"}}));
  EXPECT_EQ(config.get({"tiktok2", "deep", "handle"}), "c");
  EXPECT_EQ(config.get({"fresh", "handle"}), "d");
  // Reloaded, the replaced objects get their missing defaults back.
  ConfigManager reloaded(folder.path());
  EXPECT_EQ(reloaded.get({"tiktok"}), ordered_json({{"enabled", true}, {"handle", "a"}}));
  EXPECT_EQ(reloaded.get({"tiktok2", "deep", "handle"}), "c");
}

TEST(ConfigSet, ReplacesInPlaceAndAppendsNewMembers) {
  ScratchFolder folder;
  ConfigManager config(folder.path());
  config.set({"rate"}, 120);
  config.set({"tiktok", "extra"}, 1);
  // Changing "rate" has not moved it to the front or otherwise disturbed the first member.
  EXPECT_EQ(config.data.begin().key(), "tiktok");
  EXPECT_EQ(config.get({"tiktok"}).dump(), R"({"enabled":true,"handle":"","extra":1})");
  EXPECT_EQ(config.get({"rate"}), 120);
  // An empty path names no member to set, and is refused rather than taken as a request to replace
  // the whole tree.
  EXPECT_THROW(config.set({}, 1), std::invalid_argument);
}

TEST(ConfigSave, ReplacesTheWholeFileAndLeavesNoTemporaryFile) {
  ScratchFolder folder;
  // A longer previous file: any byte of it left behind would show.
  write_bytes(folder / "config.json", R"({"tiktok": {"handle": ")" + std::string(4000, 'x') + R"("}})");
  // Wider than 0600, to show that a save does not carry the old mode over.
  chmod((folder / "config.json").c_str(), 0640);
  ConfigManager config(folder.path());
  // Drops the long handle that was loaded, so the output should match a first save exactly.
  config.data = DEFAULTS;
  config.set({"rate"}, 200);
  EXPECT_EQ(read_bytes(config.path), golden("first_save.json"));
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"config.json"});
  EXPECT_EQ(fs::status(config.path).permissions(), fs::perms(0600));  // tightened: it holds API keys
}

// The save puts a new file in place under the same name instead of writing into the old one. A
// reader that already has the old file open keeps that content, here the rate of 200; writing in
// place could show it the new rate or a half-written text.
TEST(ConfigSave, AReaderOfTheOldFileKeepsSeeingItWhole) {
  ScratchFolder folder;
  ConfigManager config(folder.path());
  config.set({"rate"}, 200);
  std::ifstream reader(config.path, std::ios::binary);  // opened before the next save
  config.set({"rate"}, 150);
  std::ostringstream seen;
  seen << reader.rdbuf();
  EXPECT_EQ(seen.str(), golden("first_save.json"));
  EXPECT_EQ(ConfigManager(folder.path()).get({"rate"}), 150);
}

// Renaming a temporary over config.json itself would replace the link with a plain file and leave
// the linked file stale. The new content has to go to the link's target, and the target's folder
// must hold no leftover temporary either.
TEST(ConfigSave, ASymbolicLinkKeepsPointingAtTheUpdatedFile) {
  ScratchFolder folder;
  fs::create_directories(folder / "dotfiles");
  write_bytes(folder / "dotfiles" / "vocarel.json", "{}");
  fs::create_directories(folder / "data");
  fs::create_symlink(folder / "dotfiles" / "vocarel.json", folder / "data" / "config.json");
  ConfigManager config(folder / "data");
  config.set({"rate"}, 200);
  EXPECT_TRUE(fs::is_symlink(folder / "data" / "config.json"));
  EXPECT_EQ(read_bytes(folder / "dotfiles" / "vocarel.json"), golden("first_save.json"));
  EXPECT_EQ(folder_entries(folder / "dotfiles"), std::vector<std::string>{"vocarel.json"});
}

TEST(ConfigSave, FailureThrowsWithPathAndReasonAndKeepsTheValue) {
  ScratchFolder folder;
  write_bytes(folder / "plain_file", "x");
  // The parent is a plain file, so the data folder cannot be created. Constructing the manager
  // does not throw; the error comes with the first save.
  ConfigManager config(folder / "plain_file" / "sub");
  try {
    config.set({"rate"}, 222);
    FAIL() << "set did not throw";
  } catch (const std::runtime_error& error) {
    std::string message = error.what();
    EXPECT_NE(message.find((folder / "plain_file" / "sub" / "config.json").string()), std::string::npos)
        << message;
    EXPECT_NE(message.find("Not a directory"), std::string::npos) << message;
  }
  // The change is made in memory before the save and is not taken back, so the running program
  // goes on with the value the user chose.
  EXPECT_EQ(config.get({"rate"}), 222);
}

TEST(ConfigSave, FailedReplaceRemovesTheTemporaryFile) {
  ScratchFolder folder;
  fs::create_directory(folder / "config.json");  // rename cannot put a file over a folder
  ConfigManager config(folder.path());
  EXPECT_THROW(config.set({"rate"}, 1), std::runtime_error);
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"config.json"});
  EXPECT_TRUE(fs::is_directory(folder / "config.json"));
}

// ---- what must never be written over ----

// Runs check as an account without the rights the case takes away: the "nobody" account
// when the tests run as root (who may read anything), in this process otherwise. check
// returns what went wrong, empty when nothing did.
std::string as_user_without_rights(const std::function<std::string()>& check) {
  // Failures come back as text because a test failure recorded in a child process would be lost
  // when that process ends.
  if (geteuid() != 0) return check();
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "no pipe";
  // Giving up root cannot be undone within a process, so it happens in a child and the test itself
  // keeps its rights.
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    std::string outcome = "could not become nobody";
    try {
      // The groups go first: once setuid has given up root, the process may no longer change them,
      // and root's groups could still grant access.
      if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0) outcome = check();
    } catch (const std::exception& e) {
      outcome = e.what();
    }
    (void)!write(pipe_ends[1], outcome.data(), outcome.size());
    // Ends the child on the spot. Returning would run the rest of the tests a second time, and a
    // normal exit would run exit handlers and flush output buffers inherited from the parent.
    _exit(0);
  }
  // The read loop ends when no write end is open any more. If the parent kept its own, it would
  // wait forever.
  close(pipe_ends[1]);
  std::string outcome;
  char buffer[512];
  // Reads to the end before waiting for the child. The other way round, an outcome larger than the
  // pipe's buffer would block both processes.
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, got);
  close(pipe_ends[0]);
  int status = 0;
  // Collects the ended child so that it does not remain as a zombie.
  waitpid(child, &status, 0);
  return outcome;
}

// Loads the folder, then tries a change: the store must name the reason, hold the
// defaults, refuse to save and leave every name in the folder as it was.
std::string refuses_and_keeps(const fs::path& folder, const std::string& reason) {
  // Taken before the manager exists, so changes made by loading are noticed as well as those made
  // by saving.
  const auto before = folder_entries(folder);
  ConfigManager config(folder);
  std::string wrong;
  if (config.data != DEFAULTS) wrong += "not the defaults; ";
  // The same reason has to appear twice: in refusal() right after loading, and in the error that
  // set throws.
  if (config.refusal().find(reason) == std::string::npos) wrong += "refusal '" + config.refusal() + "'; ";
  try {
    config.set({"rate"}, 200);
    wrong += "the save went through; ";
  } catch (const std::runtime_error& error) {
    if (std::string(error.what()).find(reason) == std::string::npos)
      wrong += std::string("save said ") + error.what();
  }
  if (folder_entries(folder) != before) wrong += "names in the folder changed; ";
  return wrong;
}

// A plain file with broken content is set aside as config.json.bad and replaced, but the rows here
// get no copy and no save. A link may lead to a file that belongs to something else, such as a
// shell profile, and a file that cannot be read may hold good settings. The manager runs on the
// defaults and says why it will not save.
TEST(ConfigRefusal, WhatCannotBeReadAsSettingsIsNamedAndNeverWrittenOver) {
  const std::string settings = R"({"rate": 111, "speech_api_key": "chave"})";
  const std::string notes = "export PATH=$HOME/bin:$PATH\n";
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder)> make;  // makes config.json and what it names
    std::string reason;
    const char* kept;  // a file whose bytes must stay, relative to the folder
    std::string kept_bytes;
    // Limits a row to runs as root; the rows that leave it out run under any account.
    bool as_root_only = false;
  };
  const Case cases[] = {
      {"a file the user may not read",
       [&](const fs::path& folder) {
         write_bytes(folder / "config.json", settings);
         // Mode 0 shuts out even the owner, though not root, which is why the check runs under
         // another account when the tests run as root.
         chmod((folder / "config.json").c_str(), 0);
         // The user's own file, when the test itself runs as root.
         if (geteuid() == 0) (void)!chown((folder / "config.json").c_str(), 65534, 65534);
       },
       "Permission denied", "config.json", settings},
      {"a link to a file that holds no settings",
       [&](const fs::path& folder) {
         // Text that does not parse as settings. Its bytes are compared afterwards, since
         // following the link when saving would overwrite it.
         write_bytes(folder / "profile", notes);
         fs::create_symlink(folder / "profile", folder / "config.json");
       },
       "holds no settings", "profile", notes},
      {"a link to nothing",
       [](const fs::path& folder) { fs::create_symlink(folder / "gone", folder / "config.json"); },
       "does not exist", nullptr, ""},
      {"a link to a folder",
       [](const fs::path& folder) {
         fs::create_directory(folder / "elsewhere");
         fs::create_symlink(folder / "elsewhere", folder / "config.json");
       },
       "a folder", nullptr, ""},
      {"a named pipe", [](const fs::path& folder) { mkfifo((folder / "config.json").c_str(), 0600); },
       "a named pipe", nullptr, ""},
      {"a folder", [](const fs::path& folder) { fs::create_directory(folder / "config.json"); }, "a folder",
       nullptr, ""},
      {"a link to a device of the test's own",
       [](const fs::path& folder) {
         // An ASSERT inside a lambda leaves just the lambda, so the test would go on with this row
         // after recording the failure.
         ASSERT_EQ(mknod((folder / "zero").c_str(), S_IFCHR | 0600, makedev(1, 5)), 0);
         fs::create_symlink(folder / "zero", folder / "config.json");
       },
       "a device", nullptr, "", true},
      {"a file too large to be settings",
       [&](const fs::path& folder) {
         // The padding alone reaches the limit and the JSON around it goes past it. The text is
         // valid JSON, so its size is the one reason to refuse it.
         write_bytes(folder / "config.json",
                     R"({"pad": ")" + std::string(MAX_SETTINGS_FILE_BYTES, 'x') + "\"}");
       },
       "larger than", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.as_root_only && geteuid() != 0) {
      std::cout << "[ SKIPPED  ] " << c.name << ": making a device takes root\n";
      // Skips this row alone; GTEST_SKIP would end the test and drop the rows after it.
      continue;
    }
    ScratchFolder scratch;
    c.make(scratch.path());
    // The other account must be able to write in the folder. Otherwise the save could fail for
    // lack of rights there, and the refusal itself would not be tested.
    if (geteuid() == 0) (void)!chown(scratch.path().c_str(), 65534, 65534);  // the user's data folder
    EXPECT_EQ(as_user_without_rights([&] { return refuses_and_keeps(scratch.path(), c.reason); }), "");
    if (c.kept) {
      const fs::path kept = scratch / c.kept;
      // Gives back the right to read, which the first row took away, so the bytes can be compared
      // when the tests do not run as root.
      chmod(kept.c_str(), 0600);
      EXPECT_EQ(read_bytes(kept), c.kept_bytes);
    }
    EXPECT_FALSE(fs::exists(scratch / "config.json.bad"));
  }
}

// What the target holds decides: a link to real settings is used like the file itself. Saving
// keeps the link and narrows the target from 0644 to 0600.
TEST(ConfigRefusal, ALinkToSettingsIsFollowedAndTheTargetTightenedToTheUserAlone) {
  ScratchFolder folder;
  write_bytes(folder / "vocarel.json", R"({"rate": 111})");
  chmod((folder / "vocarel.json").c_str(), 0644);
  fs::create_symlink(folder / "vocarel.json", folder / "config.json");
  ConfigManager config(folder.path());
  // An empty refusal means that saving is allowed.
  EXPECT_EQ(config.refusal(), "");
  EXPECT_EQ(config.get({"rate"}), 111);
  config.set({"rate"}, 200);
  EXPECT_TRUE(fs::is_symlink(folder / "config.json"));
  EXPECT_EQ(ConfigManager(folder.path()).get({"rate"}), 200);
  EXPECT_EQ(fs::status(folder / "vocarel.json").permissions(), fs::perms(0600));
}

// ---- legacy migration ----

class ConfigMigration : public ::testing::Test {
 protected:
  // Members are built in the order they are declared and destroyed in reverse. scratch has to come
  // first, because the paths below and the value of APPDATA are made from it.
  ScratchFolder scratch;
  // Points the data folder into the scratch folder, so the migration does not touch the settings
  // of whoever runs the tests.
  ScopedEnv appdata{"APPDATA", (scratch / "appdata").string()};
  fs::path program = scratch / "program";
  fs::path old_file = program / "config.json";
  fs::path new_file = scratch / "appdata" / APP_DATA_DIRNAME / "config.json";

  // Creates the program folder alone. The data folder is left out on purpose: making it is part of
  // what the migration does.
  void SetUp() override { fs::create_directories(program); }
};

TEST_F(ConfigMigration, CopiesTheOldFileWithItsTimesAndPermissions) {
  write_bytes(old_file, R"({"rate": 111})");
  // An unusual mode, so a copy created with ordinary permissions would not match by chance.
  chmod(old_file.c_str(), 0604);
  const timespec times[2] = {{1000000000, 123456789}, {1100000000, 987654321}};  // access, modification
  // Comes after the write, which would otherwise set the modification time to now.
  ASSERT_EQ(utimensat(AT_FDCWD, old_file.c_str(), times, 0), 0);

  _migrate_old_config(program);

  struct stat copy {};  // before anything reads the copy and moves its access time
  ASSERT_EQ(stat(new_file.c_str(), &copy), 0);
  // The mask drops the file type bits that st_mode also carries and leaves the permissions.
  EXPECT_EQ(copy.st_mode & 07777, 0604u);
  EXPECT_EQ(copy.st_atim.tv_sec, times[0].tv_sec);
  EXPECT_EQ(copy.st_atim.tv_nsec, times[0].tv_nsec);
  EXPECT_EQ(copy.st_mtim.tv_sec, times[1].tv_sec);
  EXPECT_EQ(copy.st_mtim.tv_nsec, times[1].tv_nsec);
  EXPECT_EQ(folder_entries(new_file.parent_path()), std::vector<std::string>{"config.json"});
  EXPECT_EQ(read_bytes(new_file), R"({"rate": 111})");
  EXPECT_EQ(read_bytes(old_file), R"({"rate": 111})");
  EXPECT_EQ(ConfigManager(new_file.parent_path()).get({"rate"}), 111);
}

// Once the data folder has a config.json, the old file no longer matters. Copying again at a later
// start would undo every change made since the first migration.
TEST_F(ConfigMigration, LeavesAnExistingNewFileAlone) {
  write_bytes(old_file, "old");
  fs::create_directories(new_file.parent_path());
  write_bytes(new_file, "new");
  _migrate_old_config(program);
  EXPECT_EQ(read_bytes(new_file), "new");
  EXPECT_EQ(read_bytes(old_file), "old");

  // The same must hold when the old file has gone.
  fs::remove(old_file);
  _migrate_old_config(program);
  EXPECT_EQ(read_bytes(new_file), "new");
}

// Having nothing to copy is the normal case on a new installation. The data folder is created all
// the same, without an empty config.json in it.
TEST_F(ConfigMigration, WithoutAnOldFileOnlyTheDataFolderAppears) {
  _migrate_old_config(program);
  EXPECT_TRUE(fs::is_directory(new_file.parent_path()));
  EXPECT_FALSE(fs::exists(new_file));
}

TEST_F(ConfigMigration, FailuresAreIgnored) {
  fs::create_directory(old_file);  // copying a folder fails
  EXPECT_NO_THROW(_migrate_old_config(program));
  EXPECT_FALSE(fs::exists(new_file));
  // A failed copy leaves neither a partial file nor a temporary behind.
  EXPECT_TRUE(folder_entries(new_file.parent_path()).empty());

  fs::remove(old_file);
  write_bytes(program / "plain", "x");
  // Overrides the fixture's value until the end of the test. The path is a plain file, so no
  // folder can be created below it, and that failure must not reach the caller either.
  ScopedEnv unusable{"APPDATA", (program / "plain").string()};  // the data folder cannot be made
  write_bytes(old_file, "{}");
  EXPECT_NO_THROW(_migrate_old_config(program));
}

}  // namespace
}  // namespace vocarel
