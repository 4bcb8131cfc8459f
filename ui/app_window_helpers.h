// Small pieces shared by the main window's blocks: palette-coloured labels and frames,
// transparent rows, trimmed entry text, two-decimal rounding, and the dialogs' close button
// and centring.
#pragma once

#include <QString>
#include <string>
#include <utility>

class QBoxLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace vocarel {

inline QString qs(const std::string& text) { return QString::fromStdString(text); }

// Surrounding white space removed (Unicode white space, as a user would expect).
std::string trimmed_text(const QString& text);

// A label's colour (palette key such as "muted", or "#rrggbb") on a transparent background,
// and, when size_px is given, the theme's font at that pixel size.
void style_label(QLabel* label, const std::string& color, int size_px = 0, bool bold = false);
QLabel* make_label(QWidget* parent, const std::string& color, int size_px = 0, bool bold = false,
                   const QString& text = {});

// A window of its own over parent, in the theme's background and deleted when closed: a new
// one each time it is asked for, and it closes with the main window.
QWidget* make_dialog(QWidget* parent, const QString& object_name, const QString& title);

// A frame with a palette background, a 1-pixel "border" outline and rounded corners.
QFrame* make_panel(QWidget* parent, const QString& object_name, const std::string& background = "panel",
                   int radius = 12);

// A container without background of its own, laid out as a row with the given margins.
// Create what it holds with the row as parent: adding a widget of another parent to the
// row's layout moves it, and Qt then restyles it again.
QWidget* make_row(QWidget* parent, QHBoxLayout** layout, int left, int top, int right, int bottom);

// A transparent holder with outer margins, added to the column, for one block. Build the
// block with the holder as its parent, then put it in the holder's layout: moving a built
// block into the holder would make Qt restyle every widget in it a second time.
QWidget* add_margin_holder(QBoxLayout* column, QWidget* parent, int left, int top, int right, int bottom,
                           int stretch = 0);
void place_in_holder(QWidget* holder, QWidget* block);

// Rounded to 2 decimal places; an exact tie goes to the even last digit (0.125 gives
// 0.12, 0.375 gives 0.38). The tie is judged on the exact value the double holds, so
// 0.135 (slightly above 0.135 in binary) gives 0.14.
double round_two_decimals(double value);

// Where a window of width x height goes to sit centred over a window at left/top with
// parent_width x parent_height: each halving rounds toward minus infinity, and a
// coordinate below 0 becomes 0.
// The dialogs' close button: primary colour, at least 120 px wide, closing `dialog`.
QPushButton* make_close_button(QWidget* parent, QWidget* dialog, const QString& object_name,
                               const QString& text);

// Moves `dialog` centred over `main`'s frame, shows it and brings it to the front.
void show_centred_over(QWidget* dialog, const QWidget* main);

std::pair<int, int> centred_over(int left, int top, int parent_width, int parent_height, int width,
                                 int height);

}  // namespace vocarel
