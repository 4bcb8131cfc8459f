// The floating chat overlay: an always-on-top, borderless panel showing viewer counts, the
// TikTok top viewers and the last ten chat messages over a backdrop of adjustable opacity.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <QWidget>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/record_kind.h"
#include "core/setting_keys.h"
#include "core/source_slots.h"

class QLabel;
class QTextEdit;

namespace vocarel {

// A column of the source slots by platform key.
template <typename Column>
std::map<std::string, std::string> by_platform(Column column) {
  std::map<std::string, std::string> out;
  for (const SourceSlot& slot : SOURCE_SLOTS) out.emplace(std::string(slot.key), column(slot));
  return out;
}

// Platform tag of a message ("[TikTok 1]") and its colour; any other platform gets no tag.
inline const std::map<std::string, std::string> PLATFORM_LABEL =
    by_platform([](const SourceSlot& slot) { return "[" + std::string(slot.spoken_name) + "]"; });
inline const std::map<std::string, std::string> PLATFORM_COLOR =
    by_platform([](const SourceSlot& slot) { return std::string(slot.overlay_color); });

// The tags' colours in edit mode: dark enough to read at 4.5:1 or better on EDIT_COLOR.
inline const std::map<std::string, std::string> EDIT_TAG_COLOR =
    by_platform([](const SourceSlot& slot) { return std::string(slot.overlay_edit_color); });

inline constexpr const char* OVERLAY_DEFAULT_GEOMETRY = setting::DEFAULT_OVERLAY_GEOMETRY.data();
inline constexpr const char* OVERLAY_TITLE = "Vocarel - Overlay";
inline constexpr const char* OVERLAY_FONT_FAMILY = "Segoe UI";
inline constexpr const char* BACKDROP_COLOR = "#140505";
inline constexpr const char* GRIP_COLOR = "#3a1414";
inline constexpr const char* MESSAGE_TEXT_COLOR = "#f1f5f9";
inline constexpr const char* EDIT_COLOR = "#ef4444";
// Every text and the grip in edit mode: 4.5:1 or better on EDIT_COLOR, which edit mode draws
// opaque so that the ratio holds over whatever is behind the overlay.
inline constexpr const char* EDIT_TEXT_COLOR = "#140505";
inline constexpr double OVERLAY_DEFAULT_ALPHA = 0.85;
inline constexpr double OVERLAY_MIN_ALPHA = 0.1;
inline constexpr double OVERLAY_MAX_ALPHA = 1.0;
inline constexpr int OVERLAY_MIN_WIDTH = 220;  // smallest size the grip can reach
inline constexpr int OVERLAY_MIN_HEIGHT = 120;
inline constexpr int GRIP_SIZE = 14;
inline constexpr int KEEP_ON_TOP_PERIOD_MS = 400;
// The overlay sits over a game: ten messages are what fits its default size, and the
// area holds no more than that, so it stays the same size over a whole live.
inline constexpr int OVERLAY_MAX_LINES = 10;
inline constexpr int OVERLAY_MESSAGE_PT = 13;       // the messages' font size when they fit
inline constexpr int OVERLAY_MESSAGE_FLOOR_PT = 9;  // the smallest it steps down to

// The WCAG contrast ratio of two colours, from 1 (same) to 21 (black on white).
double contrast_ratio(const QColor& a, const QColor& b);

// A plain box filled with one colour at a given opacity. The backdrop and the resize grip
// are both one of these.
class OverlayPanel : public QWidget {
  Q_OBJECT
 public:
  explicit OverlayPanel(QWidget* parent, const QColor& color, double opacity = 1.0);
  void set_color(const QColor& color);
  QColor color() const { return _color; }
  void set_opacity(double opacity);
  double opacity() const { return _opacity; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _color;
  double _opacity = 1.0;
};

// How the see-through backdrop is made: `window` is one frameless, translucent, topmost tool
// window. Its lowest child `backdrop` fills the whole window with the backdrop colour at the
// chosen opacity, and the labels, the message area and the grip above it have transparent
// backgrounds, so the text is drawn fully opaque over a faded backdrop. This needs no colour
// key and no second window that could drift out of step with the first: the window paints
// every pixel with at least 10% opacity, so it takes every press in its rectangle and nothing
// passes through to the game below. On X11 the see-through look needs a compositor.
//
// `window` has no Qt parent: an owned top-level window is hidden by Windows whenever its owner
// is minimised, and a streamer minimises the main window while the overlay must stay over the
// game. The overlay instead follows the master's lifetime: when the master is destroyed, the
// overlay destroys itself. The caller owns the ChatOverlay object.
//
// Every operation is for the interface thread. After destroy() every call does nothing.
class ChatOverlay : public QObject {
  Q_OBJECT
 public:
  using GeometryCallback = std::function<void(const std::string&)>;
  using EditableCallback = std::function<void(bool)>;
  // The place (frame and client alike: the overlay has no frame) for an overlay of this size
  // that has no place of its own; nothing leaves it where it is.
  using DefaultPlace = std::function<std::optional<QRect>(QSize size)>;

