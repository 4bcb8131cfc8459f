#include "ui/overlay.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/chat_text.h"
#include "core/i18n.h"
#include "core/overlay_lines.h"
#include "core/window_geometry.h"
#include "ui/widgets/eliding_label.h"
#include "ui/widgets/widget_look.h"

namespace vocarel {

namespace {

constexpr int TOP_VIEWERS_WRAP_PX = 380;

// The overlay's own text colours; nothing in it paints a background but the backdrop.
constexpr const char* VIEWER_COUNTS_COLOR = "#94a3b8";
constexpr const char* TOP_VIEWERS_COLOR = "#ef4444";

QFont overlay_font(int point_size, bool bold) {
  QFont font(OVERLAY_FONT_FAMILY, point_size);
  font.setBold(bold);
  return font;
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

OverlayPanel::OverlayPanel(QWidget* parent, const QColor& color, double opacity)
    : QWidget(parent), _color(color), _opacity(opacity) {}

void OverlayPanel::set_color(const QColor& color) {
  _color = color;
  update();
}

void OverlayPanel::set_opacity(double opacity) {
  _opacity = opacity;
  update();
}

void OverlayPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Replace, not blend: the pixels must carry exactly this opacity over the desktop.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  QColor fill = _color;
  fill.setAlphaF(static_cast<float>(_opacity));
  painter.fillRect(rect(), fill);
}

ChatOverlay::ChatOverlay(QWidget* master, GeometryCallback on_geometry_change,
                         EditableCallback on_editable_change)
    : _on_geometry_change(std::move(on_geometry_change)), _on_editable_change(std::move(on_editable_change)) {
  // Clicking the overlay must not take the keyboard away from the game under it.
  window = new QWidget(
      nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  window->setObjectName("vocarel_overlay");
  window->setWindowTitle(OVERLAY_TITLE);
  window->setAttribute(Qt::WA_TranslucentBackground);
  window->setAttribute(Qt::WA_ShowWithoutActivating);
  window->setContextMenuPolicy(Qt::PreventContextMenu);

  backdrop = new OverlayPanel(window, QColor(BACKDROP_COLOR), OVERLAY_DEFAULT_ALPHA);
  _build_contents();

  const auto start = parse_geometry(OVERLAY_DEFAULT_GEOMETRY);
  window->setGeometry(start->x, start->y, start->width, start->height);
  window->layout()->activate();
  _layout_fixed_children();
  window->hide();

  if (master) connect(master, &QObject::destroyed, this, [this] { destroy(); });

  _keep_on_top_timer.setInterval(KEEP_ON_TOP_PERIOD_MS);
  connect(&_keep_on_top_timer, &QTimer::timeout, this, [this] { _keep_on_top_loop(); });
  _keep_on_top_loop();
  _keep_on_top_timer.start();
}

ChatOverlay::~ChatOverlay() {
  destroy();
  // No event loop may run again to carry out the deferred deletion.
  delete _retired_window.data();
}

void ChatOverlay::_build_contents() {
  auto* layout = new QVBoxLayout(window);
  // The window may be set smaller than its contents would like; they are clipped then.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  layout->setContentsMargins(10, 0, 10, 10);
  layout->setSpacing(0);

  viewer_label = new ElidingLabel(window);  // a narrow overlay shortens the counts, never cuts them
  viewer_label->setObjectName("viewer_label");
  viewer_label->setTextFormat(Qt::PlainText);  // names and counts are never markup
  viewer_label->setFont(overlay_font(11, true));
  set_text_color(viewer_label, QColor(VIEWER_COUNTS_COLOR));
  viewer_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  viewer_label->setContentsMargins(0, 10, 0, 0);
  // An empty line keeps its height, so the messages do not jump when counts arrive.
  viewer_label->setMinimumHeight(QFontMetrics(viewer_label->font()).height() + 10);

  top_viewers_label = new QLabel(window);
  top_viewers_label->setObjectName("top_viewers_label");
  top_viewers_label->setTextFormat(Qt::PlainText);
  top_viewers_label->setFont(overlay_font(10, false));
  set_text_color(top_viewers_label, QColor(TOP_VIEWERS_COLOR));
  top_viewers_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  top_viewers_label->setWordWrap(true);
  top_viewers_label->setContentsMargins(0, 0, 0, 4);
  top_viewers_label->setMinimumHeight(QFontMetrics(top_viewers_label->font()).height() + 4);

  text = new QTextEdit(window);
  text->setObjectName("text");
  text->setReadOnly(true);
  text->setTextInteractionFlags(Qt::NoTextInteraction);
  text->setUndoRedoEnabled(false);  // the history would grow over a whole live
  text->setFrameShape(QFrame::NoFrame);
  text->setFocusPolicy(Qt::NoFocus);
  // The messages' area may be as low as a line: the lines above it must never be overlapped.
  text->setMinimumHeight(1);
  text->setFont(overlay_font(13, false));
  text->setLineWrapMode(QTextEdit::WidgetWidth);
  text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text->document()->setDocumentMargin(0);
  text->viewport()->setCursor(Qt::ArrowCursor);
  text->viewport()->setAutoFillBackground(false);
  QPalette text_colors = text->palette();
  text_colors.setColor(QPalette::Text, QColor(MESSAGE_TEXT_COLOR));
  text_colors.setColor(QPalette::Base, Qt::transparent);
  text->setPalette(text_colors);
  // Keep the newest message in view whenever the content or the window's height changes.
  connect(text->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int) { _scroll_to_end(); });

  _plain_style.setFont(overlay_font(13, false));
  _plain_style.setForeground(QColor(MESSAGE_TEXT_COLOR));
  for (const auto& [platform, color] : PLATFORM_COLOR) {
    QTextCharFormat style;
    style.setFont(overlay_font(13, true));
    style.setForeground(QColor(qs(color)));
    _styles[platform] = style;
  }

  layout->addWidget(viewer_label);
  layout->addWidget(top_viewers_label);
  layout->addSpacing(4);
  layout->addWidget(text, 1);

  _grip = new OverlayPanel(window, QColor(GRIP_COLOR));
  _grip->setCursor(Qt::SizeFDiagCursor);

  for (QWidget* part :
       {window.data(), static_cast<QWidget*>(backdrop.data()), static_cast<QWidget*>(viewer_label.data()),
        static_cast<QWidget*>(top_viewers_label.data()), static_cast<QWidget*>(text.data()), text->viewport(),
        static_cast<QWidget*>(_grip.data())}) {
    part->setContextMenuPolicy(Qt::PreventContextMenu);
    part->installEventFilter(this);
  }
}

void ChatOverlay::_layout_fixed_children() {
  if (window.isNull()) return;
  const QRect area = window->rect();
  backdrop->setGeometry(area);
  backdrop->lower();
  _grip->setGeometry(area.width() - GRIP_SIZE, area.height() - GRIP_SIZE, GRIP_SIZE, GRIP_SIZE);
  _grip->raise();
}

void ChatOverlay::_fit_top_viewers_wrap() {
  // A label wraps at its own width; the right margin makes it wrap at 380 pixels however
  // wide the overlay is, while the label still spans the window.
  const int spare = std::max(0, top_viewers_label->width() - TOP_VIEWERS_WRAP_PX);
  top_viewers_label->setContentsMargins(0, 0, spare, 4);
}

void ChatOverlay::show() {
  if (window.isNull()) return;
  if (!_own_place && _default_place) {
    if (const std::optional<QRect> place = _default_place(window->size())) window->setGeometry(*place);
  }
  window->show();
  window->raise();
  _fit_newest_message_later();  // messages that came while it was hidden
}

void ChatOverlay::hide() {
  if (window.isNull()) return;
  window->hide();
}

void ChatOverlay::set_alpha(double alpha) {
  if (backdrop.isNull() || std::isnan(alpha)) return;
  _alpha = std::clamp(alpha, OVERLAY_MIN_ALPHA, OVERLAY_MAX_ALPHA);
  backdrop->set_opacity(_editable ? 1.0 : _alpha);
  window->raise();
}

double ChatOverlay::alpha() const { return backdrop.isNull() ? 0.0 : _alpha; }

void ChatOverlay::set_geometry(const std::string& geometry) {
  if (window.isNull() || geometry.empty()) return;
  const auto parsed = parse_geometry(geometry);
  if (!parsed) return;
  window->setGeometry(parsed->x, parsed->y, parsed->width, parsed->height);
  // The built-in place is what a settings file holds until the overlay is first moved.
  if (geometry != OVERLAY_DEFAULT_GEOMETRY) _own_place = true;
}

std::string ChatOverlay::get_geometry() const {
  if (window.isNull()) return {};
  const QRect area = window->geometry();
  return format_geometry({area.width(), area.height(), area.x(), area.y()});
}

void ChatOverlay::set_editable(bool editable) {
  _editable = editable;
  if (window.isNull()) return;
  backdrop->set_color(QColor(editable ? EDIT_COLOR : BACKDROP_COLOR));
  backdrop->set_opacity(editable ? 1.0 : _alpha);
  _grip->set_color(QColor(editable ? EDIT_TEXT_COLOR : GRIP_COLOR));
  _colour_texts(editable);
  _colour_tags(editable);
}

void ChatOverlay::_colour_texts(bool editable) {
  // On the red every line is dark: the top viewers' own red would vanish on it.
  set_text_color(viewer_label, QColor(editable ? EDIT_TEXT_COLOR : VIEWER_COUNTS_COLOR));
  set_text_color(top_viewers_label, QColor(editable ? EDIT_TEXT_COLOR : TOP_VIEWERS_COLOR));
  QPalette text_colors = text->palette();
  text_colors.setColor(QPalette::Text, message_color(editable));
  text->setPalette(text_colors);
}

void ChatOverlay::set_top_viewers(const std::vector<std::string>& names) {
  if (window.isNull()) return;
  top_viewers_label->setText(qs(top_viewers_line(names)));
  _fit_newest_message_later();
}

void ChatOverlay::set_viewer_counts(const std::map<std::string, std::optional<long long>>& counts) {
  if (window.isNull()) return;
  viewer_label->setText(qs(viewer_counts_line(counts)));
}

void ChatOverlay::add_message(const std::string& platform, RecordKind kind, const std::string& author,
                              const std::string& message, long long count, const std::string& amount) {
  if (window.isNull()) return;
  const auto label = PLATFORM_LABEL.find(platform);
  // Each name and message in an isolate of its own: none can break the line or reorder it.
  // Any kind but a comment is worded whole, as the web overlay words it.
  MessageEvent shown{platform, kind, author, message};
  shown.count = count;
  shown.amount = amount;
  const std::string rest =
      kind == RecordKind::comment
          ? " " + isolated_for_display(author) + ": " + isolated_for_display(message) + "\n"
          : " " + overlay_event_text(shown, get_language()) + "\n";

  QTextDocument* doc = text->document();
  const int blocks_before = doc->blockCount();
  QTextCursor cursor = _batch ? *_batch : QTextCursor(doc);
  cursor.movePosition(QTextCursor::End);
  if (label != PLATFORM_LABEL.end()) cursor.insertText(qs(label->second), _styles[platform]);
  cursor.insertText(qs(rest), _plain_style);
  // A line break inside the author or the text makes one message span several lines.
  _message_lines.push_back(doc->blockCount() - blocks_before);

  // Whole messages leave, oldest first: removing one text line per message instead would
  // leave an extra line behind for every message that held a line break, for the whole live.
  ++_line_count;
  while (_line_count > _max_lines && !_message_lines.empty()) {
    QTextCursor oldest(doc);
    oldest.movePosition(QTextCursor::Start);
    if (!oldest.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, _message_lines.front()))
      oldest.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    oldest.removeSelectedText();
    _message_lines.pop_front();
    --_line_count;
  }
  if (!_batch) {
    _fit_newest_message();
    _scroll_to_end();
  }
}

void ChatOverlay::begin_batch() {
  if (text.isNull() || _batch) return;
  _batch.emplace(text->document());
  _batch->beginEditBlock();
}

void ChatOverlay::end_batch() {
  if (!_batch) return;
  _batch->endEditBlock();
  _batch.reset();
  _fit_newest_message();
  _scroll_to_end();
}

void ChatOverlay::_scroll_to_end() {
  if (text.isNull()) return;
  QScrollBar* bar = text->verticalScrollBar();
  bar->setValue(bar->maximum());
}

void ChatOverlay::destroy() {
  _keep_on_top_timer.stop();
  end_batch();
  if (window.isNull()) return;
  QWidget* doomed = window.data();
  window = nullptr;
  backdrop = nullptr;
  viewer_label = nullptr;
  top_viewers_label = nullptr;
  text = nullptr;
  _grip = nullptr;
  doomed->hide();
  // Deferred, because destroy() may be reached from a callback running inside one of the
  // overlay's own pointer events.
  doomed->deleteLater();
  _retired_window = doomed;
}

void ChatOverlay::_keep_on_top_loop() {
  if (window.isNull()) {
    _keep_on_top_timer.stop();
    return;
  }
  if (window->isVisible()) window->raise();
}

void ChatOverlay::_report_geometry() {
  _own_place = true;
  if (_on_geometry_change) _on_geometry_change(get_geometry());
}

void ChatOverlay::_on_right_click() {
  if (window.isNull()) return;
  set_editable(!_editable);
  if (_on_editable_change) _on_editable_change(_editable);
}

void ChatOverlay::_start_move(int x, int y) {
  if (!_editable || window.isNull()) return;
  _move_start = {x - window->x(), y - window->y()};
}

void ChatOverlay::_do_move(int x, int y) {
  if (!_editable || window.isNull()) return;
  window->setGeometry(QRect(QPoint(x - _move_start.first, y - _move_start.second), window->size()));
  window->raise();
  _report_geometry();
}

void ChatOverlay::_start_resize(int x, int y) {
  if (window.isNull()) return;
  // A press on the grip always means "resize": it enters edit mode, never leaves it.
  if (!_editable) {
    set_editable(true);
    if (_on_editable_change) _on_editable_change(true);
  }
  _resize_start = {x, y, window->width(), window->height()};
}

void ChatOverlay::_do_resize(int x, int y) {
  if (!_editable || window.isNull()) return;
  const auto [start_x, start_y, start_width, start_height] = _resize_start;
  const int width = std::max(OVERLAY_MIN_WIDTH, start_width + x - start_x);
  const int height = std::max(OVERLAY_MIN_HEIGHT, start_height + y - start_y);
  window->setGeometry(QRect(window->geometry().topLeft(), QSize(width, height)));
  window->raise();
  _report_geometry();
}

ChatOverlay::Part ChatOverlay::_part_of(QObject* object) const {
  if (window.isNull() || object == nullptr) return Part::none;
  if (object == _grip.data()) return Part::grip;
  if (object == window.data() || object == backdrop.data() || object == viewer_label.data() ||
      object == top_viewers_label.data() || object == text.data() || object == text->viewport())
    return Part::body;
  return Part::none;
}

bool ChatOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == window.data()) _layout_fixed_children();
    // After the message area has laid its text out at the new size, not before.
    if (watched == text.data())
      QMetaObject::invokeMethod(
          this, [this] { _fit_newest_message(); }, Qt::QueuedConnection);
    if (watched == top_viewers_label.data()) _fit_top_viewers_wrap();
    return false;
  }
  const Part part = _part_of(watched);
  if (part == Part::none) return false;
  return _handle_pointer(part, event);
}

bool ChatOverlay::_handle_pointer(Part part, QEvent* event) {
  // Every pointer event is consumed where it lands, so the handlers of the part under the
  // pointer run once and never again for the widget that holds it.
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->globalPosition().toPoint();
      if (part == Part::grip) {
        if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)
          _start_resize(at.x(), at.y());
      } else if (mouse->button() == Qt::LeftButton) {
        _start_move(at.x(), at.y());
      } else if (mouse->button() == Qt::RightButton) {
        _on_right_click();
      }
      return true;
    }
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->globalPosition().toPoint();
      if (part == Part::grip) {
        if (mouse->buttons() & (Qt::LeftButton | Qt::RightButton)) _do_resize(at.x(), at.y());
      } else if (mouse->buttons() & Qt::LeftButton) {
        _do_move(at.x(), at.y());
      }
      return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

}  // namespace vocarel
