#include "accessible_window.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QTimer>
#include <QWidget>

namespace {

// Qt exposes a plain QFrame as a border, which AT-SPI calls a frame: the
// role of a top-level window. A screen reader then takes the panel for a
// window that is not active and keeps quiet about the focus inside it.
QAccessibleInterface* PlainFrameInterface(const QString&, QObject* object) {
  if (object->metaObject() != &QFrame::staticMetaObject) return nullptr;
  return new QAccessibleWidget(static_cast<QFrame*>(object), QAccessible::Grouping);
}

}  // namespace

AccessibleWindow::AccessibleWindow(QWidget* window) : window_(window) {
  // Factories installed later are asked first: this one has to come after
  // the application's own widget factories, which exist by now.
  static const bool installed = (QAccessible::installFactory(PlainFrameInterface), true);
  Q_UNUSED(installed);
  QAccessible::installActivationObserver(this);
}

AccessibleWindow::~AccessibleWindow() { QAccessible::removeActivationObserver(this); }

void AccessibleWindow::accessibilityActiveChanged(bool active) {
  if (!active) return;
  // The bridge reports itself active before it has registered the
  // application; tell it once the event loop has turned.
  QTimer::singleShot(0, window_, [window = window_] {
    if (!window->isActiveWindow()) return;
    QAccessible::State activeState;
    activeState.active = true;
    QAccessibleStateChangeEvent activated(window, activeState);
    QAccessible::updateAccessibility(&activated);
    QWidget* const focus = window->focusWidget() ? window->focusWidget() : window;
    QAccessibleEvent focused(focus, QAccessible::Focus);
    QAccessible::updateAccessibility(&focused);
  });
}
