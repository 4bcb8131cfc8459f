/*
 * Presents a ValueSlider to Qt's accessibility through a factory that wraps it in an interface
 * object. That object keeps no copy of the value: reads ask the slider, and a set goes through
 * setValueByUser.
 */
#include "ui/widgets/value_slider_accessible.h"

#include <QAccessibleWidget>
#include <algorithm>

#include "ui/widgets/value_slider.h"

namespace vocarel {
namespace {

class AccessibleValueSlider : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit AccessibleValueSlider(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Slider) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters because the result is a void pointer: the value interface is the second
    // base, so its address can differ from that of the object.
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return slider()->valueWords();
    return QAccessibleWidget::text(kind);
  }

  QVariant currentValue() const override { return slider()->value(); }
  void setCurrentValue(const QVariant& value) override { slider()->setValueByUser(value.toDouble()); }
  // A reversed slider still reports its bounds in numeric order: 10..2 gives maximum 10 and
  // minimum 2.
  QVariant maximumValue() const override { return std::max(slider()->from(), slider()->to()); }
  QVariant minimumValue() const override { return std::min(slider()->from(), slider()->to()); }
  QVariant minimumStepSize() const override { return slider()->keyStep(); }

 private:
  ValueSlider* slider() const { return static_cast<ValueSlider*>(widget()); }
};

QAccessibleInterface* make_interface(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String(ValueSlider::staticMetaObject.className()) && object &&
      object->isWidgetType())
    return new AccessibleValueSlider(static_cast<QWidget*>(object));
  // Null tells Qt that this factory does not handle the class, so it goes on looking.
  return nullptr;
}

}  // namespace

void install_value_slider_accessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(make_interface);
    return true;
  }();
  (void)installed;
}

}  // namespace vocarel