  // Builds the overlay hidden at the default geometry and starts the keep-on-top pass.
  ChatOverlay(QWidget* master, GeometryCallback on_geometry_change = {},
              EditableCallback on_editable_change = {});
  ~ChatOverlay() override;

  void show();
  void hide();
  // The backdrop's opacity, held within 0.1 to 1.0.
  void set_alpha(double alpha);
  double alpha() const;
  // "WxH+X+Y" (negative positions as "+-50"); an empty or invalid string changes nothing.
  // Any geometry but the built-in OVERLAY_DEFAULT_GEOMETRY is the overlay's own place.
  void set_geometry(const std::string& geometry);
  // Asked at each show() until the overlay has a place of its own (set_geometry, or a move
  // or resize by the user), so it opens beside the main window wherever that is then.
  void set_default_place(DefaultPlace place) { _default_place = std::move(place); }
  std::string get_geometry() const;
  // Does not call on_editable_change: only the user's own changes on the overlay do.
  void set_editable(bool editable);
  bool is_editable() const { return _editable; }
  void set_top_viewers(const std::vector<std::string>& names);
  void set_viewer_counts(const std::map<std::string, std::optional<long long>>& counts);
  // count and amount: the record's count (a viewer's likes) and price (a Super Chat's, as
  // displayed), for the kinds worded with them.
  void add_message(const std::string& platform, RecordKind kind, const std::string& author,
                   const std::string& message, long long count = 0, const std::string& amount = {});
  // Messages added between these two are laid out and scrolled to once, at end_batch,
  // instead of once each; a dispatch pass wraps its records in them.
  void begin_batch();
  void end_batch();
  // Destroys the window; calling it again, or calling anything else afterwards, is harmless.
  void destroy();
  bool is_destroyed() const { return window.isNull(); }

  // Pointer handlers, with the pointer's position in screen coordinates. The pointer events of
  // the overlay's parts are routed here; they are public so the app and tests can drive them.
  void _start_move(int x, int y);
  void _do_move(int x, int y);
  void _start_resize(int x, int y);
  void _do_resize(int x, int y);
  void _on_right_click();
  // One pass of the keep-on-top loop; the timer runs it every 400 ms until destroy().
  void _keep_on_top_loop();

  int max_lines() const { return _max_lines; }
  int line_count() const { return _line_count; }
  std::pair<int, int> move_start() const { return _move_start; }
  std::array<int, 4> resize_start() const { return _resize_start; }
  const QTimer& keep_on_top_timer() const { return _keep_on_top_timer; }
  // The messages' font size now: smaller than OVERLAY_MESSAGE_PT while the newest message
  // would not fit whole at it.
  int message_point_size() const;
  // A platform tag's colour, in or out of edit mode.
  static QColor tag_color(const std::string& platform, bool editable);
  // The messages' own text (author and words), in or out of edit mode.
  static QColor message_color(bool editable);

  // The overlay's widgets; all of them become null once the window is destroyed.
  QPointer<QWidget> window;         // the top-level window
  QPointer<OverlayPanel> backdrop;  // fills the window behind everything else
  QPointer<QLabel> viewer_label;
  QPointer<QLabel> top_viewers_label;
  QPointer<QTextEdit> text;      // the messages
  QPointer<OverlayPanel> _grip;  // the resize grip in the bottom-right corner

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Part { none, grip, body };

  void _build_contents();
  Part _part_of(QObject* object) const;
  bool _handle_pointer(Part part, QEvent* event);
  void _layout_fixed_children();
  void _scroll_to_end();
  void _report_geometry();
  void _fit_top_viewers_wrap();
  void _fit_newest_message();
  void _fit_newest_message_later();
  int _newest_message_height() const;
  void _colour_tags(bool editable);
  void _colour_texts(bool editable);

  GeometryCallback _on_geometry_change;
  EditableCallback _on_editable_change;
  bool _editable = false;
  double _alpha = OVERLAY_DEFAULT_ALPHA;  // as chosen; edit mode draws the backdrop opaque
  bool _own_place = false;
  DefaultPlace _default_place;
  int _max_lines = OVERLAY_MAX_LINES;
  int _line_count = 0;
  std::pair<int, int> _move_start{0, 0};
  std::array<int, 4> _resize_start{0, 0, 0, 0};
  QTimer _keep_on_top_timer;
  std::map<std::string, QTextCharFormat> _styles;  // one per platform key, named by the key
  QTextCharFormat _plain_style;
  int _message_pt = OVERLAY_MESSAGE_PT;
  std::deque<int> _message_lines;     // text lines taken by each message shown, oldest first
  QPointer<QWidget> _retired_window;  // destroyed, waiting for its deferred deletion
  std::optional<QTextCursor> _batch;  // open edit block between begin_batch and end_batch
};

}  // namespace vocarel
