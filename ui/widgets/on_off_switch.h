// A painted on/off toggle switch with an optional text to its right, for settings that are
// simply on or off (a platform's enable switch, the overlay, voice commands).
#pragma once

#include <QAbstractButton>
#include <QColor>

namespace vocarel {

// A checkable button. clicked(bool) fires for a click anywhere on the switch or its text
// and for Space while it has keyboard focus; toggled(bool) for every change, also the toggle
// action of assistive technology. The views listen to toggled and set the state from code
// with the signals blocked (ui/views/setting_binding.h), so only the user's changes reach them.
class OnOffSwitch : public QAbstractButton {
  Q_OBJECT

 public:
  explicit OnOffSwitch(QWidget* parent = nullptr);
  explicit OnOffSwitch(const QString& text, QWidget* parent = nullptr);

  // Track colour while on; an invalid colour (the default) means the theme's switch colour.
  void setOnColor(const QColor& color);
  // The track colour used while on, after the theme default is applied.
  QColor onColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  static constexpr int TRACK_WIDTH_PX = 36;
  static constexpr int TRACK_HEIGHT_PX = 18;
  static constexpr int KNOB_INSET_PX = 2;
  static constexpr int TEXT_GAP_PX = 6;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  QRect _track_rect() const;

  QColor _on_color;
};

}  // namespace vocarel
