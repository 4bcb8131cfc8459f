// The main window's place: opened inside a screen's work area (where it was last left when
// that is still on a screen), held inside it once its real frame is known, and remembered
// at every move and resize the user makes; and the overlay's first place, beside it.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/window_placement.h"
#include "ui/app.h"

namespace vocarel {

namespace {

ScreenArea area_of(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

// Every screen's work area, the primary screen's first.
std::vector<ScreenArea> work_areas() {
  std::vector<ScreenArea> areas;
  if (QScreen* primary = QGuiApplication::primaryScreen())
    areas.push_back(area_of(primary->availableGeometry()));
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen != QGuiApplication::primaryScreen()) areas.push_back(area_of(screen->availableGeometry()));
  }
  return areas;
}

WindowGeometry geometry_of(const QRect& rect) { return {rect.width(), rect.height(), rect.x(), rect.y()}; }

}  // namespace

void VocarelApp::_place_main_window() {
  PlacementRequest request;
  request.stored = parse_geometry(settings->get(setting::MAIN_WINDOW_GEOMETRY));
  request.work_areas = work_areas();
  request.default_width = MAIN_WINDOW_WIDTH;
  request.default_height = MAIN_WINDOW_HEIGHT;
  request.min_width = root->minimumWidth();
  request.min_height = root->minimumHeight();
  const WindowGeometry place = main_window_placement(request);
  // The client's own rectangle: the window system draws the frame around it.
  root->setGeometry(place.x, place.y, place.width, place.height);
  _placed_geometry = root->geometry();
}

void VocarelApp::_hold_main_window_inside_screen() {
  // Only the place this program chose: one the user (or a test) gave since stays as given.
  if (!root || root->geometry() != _placed_geometry || root->windowState() != Qt::WindowNoState) return;
  QScreen* screen = root->screen();
  if (!screen) return;
  const QRect frame = root->frameGeometry();
  const QRect client = root->geometry();
  const FrameMargins margins{client.left() - frame.left(), client.top() - frame.top(),
                             frame.right() - client.right(), frame.bottom() - client.bottom()};
  const WindowGeometry held = held_inside(geometry_of(client), area_of(screen->availableGeometry()), margins,
                                          root->minimumWidth(), root->minimumHeight());
  if (held == geometry_of(client)) return;
  root->setGeometry(held.x, held.y, held.width, held.height);
}

std::optional<QRect> VocarelApp::_overlay_default_place(QSize size) const {
  if (!root) return std::nullopt;
  QRect frame = root->frameGeometry();
  // A window not yet shown has no frame: the usual one is assumed, as for its own place.
  if (frame == root->geometry())
    frame =
        frame.adjusted(-TYPICAL_FRAME.left, -TYPICAL_FRAME.top, TYPICAL_FRAME.right, TYPICAL_FRAME.bottom);
  const WindowGeometry place =
      beside_window_placement(geometry_of(frame), size.width(), size.height(), work_areas());
  return QRect(place.x, place.y, place.width, place.height);
}

void VocarelApp::_remember_main_window_geometry() {
  if (!root || !_geometry_remembered || root->windowState() != Qt::WindowNoState) return;
  _store_during_drag(setting::MAIN_WINDOW_GEOMETRY, format_geometry(geometry_of(root->geometry())));
}

}  // namespace vocarel
