// The overlay at small sizes and in edit mode: the message font steps down (to a floor)
// until the newest message fits whole, and the platform tags take dark colours that stay
// readable on the red edit backdrop.
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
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
  QTextBlock block = doc->lastBlock();
  double height = 0;
  for (int i = 0; i < lines && block.isValid(); ++i) {
    block = block.previous();
    if (block.isValid()) height += doc->documentLayout()->blockBoundingRect(block).height();
  }
  return static_cast<int>(std::ceil(height));
}

void ChatOverlay::_fit_newest_message() {
  if (text.isNull() || _message_lines.empty()) return;
  const int room = text->viewport()->height();
  if (room <= 0) return;
  // From the full size down, the first size at which the newest message fits; at the
  // floor a message longer than the overlay shows its end, as before.
  int chosen = OVERLAY_MESSAGE_FLOOR_PT;
  for (int pt = OVERLAY_MESSAGE_PT; pt >= OVERLAY_MESSAGE_FLOOR_PT; --pt) {
    if (pt != _message_pt) {
      set_point_size(text->document(), pt);
      _message_pt = pt;
    }
    if (_newest_message_height() <= room) {
      chosen = pt;
      break;
    }
  }
  if (chosen != _message_pt) {
    set_point_size(text->document(), chosen);
    _message_pt = chosen;
  }
  _plain_style.setFontPointSize(_message_pt);
  for (auto& [platform, style] : _styles) style.setFontPointSize(_message_pt);
  _scroll_to_end();
}

QColor ChatOverlay::tag_color(const std::string& platform, bool editable) {
  const auto& colors = editable ? EDIT_TAG_COLOR : PLATFORM_COLOR;
  const auto found = colors.find(platform);
  return found == colors.end() ? QColor() : QColor(QString::fromStdString(found->second));
}

void ChatOverlay::_colour_tags(bool editable) {
  for (auto& [platform, style] : _styles) style.setForeground(tag_color(platform, editable));
  // The tags already shown change with them: a tag is the run in a platform's colour.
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
      for (const auto& [platform, style] : _styles) {
        if (fragment.charFormat().foreground().color() == tag_color(platform, !editable))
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
