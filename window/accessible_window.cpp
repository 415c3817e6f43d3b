#include "accessible_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>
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

AccessibleWindow::AccessibleWindow() {
  // Factories installed later are asked first: this one has to come after
  // the application's own widget factories, which exist by now.
  static const bool installed = (QAccessible::installFactory(PlainFrameInterface), true);
  Q_UNUSED(installed);
}
