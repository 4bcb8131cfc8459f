// The typed settings over the file store: what a hand-edited or older file reads as, and that
// writing through the keys gives the same bytes as before.
#include "core/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace vocarel {
namespace {

using testing::read_bytes;
using testing::ScratchFolder;
using testing::write_bytes;
namespace fs = std::filesystem;

std::string golden(const std::string& name) { return read_bytes(fs::path(FOUNDATION_GOLDEN_DIR) / name); }

Settings settings_from(const ScratchFolder& folder, const std::string& file) {
  write_bytes(folder / "config.json", file);
  return Settings(folder.path());
}

TEST(Settings, EveryKeyReadsItsDefaultFromAFileThatHasNone) {
  ScratchFolder folder;
  const Settings settings(folder.path());
  EXPECT_EQ(settings.get(setting::RATE), NEUTRAL_RATE);
  EXPECT_EQ(settings.get(setting::VOLUME), 1.0);
  EXPECT_EQ(settings.get(setting::LANGUAGE), "pt");
  EXPECT_EQ(settings.get(setting::OVERLAY_GEOMETRY), std::string(setting::DEFAULT_OVERLAY_GEOMETRY));
  for (const SourceSlot& slot : SOURCE_SLOTS) {
    EXPECT_EQ(settings.get(slot.enabled), slot.key != "tiktok2") << slot.key;
    EXPECT_EQ(settings.get(slot.handle), "") << slot.key;
    EXPECT_TRUE(settings.get(slot.read_aloud)) << slot.key;
  }
  EXPECT_EQ(settings.get(setting::SPEECH_MAX_QUEUE), SPEECH_MAX_QUEUE);
  EXPECT_EQ(settings.stored_text(setting::VOICE_TIKTOK), "");
  EXPECT_FALSE(fs::exists(folder / "config.json"));  // reading never writes
}

// A hand edit of the wrong type gives that one setting its default; an out-of-range value
// reads at the nearer bound while the file keeps what it has.
TEST(Settings, WrongTypesFallBackAndOutOfRangeValuesAreHeldWithinBounds) {
  ScratchFolder folder;
  const Settings settings = settings_from(folder, R"({
    "tiktok": 5, "tiktok2": {"enabled": "yes", "handle": 7}, "youtube": {"handle": "canal"},
    "read_comments": 0, "voice_youtube": null, "rate": "fast", "volume": 1.5,
    "overlay_alpha": 0.05, "overlay_geometry": 42, "language": null,
    "speech_max_wait_s": 2.5, "speech_max_queue": -3, "max_spoken_chars": 18446744073709551615,
    "ignored_users": ["ana", 3, "bia"], "banned_words": "x", "hotkeys": {"skip": "Ctrl+Alt+K", "clear": 5}
  })");
  EXPECT_EQ(settings.get(SOURCE_SLOTS[0].handle), "");
  EXPECT_TRUE(settings.get(SOURCE_SLOTS[0].enabled));
  EXPECT_FALSE(settings.get(SOURCE_SLOTS[1].enabled));
  EXPECT_EQ(settings.get(SOURCE_SLOTS[1].handle), "");
  EXPECT_EQ(settings.get(SOURCE_SLOTS[2].handle), "canal");
  EXPECT_TRUE(settings.get(setting::READ_COMMENTS));
  EXPECT_EQ(settings.stored_text(setting::VOICE_YOUTUBE), std::nullopt);  // null is no voice id
  EXPECT_EQ(settings.get(setting::VOICE_YOUTUBE), "");
  EXPECT_EQ(settings.get(setting::RATE), NEUTRAL_RATE);
  EXPECT_EQ(settings.get(setting::VOLUME), 1.0);
  EXPECT_EQ(settings.get(setting::OVERLAY_ALPHA), MIN_OVERLAY_ALPHA);
  EXPECT_EQ(settings.get(setting::OVERLAY_GEOMETRY), "");  // the overlay keeps its built-in place
  EXPECT_EQ(settings.stored_text(setting::LANGUAGE), std::nullopt);
  EXPECT_EQ(settings.get(setting::SPEECH_MAX_WAIT_S), SPEECH_MAX_WAIT_S);
  EXPECT_EQ(settings.get(setting::SPEECH_MAX_QUEUE), 0);
  EXPECT_EQ(settings.get(setting::MAX_SPOKEN_CHARS), setting::MAX_SPOKEN_CHARS.high);  // not wrapped negative
  EXPECT_EQ(settings.get(setting::IGNORED_USERS), (std::vector<std::string>{"ana", "bia"}));
  EXPECT_TRUE(settings.get(setting::BANNED_WORDS).empty());
  ASSERT_TRUE(settings.hotkey("skip"));
  EXPECT_EQ(format_key_combination(*settings.hotkey("skip")), "Ctrl+Alt+K");
  EXPECT_EQ(settings.hotkey("clear"), std::nullopt);
  EXPECT_EQ(settings.hotkey("pause"), std::nullopt);
}

