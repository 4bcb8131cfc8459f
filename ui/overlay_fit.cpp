// The overlay at small sizes and in edit mode: the message font steps down (to a floor)
// until the newest message fits whole, and the messages (tags and words) take dark colours
// that stay readable on the red edit backdrop.
#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>
#include <cmath>
#include <vector>

#include "ui/overlay.h"

namespace vocarel {

namespace {

// WCAG relative luminance of an sRGB colour.
double luminance(const QColor& color) {
  const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

void set_point_size(QTextDocument* doc, int point_size) {
  QTextCursor all(doc);
  all.select(QTextCursor::Document);
  QTextCharFormat size;
  size.setFontPointSize(point_size);
  all.mergeCharFormat(size);  // the tags keep their weight and colour
}

}  // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int ChatOverlay::message_point_size() const { return _message_pt; }

int ChatOverlay::_newest_message_height() const {
  QTextDocument* doc = text->document();
  const int lines = _message_lines.empty() ? 0 : _message_lines.back();
  // The document ends with the empty line after the newest message's line break.
  // That empty line is scrolled into view below it, so it counts as well.
  QTextBlock block = doc->lastBlock();
  double height = doc->documentLayout()->blockBoundingRect(block).height();
  for (int i = 0; i < lines && block.isValid(); ++i) {
    block = block.previous();
    if (block.isValid()) height += doc->documentLayout()->blockBoundingRect(block).height();
  }
  return static_cast<int>(std::ceil(height));
}

void ChatOverlay::_fit_newest_message() {
  if (text.isNull() || _message_lines.empty() || !window->isVisible()) return;
  // The message area's height follows from the window's: margins, the viewer line, the
  // top-viewer line and the gap before the messages. It is worked out here rather than
  // read after each try, so a try never resizes a widget (which would ask for a new fit).
  const QMargins margins = window->layout()->contentsMargins();
  const int above = margins.top() + margins.bottom() + viewer_label->height() + 4;
  const QMargins top_margins = top_viewers_label->contentsMargins();
  // A wrapped label stacks its lines at the font's height, without the leading.
  const int top_line_px = QFontMetrics(top_viewers_label->font()).height();
  // An empty line keeps one line's height (as built), so the messages do not jump.
  const int top_floor_px = QFontMetrics(top_viewers_label->font()).height() + top_margins.bottom();
  const int top_need_px =
      top_viewers_label->text().isEmpty()
          ? top_floor_px
          : std::max(top_floor_px, top_viewers_label->heightForWidth(top_viewers_label->width()));
  const int top_lines = std::max(1, (top_need_px - top_margins.top() - top_margins.bottom()) / top_line_px);

  // The newest message whole at the largest size: first the font steps down to its floor
  // with every top-viewer line shown, and only then do top-viewer lines give way, one by
  // one, each time trying the sizes from the top again. At one line and the floor, a
  // message longer than the overlay shows its end, as before.
  int chosen_pt = OVERLAY_MESSAGE_FLOOR_PT;
  int chosen_top_px =
      std::max(top_floor_px, std::min(top_need_px, top_line_px + top_margins.top() + top_margins.bottom()));
  bool fits = false;
  for (int lines = top_lines; lines >= 1 && !fits; --lines) {
    const int top_px =
        lines == top_lines
            ? top_need_px
            : std::max(top_floor_px, lines * top_line_px + top_margins.top() + top_margins.bottom());
    const int room = window->height() - above - top_px;
    for (int pt = OVERLAY_MESSAGE_PT; pt >= OVERLAY_MESSAGE_FLOOR_PT && !fits; --pt) {
      if (pt != _message_pt) {
        set_point_size(text->document(), pt);
        _message_pt = pt;
      }
      if (_newest_message_height() <= room) {
        fits = true;
        chosen_pt = pt;
        chosen_top_px = top_px;
      }
    }
  }
  if (chosen_pt != _message_pt) {
    set_point_size(text->document(), chosen_pt);
    _message_pt = chosen_pt;
  }
  // Pinned, so a tight window takes its room from the messages' area, not from the middle
  // of a top-viewer line.
  if (top_viewers_label->minimumHeight() != chosen_top_px ||
      top_viewers_label->maximumHeight() != chosen_top_px)
    top_viewers_label->setFixedHeight(chosen_top_px);
  _plain_style.setFontPointSize(_message_pt);
  for (auto& [platform, style] : _styles) style.setFontPointSize(_message_pt);
  _scroll_to_end();
}

void ChatOverlay::_fit_newest_message_later() {
  // After the widgets have been laid out at their new sizes, not before.
  QMetaObject::invokeMethod(
      this, [this] { _fit_newest_message(); }, Qt::QueuedConnection);
}

QColor ChatOverlay::tag_color(const std::string& platform, bool editable) {
  const auto& colors = editable ? EDIT_TAG_COLOR : PLATFORM_COLOR;
  const auto found = colors.find(platform);
  return found == colors.end() ? QColor() : QColor(QString::fromStdString(found->second));
}

QColor ChatOverlay::message_color(bool editable) {
  return QColor(editable ? EDIT_TEXT_COLOR : MESSAGE_TEXT_COLOR);
}

void ChatOverlay::_colour_tags(bool editable) {
  for (auto& [platform, style] : _styles) style.setForeground(tag_color(platform, editable));
  _plain_style.setForeground(message_color(editable));
  // The messages already shown change with them: a tag is the run in a platform's colour,
  // the rest the run in the message colour (no tag has that colour, in or out of edit mode).
  // The runs are found first and recoloured after, as recolouring re-splits the runs.
  struct Run {
    int start;
    int length;
    QColor colour;
  };
  std::vector<Run> runs;
  QTextDocument* doc = text->document();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QColor was = fragment.charFormat().foreground().color();
      if (was == message_color(!editable))
        runs.push_back({fragment.position(), fragment.length(), message_color(editable)});
      for (const auto& [platform, style] : _styles) {
        if (was == tag_color(platform, !editable))
          runs.push_back({fragment.position(), fragment.length(), tag_color(platform, editable)});
      }
    }
  }
  for (const Run& run : runs) {
    QTextCursor cursor(doc);
    cursor.setPosition(run.start);
    cursor.setPosition(run.start + run.length, QTextCursor::KeepAnchor);
    QTextCharFormat colour;
    colour.setForeground(run.colour);
    cursor.mergeCharFormat(colour);
  }
}

}  // namespace vocarel
