/*
 * Turns theme JSON into a Theme, keeps one chosen Theme for the whole process and hands it to Qt
 * as palettes and a font. apply_theme drives it: the file is read and checked field by field
 * against the two tables below, and any failure selects the built-in text, which passes through
 * the same parser. The chosen theme lands in one shared slot that theme_font reads back, so the
 * slot has to be filled before a font is made. The fixed colours of palette() stand apart and no
 * theme changes them.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QPointer>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <utility>

#include "base/json/json_depth.h"
#include "ui/widgets/dark_style.h"

namespace vocarel {

namespace {

using nlohmann::json;

// The member pointer lets one loop in parse_theme fill every colour: the row "button", "fg" copies
// that JSON value into Theme::button_fg. A new Theme colour needs a row here, or it stays an
// invalid QColor, and a value in the built-in JSON, or the built-in theme no longer parses.
struct ColorField {
  const char* section;
  const char* key;
  QColor Theme::*member;
};

// Every colour a theme must give, by section and key, and where it lands in Theme.
const ColorField COLOR_FIELDS[] = {
    {"window", "bg", &Theme::window_bg},
    {"window", "text", &Theme::text},
    {"window", "muted", &Theme::text_muted},
    {"window", "disabled", &Theme::text_disabled},
    {"button", "fg", &Theme::button_fg},
    {"button", "hover", &Theme::button_hover},
    {"button", "text", &Theme::button_text},
    {"button", "disabled", &Theme::button_disabled},
    {"entry", "bg", &Theme::entry_bg},
    {"entry", "border", &Theme::entry_border},
    {"entry", "focus", &Theme::entry_focus},
    {"entry", "text", &Theme::entry_text},
    {"entry", "placeholder", &Theme::entry_placeholder},
    {"switch", "on", &Theme::switch_on},
    {"switch", "off", &Theme::switch_off},
    {"switch", "knob", &Theme::switch_knob},
    {"slider", "groove", &Theme::slider_groove},
    {"slider", "fill", &Theme::slider_fill},
    {"slider", "handle", &Theme::slider_handle},
    {"slider", "handle_hover", &Theme::slider_handle_hover},
    {"check_box", "border", &Theme::check_box_border},
    {"check_box", "checked", &Theme::check_box_checked},
    {"check_box", "hover", &Theme::check_box_hover},
    {"check_box", "mark", &Theme::check_box_mark},
    {"option_menu", "fg", &Theme::option_menu_fg},
    {"option_menu", "border", &Theme::option_menu_border},
    {"option_menu", "hover", &Theme::option_menu_hover},
    {"option_menu", "text", &Theme::option_menu_text},
    {"option_menu", "list_bg", &Theme::option_menu_list_bg},
    {"option_menu", "list_hover", &Theme::option_menu_list_hover},
    {"text_box", "bg", &Theme::text_box_bg},
    {"text_box", "border", &Theme::text_box_border},
    {"text_box", "text", &Theme::text_box_text},
    {"text_box", "scrollbar", &Theme::text_box_scrollbar},
    {"text_box", "scrollbar_hover", &Theme::text_box_scrollbar_hover},
    {"selection", "bg", &Theme::selection_bg},
    {"selection", "text", &Theme::selection_text},
};

// Holds no key, because parse_theme reads "radius" in each of these sections.
struct RadiusField {
  const char* section;
  int Theme::*member;
};

const RadiusField RADIUS_FIELDS[] = {
    {"button", &Theme::button_radius},       {"entry", &Theme::entry_radius},
    {"check_box", &Theme::check_box_radius}, {"option_menu", &Theme::option_menu_radius},
    {"text_box", &Theme::text_box_radius},
};

constexpr int MAX_RADIUS_PX = 100;
// Both ends are allowed and are tested before rounding, so a size of 5.9 is refused although it
// would round to 6.
constexpr int MIN_FONT_PX = 6;
constexpr int MAX_FONT_PX = 96;

// The fallback look when no theme file ships: dark greys with blue accents. It is written in
// the file format itself so that the same parser checks it and nothing can be left unset.
constexpr const char* BUILTIN_THEME_JSON = R"json({
  "format": "vocarel-theme", "version": 1,
  "palette": {
    "bg": "#1a1b1e", "surface": "#25262b", "field": "#2c2e33", "line": "#4a4d52",
    "text": "#dce4ee", "muted": "#9aa4b1", "disabled": "#5c6370",
    "blue": "#2f6fdb", "blue_h": "#1f4f9f", "blue_l": "#5b8def", "knob": "#d8dde3"
  },
  "window":      {"bg": "bg", "text": "text", "muted": "muted", "disabled": "disabled"},
  "button":      {"fg": "blue", "hover": "blue_h", "text": "#ffffff", "disabled": "#2a3a55", "radius": 6},
  "entry":       {"bg": "field", "border": "line", "focus": "blue", "text": "text", "placeholder": "muted",
                  "radius": 6},
  "switch":      {"on": "blue", "off": "line", "knob": "knob"},
  "slider":      {"groove": "line", "fill": "blue_l", "handle": "blue", "handle_hover": "blue_h"},
  "check_box":   {"border": "line", "checked": "blue", "hover": "blue_h", "mark": "#ffffff", "radius": 5},
  "option_menu": {"fg": "blue", "border": "blue", "hover": "blue_h", "text": "#ffffff", "list_bg": "surface",
                  "list_hover": "blue_h", "radius": 6},
  "text_box":    {"bg": "surface", "border": "line", "text": "text", "scrollbar": "line",
                  "scrollbar_hover": "muted", "radius": 8},
  "selection":   {"bg": "blue", "text": "#ffffff"},
  "font":        {"families": ["Segoe UI", "Noto Sans", "DejaVu Sans"], "size_px": 13}
})json";

// Stricter than QColor, which also takes "#fff" and names such as "red": here only a hash and
// exactly six digits pass, in either case.
bool is_hex_color(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') return false;
  for (size_t i = 1; i < text.size(); ++i) {
    // The cast matters because isxdigit is undefined for negative values, which a non-ASCII byte
    // can be where char is signed.
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// Hex is tried first, so a palette entry whose own key looks like "#112233" can never be reached
// by name. Names lead straight to finished colours, so there is no chain or cycle to follow.
std::optional<QColor> resolve_color(const json& value, const std::map<std::string, QColor>& names) {
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  if (is_hex_color(text)) return QColor(QString::fromStdString(text));
  if (auto it = names.find(text); it != names.end()) return it->second;
  return std::nullopt;
}

// The result points into the object and lasts only as long as the document is neither changed nor
// destroyed.
const json* member(const json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Takes the null that member() gives for a missing key, so callers need no check between the two.
// Fractions are rounded, not refused: 6.4 gives 6 and 6.5 gives 7.
std::optional<int> whole_number(const json* value, int low, int high) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const double number = value->get<double>();
  // NaN compares false with both bounds and would slip past them, hence the finite test. With the
  // range settled here, the rounded value fits an int.
  if (!std::isfinite(number) || number < low || number > high) return std::nullopt;
  return static_cast<int>(std::lround(number));
}

// Holds a copy, so a later assignment leaves builtin_theme() as it was and the fallback stays
// available. The language guards only the first construction; later writes take no lock.
Theme& current_slot() {
  static Theme theme = builtin_theme();
  return theme;
}

}  // namespace

const std::map<std::string, std::string>& palette() {
  static const std::map<std::string, std::string> colors = {
      {"bg", "#0a0a0a"},      {"panel", "#161616"},     {"card", "#1e1e1e"},   {"border", "#3a1414"},
      {"green", "#22c55e"},   {"green_h", "#16a34a"},   {"red", "#ef4444"},    {"red_h", "#dc2626"},
      {"primary", "#dc2626"}, {"primary_h", "#991b1b"}, {"yellow", "#f59e0b"}, {"text", "#f5f5f5"},
      {"muted", "#a3a3a3"},   {"accent", "#ef4444"},
  };
  return colors;
}

std::string C(const std::string& key) {
  const auto& colors = palette();
  auto it = colors.find(key);
  return it == colors.end() ? std::string() : it->second;
}

QColor palette_color(const std::string& key) {
  const std::string hex = C(key);
  return hex.empty() ? QColor() : QColor(QString::fromStdString(hex));
}

// The error_code overload makes a folder that is missing or cannot be examined count as "not
// packaged" instead of throwing.
std::filesystem::path resource_dir(const std::filesystem::path& base_dir) {
  std::error_code ec;
  auto packaged = base_dir / PACKAGED_RESOURCE_SUBDIR;
  if (std::filesystem::is_directory(packaged / "assets", ec)) return packaged;
  return base_dir;
}

// Works on a local Theme and returns at the first broken rule, so a caller never sees a
// half-filled one.
std::optional<Theme> parse_theme(std::string_view json_text, const std::string& name) {
  const json doc = parse_json_bounded<json>(json_text);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;

  const json* format = member(doc, "format");
  // A "format" of another JSON type simply compares unequal, so it needs no type check.
  if (format == nullptr || *format != "vocarel-theme") return std::nullopt;
  // An empty optional is unequal to 1, so a missing or non-numeric version is refused together
  // with a wrong one. 1.0 passes, while 1.4 is out of range before it could be rounded.
  if (whole_number(member(doc, "version"), 1, 1) != 1) return std::nullopt;

  // Collected before the colour fields, which look their names up here. Every entry must be plain
  // hex, even one no field uses, and an entry cannot name another.
  std::map<std::string, QColor> names;
  if (const json* entries = member(doc, "palette")) {
    if (!entries->is_object()) return std::nullopt;
    for (const auto& [key, value] : entries->items()) {
      if (!value.is_string() || !is_hex_color(value.get<std::string>())) return std::nullopt;
      names[key] = QColor(QString::fromStdString(value.get<std::string>()));
    }
  }

  Theme theme;
  theme.name = name;
  for (const auto& field : COLOR_FIELDS) {
    const json* section = member(doc, field.section);
    if (section == nullptr || !section->is_object()) return std::nullopt;
    const json* value = member(*section, field.key);
    if (value == nullptr) return std::nullopt;
    auto color = resolve_color(*value, names);
    if (!color) return std::nullopt;
    // The dot binds tighter than the member-pointer operator, so this reads as
    // theme.*(field.member).
    theme.*field.member = *color;
  }
  for (const auto& field : RADIUS_FIELDS) {
    const json* section = member(doc, field.section);
    if (section == nullptr || !section->is_object()) return std::nullopt;
    auto radius = whole_number(member(*section, "radius"), 0, MAX_RADIUS_PX);
    // Tests whether a number is present, not its value: a radius of 0 is valid and gives square
    // corners.
    if (!radius) return std::nullopt;
    theme.*field.member = *radius;
  }

  const json* font = member(doc, "font");
  if (font == nullptr || !font->is_object()) return std::nullopt;
  const json* families = member(*font, "families");
  if (families == nullptr || !families->is_array() || families->empty()) return std::nullopt;
  for (const auto& family : *families) {
    // The type test has to come first, since get_ref throws on a value that is not a string.
    if (!family.is_string() || family.get_ref<const std::string&>().empty()) return std::nullopt;
    theme.font_families << QString::fromStdString(family.get<std::string>());
  }
  auto size = whole_number(member(*font, "size_px"), MIN_FONT_PX, MAX_FONT_PX);
  if (!size) return std::nullopt;
  theme.font_size_px = *size;
  return theme;
}

std::optional<Theme> load_theme_file(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return parse_theme(text, file.stem().string());
}

// Should the constant ever stop parsing, for instance after a new required field, the result is a
// plain Theme with no name and invalid colours but usable radii and font size. The reference stays
// good until the program exits.
const Theme& builtin_theme() {
  static const Theme theme = parse_theme(BUILTIN_THEME_JSON, BUILTIN_THEME_NAME).value_or(Theme{});
  return theme;
}

const Theme& current_theme() { return current_slot(); }

QPalette theme_palette(const Theme& t) {
  QPalette p;
  p.setColor(QPalette::Window, t.window_bg);
  p.setColor(QPalette::WindowText, t.text);
  p.setColor(QPalette::Base, t.entry_bg);
  p.setColor(QPalette::AlternateBase, t.text_box_bg);
  p.setColor(QPalette::Text, t.entry_text);
  p.setColor(QPalette::PlaceholderText, t.entry_placeholder);
  p.setColor(QPalette::Button, t.button_fg);
  p.setColor(QPalette::ButtonText, t.button_text);
  p.setColor(QPalette::BrightText, t.text);
  p.setColor(QPalette::ToolTipBase, t.entry_bg);
  p.setColor(QPalette::ToolTipText, t.text);
  p.setColor(QPalette::Highlight, t.selection_bg);
  p.setColor(QPalette::HighlightedText, t.selection_text);
  p.setColor(QPalette::Link, t.slider_fill);
  p.setColor(QPalette::LinkVisited, t.button_hover);
  // The bevel roles: Fusion draws frames and separators from them.
  p.setColor(QPalette::Light, t.entry_border.lighter(140));
  p.setColor(QPalette::Midlight, t.entry_border);
  p.setColor(QPalette::Mid, t.entry_border);
  // A factor of 150 divides the brightness by 1.5: the built-in background "#1a1b1e", with a
  // brightness of 30, comes out at about 20.
  p.setColor(QPalette::Dark, t.window_bg.darker(150));
  p.setColor(QPalette::Shadow, QColor(0, 0, 0));
  // setColor without a group writes the active, inactive and disabled groups alike, so the
  // disabled colours must follow the general ones or they would be overwritten.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText}) {
    p.setColor(QPalette::Disabled, role, t.text_disabled);
  }
  p.setColor(QPalette::Disabled, QPalette::Button, t.button_disabled);
  p.setColor(QPalette::Disabled, QPalette::Highlight, t.button_disabled);
  return p;
}

// Starts from the application's palette, so roles not set here, such as the bevels, match the
// other widgets.
QPalette theme_list_palette(const Theme& t) {
  QPalette p = theme_palette(t);
  for (auto role : {QPalette::Window, QPalette::Base}) p.setColor(role, t.option_menu_list_bg);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
    p.setColor(role, t.option_menu_text);
  // Written for all groups, so it also replaces the disabled highlight that theme_palette had set.
  p.setColor(QPalette::Highlight, t.option_menu_list_hover);
  // Repeated because the text loop above has just painted over the disabled colours from
  // theme_palette.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, t.text_disabled);
  return p;
}

QFont theme_font(int size_px, bool bold) {
  const Theme& theme = current_theme();
  QFont font;
  // front() needs a non-empty list, and a default Theme has none; Qt's default family is then
  // kept.
  if (!theme.font_families.isEmpty()) {
    font.setFamily(theme.font_families.front());
    // Comes after setFamily, which would otherwise cut the list back to one name. The later names
    // are the fallbacks when the first is not installed.
    font.setFamilies(theme.font_families);
  }
  // Zero and negative sizes both take the theme's size, as setPixelSize needs a positive number:
  // with the built-in theme, 0 gives 13.
  font.setPixelSize(size_px > 0 ? size_px : theme.font_size_px);
  font.setBold(bold);
  return font;
}

std::string apply_theme(const std::filesystem::path& base_dir) {
  const auto file = resource_dir(base_dir) / "assets" / THEME_FILE_NAME;
  std::optional<Theme> loaded = load_theme_file(file);
  if (loaded) {
    current_slot() = std::move(*loaded);
  } else {
    // The slot is written on failure too, so a call after the file has gone bad returns to the
    // built-in look instead of keeping the earlier theme.
    current_slot() = builtin_theme();
  }
  const Theme& theme = current_slot();

  // The cast is also null for a bare QCoreApplication, which has no style, palette or widget font
  // to set.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
    // Setting a style resets the application palette, so the style goes first. The
    // application owns and deletes it; the guard notices a new QApplication.
    static QPointer<QStyle> installed;
    // On a repeated call the style is kept, and only the palettes and the font are set again.
    if (installed.isNull()) {
      installed = new DarkStyle();
      QApplication::setStyle(installed);
    }
    QApplication::setPalette(theme_palette(theme));
    // Menus, and the option menus' lists, which Qt draws as menus.
    QApplication::setPalette(theme_list_palette(theme), "QMenu");
    // theme_font takes the families from the shared slot, which already holds the new theme at
    // this point.
    QApplication::setFont(theme_font(theme.font_size_px));
  }
  return theme.name;
}

}  // namespace vocarel