TEST(Settings, WritesThroughTheKeysKeepTheFilesBytes) {
  {
    // Rate is a whole number on disk: a slider's 200.7 is written 200, as a new file's
    // first save always was.
    ScratchFolder folder;
    Settings settings(folder.path());
    settings.set(setting::RATE, 200.7);
    EXPECT_EQ(read_bytes(settings.path()), golden("first_save.json"));
  }
  {
    ScratchFolder folder;
    Settings settings = settings_from(folder, golden("extra_member_non_ascii.input.json"));
    settings.set(SOURCE_SLOTS[2].handle, "@canal_ñ");
    EXPECT_EQ(read_bytes(settings.path()), golden("extra_member_non_ascii.json"));
  }
  {
    // A drag holds its steps in memory; the save writes the last one.
    ScratchFolder folder;
    Settings settings(folder.path());
    settings.hold(setting::RATE, 150.0);
    settings.hold(setting::RATE, 200.0);
    EXPECT_FALSE(fs::exists(settings.path()));
    settings.save();
    EXPECT_EQ(read_bytes(settings.path()), golden("first_save.json"));
  }
}

TEST(Settings, AHotkeyThroughAMemberThatIsNoObjectReplacesIt) {
  ScratchFolder folder;
  Settings settings = settings_from(folder, R"({"hotkeys": "none"})");
  settings.set_hotkey("pause", "Ctrl+Alt+P");
  ASSERT_TRUE(settings.hotkey("pause"));
  EXPECT_EQ(Settings(folder.path()).get(setting::TextKey{setting::HOTKEYS, "pause", ""}), "Ctrl+Alt+P");
}

TEST(Settings, ListenersHearEveryChangeAlsoOneWhoseSaveFailed) {
  ScratchFolder folder;
  Settings settings(folder.path());
  std::vector<std::string> heard;
  settings.on_change([&](std::string_view section, std::string_view name) {
    heard.push_back(std::string(section) + "/" + std::string(name));
  });
  settings.set(SOURCE_SLOTS[1].handle, "bia");
  settings.hold(setting::VOLUME, 0.5);
  ASSERT_EQ(chmod(folder.path().c_str(), 0500), 0);
  if (geteuid() != 0) {
    EXPECT_THROW(settings.set(setting::LANGUAGE, "en"), std::runtime_error);
    EXPECT_EQ(settings.get(setting::LANGUAGE), "en");  // kept in memory for the next save
  } else {
    settings.set(setting::LANGUAGE, "en");
  }
  chmod(folder.path().c_str(), 0700);
  EXPECT_EQ(heard, (std::vector<std::string>{"tiktok2/handle", "/volume", "/language"}));
}

// A view that closes stops listening, even when it goes while the listeners are being told.
TEST(Settings, ARemovedListenerHearsNoMoreChanges) {
  ScratchFolder folder;
  Settings settings(folder.path());
  int first = 0, second = 0;
  Settings::ListenerId second_id = 0;
  settings.on_change([&](std::string_view, std::string_view) {
    ++first;
    settings.remove_listener(second_id);
  });
  second_id = settings.on_change([&](std::string_view, std::string_view) { ++second; });
  settings.set(setting::VOLUME, 0.5);
  settings.set(setting::VOLUME, 0.25);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 0);
}

}  // namespace
}  // namespace vocarel
