#include "accessible_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace {

// Qt exposes a plain QFrame as a border, which AT-SPI calls a frame: the
// role of a top-level window. A screen reader then takes the panel for a
// window that is not active and keeps quiet about the focus inside it.
QAccessibleInterface* PlainFrameInterface(const QString&, QObject* object) {
  if (object->metaObject() != &QFrame::staticMetaObject) return nullptr;
  return new QAccessibleWidget(static_cast<QFrame*>(object), QAccessible::Grouping);
}

// A top-level window built straight on QWidget is a window. Qt's own window
// classes (dialogs, main windows) keep the interfaces Qt gives them.
QAccessibleInterface* PlainWindowInterface(const QString&, QObject* object) {
  if (!object->isWidgetType()) return nullptr;
  auto* const widget = static_cast<QWidget*>(object);
  if (!widget->isWindow() || object->metaObject()->superClass() != &QWidget::staticMetaObject)
    return nullptr;
  return new QAccessibleWidget(widget, QAccessible::Window);
}

void TakeNoFocus(QMessageBox& box) {
  for (QLabel* label : box.findChildren<QLabel*>()) label->setFocusPolicy(Qt::NoFocus);
}

// A style change while the message is open sets the labels' text interaction
// again, and with it their focus policy: take it off again once the message
// has seen the change.
class KeepsLabelsUnfocusable : public QObject {
 public:
  explicit KeepsLabelsUnfocusable(QMessageBox& box) : QObject(&box), box_(&box) {
    box.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_ && event->type() == QEvent::StyleChange) {
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (box_) TakeNoFocus(*box_);
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QPointer<QMessageBox> box_;
};

}  // namespace

AccessibleWindow::AccessibleWindow() {
  // Factories installed later are asked first: these have to come after the
  // application's own widget factories, which exist by now.
  static const bool installed = (QAccessible::installFactory(PlainFrameInterface),
                                 QAccessible::installFactory(PlainWindowInterface), true);
  Q_UNUSED(installed);
}

void AccessibleWindow::Readable(QMessageBox& box) {
  TakeNoFocus(box);
  new KeepsLabelsUnfocusable(box);
}
