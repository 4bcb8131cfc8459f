/*
 * Builds the plain widgets, rows and dialogs of the interface and does the small arithmetic they
 * need. The label and row makers hand back widgets owned by their Qt parent, with colours and
 * fonts taken from the theme. A dialog is made first, filled and sized next, and then passed to
 * show_centred_over, which takes its position from centred_over.
 */
#include "ui/app_window_helpers.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <charconv>
#include <cmath>
#include <system_error>

#include "ui/app_style.h"
#include "ui/theme.h"
#include "ui/widgets/rounded_panel.h"
#include "ui/widgets/widget_look.h"

namespace vocarel {

namespace {

// Rounds toward minus infinity: 5 gives 2, -4 gives -2, and -3 gives -1 - 1 = -2.
int floor_half(int value) {
  // Integer division truncates toward zero; halving a negative odd number must go down.
  return (value >= 0 || value % 2 == 0) ? value / 2 : value / 2 - 1;
}

}  // namespace

std::string trimmed_text(const QString& text) { return text.trimmed().toStdString(); }

// With size_px 0 the label keeps its font, and bold has no effect.
void style_label(QLabel* label, const std::string& color, int size_px, bool bold) {
  set_text_color(label, color_named(color));
  if (size_px > 0) label->setFont(theme_font(size_px, bold));
}

QLabel* make_label(QWidget* parent, const std::string& color, int size_px, bool bold, const QString& text) {
  auto* label = new QLabel(parent);
  // Labels show handles, server messages, paths and library errors: never as markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  style_label(label, color, size_px, bold);
  return label;
}

QWidget* make_dialog(QWidget* parent, const QString& object_name, const QString& title) {
  auto* dialog = new QWidget(parent, Qt::Dialog);
  dialog->setObjectName(object_name);
  // Closing destroys the dialog, so a caller that keeps the pointer has to notice that, for
  // example with a QPointer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(title);
  set_background(dialog, color_named("bg"));
  return dialog;
}

QFrame* make_panel(QWidget* parent, const QString& object_name, const std::string& background, int radius) {
  auto* panel = new RoundedPanel(color_named(background), color_named("border"), radius, parent);
  panel->setObjectName(object_name);
  return panel;
}

QWidget* make_row(QWidget* parent, QHBoxLayout** layout, int left, int top, int right, int bottom) {
  auto* row = new QWidget(parent);
  auto* box = new QHBoxLayout(row);
  box->setContentsMargins(left, top, right, bottom);
  box->setSpacing(0);
  if (layout) *layout = box;
  return row;
}

QWidget* add_margin_holder(QBoxLayout* column, QWidget* parent, int left, int top, int right, int bottom,
                           int stretch) {
  auto* holder = new QWidget(parent);
  auto* box = new QVBoxLayout(holder);
  box->setContentsMargins(left, top, right, bottom);
  box->setSpacing(0);
  column->addWidget(holder, stretch);
  return holder;
}

// The holder must already have a layout, as those from add_margin_holder do; it is used without a
// check.
void place_in_holder(QWidget* holder, QWidget* block) { holder->layout()->addWidget(block); }

double round_two_decimals(double value) {
  if (!std::isfinite(value)) return value;
  // to_chars with a precision rounds the exact binary value correctly, ties to even, which
  // is what a decimal rounding of the slider's value has to do; multiplying by 100 first
  // would round twice.
  char buffer[64];
  // For example 0.847 is written as "0.85" and read back as the double nearest to 0.85. A value
  // too long for the buffer in fixed notation, such as 1e70, makes to_chars fail and is returned
  // unrounded. A small negative such as -0.001 is written as "-0.00", hence the zero test at the
  // end.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  if (written.ec != std::errc()) return value;
  double result = value;
  std::from_chars(buffer, written.ptr, result);
  return result == 0.0 ? 0.0 : result;  // no "-0.0" in the settings file
}

QPushButton* make_close_button(QWidget* parent, QWidget* dialog, const QString& object_name,
                               const QString& text) {
  auto* close = new QPushButton(text, parent);
  close->setObjectName(object_name);
  close->setMinimumWidth(120);
  close->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  style_primary_button(close);
  QObject::connect(close, &QPushButton::clicked, dialog, &QWidget::close);
  return close;
}

// The position is worked out from the size the dialog has before it is shown, so it needs its
// final size by then.
void show_centred_over(QWidget* dialog, const QWidget* main_window) {
  const QRect main = main_window->geometry();
  const auto [x, y] =
      centred_over(main.x(), main.y(), main.width(), main.height(), dialog->width(), dialog->height());
  dialog->move(x, y);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

// A window 301 wide over one at left 100 and 800 wide goes to 100 + 249 = 349. One 803 wide over
// one at left 0 and 500 wide would go to -152 and is put at 0, so its left edge stays reachable.
std::pair<int, int> centred_over(int left, int top, int parent_width, int parent_height, int width,
                                 int height) {
  const int x = left + floor_half(parent_width - width);
  const int y = top + floor_half(parent_height - height);
  return {x < 0 ? 0 : x, y < 0 ? 0 : y};
}

}  // namespace vocarel
