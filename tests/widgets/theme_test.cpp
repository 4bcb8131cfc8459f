// Choosing and applying the colour theme, and where the resource folder is.
#include "ui/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace vocarel {
namespace {

const fs::path SOURCE_DIR = VOCAREL_SOURCE_DIR;
// Built from SOURCE_DIR, which must stay defined above it: constants in one file are initialised
// in the order they are written.
const fs::path SHIPPED_THEME = SOURCE_DIR / "assets" / "red_theme.json";

// Parses the file anew on each call, so a test can alter its copy without affecting another. A
// missing or broken file makes json::parse throw.
json shipped_theme_json() {
  std::ifstream in(SHIPPED_THEME);
  return json::parse(in);
}

// The temporary stream is closed at the end of its statement, so the file is complete before the
// theme is loaded from it. Binary mode keeps the bytes exactly as given.
void write_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

TEST(Theme, ShippedFileIsAppliedAndAgreesWithThePalette) {
  EXPECT_EQ(apply_theme(SOURCE_DIR), "red_theme");
  const Theme& theme = current_theme();
  EXPECT_EQ(theme.name, "red_theme");
  // Buttons are "primary" with "primary_h" under the pointer, on the "bg" window.
  EXPECT_EQ(theme.button_fg, palette_color("primary"));
  EXPECT_EQ(theme.button_hover, palette_color("primary_h"));
  EXPECT_EQ(theme.window_bg, palette_color("bg"));
  EXPECT_EQ(qApp->palette().color(QPalette::Window), palette_color("bg"));
  EXPECT_EQ(qApp->palette().color(QPalette::Button), palette_color("primary"));
  EXPECT_TRUE(qApp->styleSheet().isEmpty());  // the style draws the theme

  // The file carries the palette C unchanged.
  const json file_palette = shipped_theme_json().at("palette");
  // Equal sizes plus a match for every key of the palette mean that neither side has an extra
  // entry. A key absent from the file reads as an empty text and is reported by name instead of
  // throwing.
  EXPECT_EQ(file_palette.size(), palette().size());
  for (const auto& [key, hex] : palette()) EXPECT_EQ(file_palette.value(key, ""), hex) << key;
}

TEST(Theme, PaletteHoldsTheFixedColours) {
  EXPECT_EQ(palette().size(), 14u);
  EXPECT_EQ(C("bg"), "#0a0a0a");
  EXPECT_EQ(C("border"), "#3a1414");
  EXPECT_EQ(C("primary_h"), "#991b1b");
  EXPECT_EQ(C("accent"), "#ef4444");
  // An unknown name does not throw: C gives an empty text and palette_color an invalid colour.
  EXPECT_EQ(C("no_such_colour"), "");
  EXPECT_FALSE(palette_color("no_such_colour").isValid());
}

TEST(Theme, BuiltInThemeIsComplete) {
  // The built-in theme goes through the file parser; a fault in its text would leave it nameless.
  EXPECT_EQ(builtin_theme().name, "dark-blue");
  EXPECT_TRUE(builtin_theme().button_fg.isValid());
  EXPECT_FALSE(builtin_theme().font_families.isEmpty());
}

// Each case sets up a base folder; every one of them must fall back to "dark-blue" and leave
// nothing of an earlier theme behind.
struct FallbackCase {
  const char* name;
  // Receives an empty temporary folder and puts in it whatever the case needs.
  std::function<void(const fs::path& base)> setup;
};

// Makes a setup that writes the shipped theme with a single change. As the rest of the file is
// valid, only that change can cause the fallback. The change is captured by copy because the setup
// runs after this function has returned.
std::function<void(const fs::path&)> shipped_with(std::function<void(json&)> change) {
  return [change](const fs::path& base) {
    json theme = shipped_theme_json();
    change(theme);
    write_file(base / "assets" / "red_theme.json", theme.dump());
  };
}

TEST(Theme, MissingOrInvalidFileFallsBackToBuiltIn) {
  // The cases go from no file, through unreadable content, to one bad member in an otherwise good
  // theme. Such a member rejects the whole file: a missing "slider" section also costs the theme
  // its button colours. A colour may be a hex text or a palette name, so "#12345", with five
  // digits, and "nowhere" both fail.
  const FallbackCase cases[] = {
      {"no assets folder", [](const fs::path&) {}},
      {"assets without the file", [](const fs::path& base) { fs::create_directories(base / "assets"); }},
      {"empty file", [](const fs::path& base) { write_file(base / "assets" / "red_theme.json", ""); }},
      {"truncated JSON",
       [](const fs::path& base) { write_file(base / "assets" / "red_theme.json", "{\"format\": "); }},
      {"not an object",
       [](const fs::path& base) { write_file(base / "assets" / "red_theme.json", "[1, 2]"); }},
      {"a folder in its place",
       [](const fs::path& base) { fs::create_directories(base / "assets" / "red_theme.json"); }},
      {"another format", shipped_with([](json& t) { t["format"] = "other-theme"; })},
      {"newer version", shipped_with([](json& t) { t["version"] = 2; })},
      {"short hex colour", shipped_with([](json& t) { t["button"]["hover"] = "#12345"; })},
      {"unknown palette name", shipped_with([](json& t) { t["entry"]["bg"] = "nowhere"; })},
      {"colour not a text", shipped_with([](json& t) { t["switch"]["on"] = 7; })},
      {"bad palette entry", shipped_with([](json& t) { t["palette"]["muted"] = "grey"; })},
      {"section missing", shipped_with([](json& t) { t.erase("slider"); })},
      {"section not an object", shipped_with([](json& t) { t["text_box"] = "dark"; })},
      {"radius a text", shipped_with([](json& t) { t["button"]["radius"] = "6"; })},
      {"radius negative", shipped_with([](json& t) { t["check_box"]["radius"] = -1; })},
      {"no font families", shipped_with([](json& t) { t["font"]["families"] = json::array(); })},
      {"font size too large", shipped_with([](json& t) { t["font"]["size_px"] = 500; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Loads the good theme before each case. Otherwise the previous case would have left
    // "dark-blue" in place, and a failed load that changed nothing would still pass.
    ASSERT_EQ(apply_theme(SOURCE_DIR), "red_theme");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path base = dir.path().toStdString();
    c.setup(base);
    EXPECT_EQ(apply_theme(base), "dark-blue");
    EXPECT_EQ(current_theme().name, "dark-blue");
    // A colour is compared as well as the name, and then the application's palette, since a
    // fallback could update one and leave red values in another.
    EXPECT_EQ(current_theme().button_fg, builtin_theme().button_fg);
    EXPECT_EQ(qApp->palette().color(QPalette::Window), builtin_theme().window_bg);
    EXPECT_EQ(qApp->palette().color(QPalette::Button), builtin_theme().button_fg);
  }
}

TEST(Theme, FileQuirksThatAreStillAccepted) {
  // Editors on Windows like to add a byte-order mark; extra members are for later versions.
  QTemporaryDir dir;
  const fs::path base = dir.path().toStdString();
  json theme = shipped_theme_json();
  theme["comment"] = "hand-edited";
  theme["button"]["shadow"] = "#000000";
  // Written to the file as 8.0, a floating-point number in JSON, yet it must be read as the whole
  // radius 8.
  theme["button"]["radius"] = 8.0;
  // The three bytes in front are the UTF-8 byte-order mark, which the JSON text itself does not
  // contain.
  write_file(base / "assets" / "red_theme.json", "\xEF\xBB\xBF" + theme.dump());
  EXPECT_EQ(apply_theme(base), "red_theme");
  EXPECT_EQ(current_theme().button_radius, 8);
}

TEST(Theme, PackagedLayoutIsFoundThroughTheResourceFolder) {
  QTemporaryDir dir;
  const fs::path base = dir.path().toStdString();
  fs::create_directories(base / "resources" / "assets");
  // The base folder has no "assets" directly under it, so the theme can load only by way of
  // "resources".
  fs::copy_file(SHIPPED_THEME, base / "resources" / "assets" / "red_theme.json");
  EXPECT_EQ(apply_theme(base), "red_theme");
}

TEST(ResourceDir, PackagedOnlyWhenTheResourceSubfolderHoldsAssets) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> setup;
    // Whether "resources" below the base is expected, or the base itself.
    bool packaged;
  };
  // The deciding point is a folder at resources/assets; "resources" alone or a plain file named
  // "assets" is not enough.
  const Case cases[] = {
      {"source tree", [](const fs::path& b) { fs::create_directories(b / "assets"); }, false},
      {"packaged", [](const fs::path& b) { fs::create_directories(b / "resources" / "assets"); }, true},
      {"resources without assets", [](const fs::path& b) { fs::create_directories(b / "resources"); }, false},
      {"assets is a file", [](const fs::path& b) { write_file(b / "resources" / "assets", "x"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    c.setup(base);
    EXPECT_EQ(resource_dir(base), c.packaged ? base / "resources" : base);
  }
  // A base that does not exist comes back unchanged, without an exception.
  EXPECT_EQ(resource_dir("/no/such/folder"), fs::path("/no/such/folder"));
}

TEST(Theme, FontUsesTheThemeFamilyAtPixelSizes) {
  // The current theme is shared by the whole process, so the test sets its own instead of relying
  // on what an earlier one left.
  apply_theme(SOURCE_DIR);
  const QFont font = theme_font(24, true);
  EXPECT_EQ(font.pixelSize(), 24);
  EXPECT_TRUE(font.bold());
  // value(0) gives an empty text for an empty list, so a missing family fails the check instead of
  // reading out of bounds.
  EXPECT_EQ(font.families().value(0), "Segoe UI");
  // Asking for a font of 24 pixels leaves the application's own at 13.
  EXPECT_EQ(qApp->font().pixelSize(), 13);
}

TEST(Assets, IconHoldsItsFourSizes) {
  QImageReader reader(QString::fromStdString((SOURCE_DIR / "assets" / "icon.ico").string()));
  ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
  std::vector<int> sizes;
  // An .ico file holds several images, and the reader has to be moved to each before reading it.
  for (int i = 0; i < reader.imageCount(); ++i) {
    ASSERT_TRUE(reader.jumpToImage(i));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), image.height());
    sizes.push_back(image.width());
    // The corners stay transparent around the rounded backdrop.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
  }
  // Sorted because the order inside the file does not matter. Comparing the whole list also
  // catches a missing, extra or repeated size.
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 256}));
}

}  // namespace
}  // namespace vocarel
