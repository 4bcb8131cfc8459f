// The colour palette C, our JSON colour-theme format, and apply_theme, which gives the whole
// application its dark look from a theme file in the resource folder or from the built-in theme.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vocarel {

// ---- Palette C -----------------------------------------------------------------------------
// The program's fixed colours, key → "#rrggbb". They do not change with the theme: windows,
// cards and labels that name a palette colour always get exactly this one.
const std::map<std::string, std::string>& palette();
// One palette entry as its hex text ("#dc2626"); an unknown key gives an empty text.
// (Inside a QWidget member, `palette()` means QWidget::palette(); write vocarel::palette().)
std::string C(const std::string& key);
// The same entry as a QColor; an unknown key gives an invalid QColor.
QColor palette_color(const std::string& key);

// ---- Resource folder -----------------------------------------------------------------------
// A packaged build ships its data in a "resources" subfolder beside the executable
// (base_dir/resources/assets/...); a run from the source tree keeps assets/ in base_dir.
// resource_dir tells them apart by looking: when base_dir/resources/assets is a folder the
// build is packaged and the result is base_dir/resources, otherwise it is base_dir itself.
inline constexpr const char* PACKAGED_RESOURCE_SUBDIR = "resources";
std::filesystem::path resource_dir(const std::filesystem::path& base_dir);

// ---- Theme format --------------------------------------------------------------------------
// A theme file is one JSON object:
//   "format": "vocarel-theme", "version": 1          (both required)
//   "palette": { key: "#rrggbb", ... }                 (optional; names usable below)
//   "window":      bg, text, muted, disabled
//   "button":      fg, hover, text, disabled, radius
//   "entry":       bg, border, focus, text, placeholder, radius
//   "switch":      on, off, knob
//   "slider":      groove, fill, handle, handle_hover
//   "check_box":   border, checked, hover, mark, radius
//   "option_menu": fg, border, hover, text, list_bg, list_hover, radius
//   "text_box":    bg, border, text, scrollbar, scrollbar_hover, radius
//   "selection":   bg, text
//   "font":        "families": [names, first installed one wins], "size_px": 6..96
// Every colour is "#rrggbb" or the name of an entry of the file's own "palette"; every
// radius is a number of pixels, 0..100. All listed fields are required; unknown members
// are ignored. A file that breaks any of this is invalid as a whole.
struct Theme {
  std::string name;  // "red_theme" for the shipped file (its file name's stem), or "dark-blue"

  QColor window_bg, text, text_muted, text_disabled;
  QColor button_fg, button_hover, button_text, button_disabled;
  QColor entry_bg, entry_border, entry_focus, entry_text, entry_placeholder;
  QColor switch_on, switch_off, switch_knob;
  QColor slider_groove, slider_fill, slider_handle, slider_handle_hover;
  QColor check_box_border, check_box_checked, check_box_hover, check_box_mark;
  QColor option_menu_fg, option_menu_border, option_menu_hover, option_menu_text, option_menu_list_bg,
      option_menu_list_hover;
  QColor text_box_bg, text_box_border, text_box_text, text_box_scrollbar, text_box_scrollbar_hover;
  QColor selection_bg, selection_text;
  int button_radius = 6;
  int entry_radius = 6;
  int check_box_radius = 6;
  int option_menu_radius = 6;
  int text_box_radius = 8;

  QStringList font_families;
  int font_size_px = 13;
};

inline constexpr const char* THEME_FILE_NAME = "red_theme.json";
inline constexpr const char* BUILTIN_THEME_NAME = "dark-blue";

// Parses theme JSON text; absent when the text is not a valid theme. Never throws.
std::optional<Theme> parse_theme(std::string_view json_text, const std::string& name);
// Reads and parses a theme file; absent when it cannot be read or is not a valid theme.
std::optional<Theme> load_theme_file(const std::filesystem::path& file);
// The built-in fallback: a dark theme with blue accents.
const Theme& builtin_theme();

// ---- Applying ------------------------------------------------------------------------------
// Dark appearance for the whole application: DarkStyle (Fusion drawing buttons, entries,
// text boxes, scroll bars, menus, option menus and check boxes in the theme's colours), a
// dark QPalette and the theme's font; no style sheet. The theme is
// resource_dir(base_dir)/assets/red_theme.json when that file exists and is valid, else the
// built-in "dark-blue"; a missing or broken file never stops the program. Returns the name
// of the theme applied ("red_theme" or "dark-blue"). Call on the interface thread after the
// QApplication exists (without one it only chooses the theme). Running it again is harmless.
std::string apply_theme(const std::filesystem::path& base_dir);

// The theme that apply_theme last chose (the built-in one before the first call). The
// painted widgets read their default colours from it each time they paint.
const Theme& current_theme();

// The palettes apply_theme installs, for tests and for windows that want them separately: the
// application's, and the one of menus and of the option menus' open lists.
QPalette theme_palette(const Theme& theme);
QPalette theme_list_palette(const Theme& theme);

// A font in the current theme's family at a pixel size (the window layouts give their text
// sizes in pixels); 0 means the theme's own size.
QFont theme_font(int size_px, bool bold = false);

}  // namespace vocarel
