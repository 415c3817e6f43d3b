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
#include <optional>

namespace {

// The role this window gives a widget where Qt's own differs, if any:
// - Qt exposes a plain QFrame as a border, which AT-SPI calls a frame: the
//   role of a top-level window. A screen reader then takes the panel for a
//   window that is not active and keeps quiet about the focus inside it. It
//   is a grouping.
// - A top-level window built straight on QWidget is a window. Qt's own window
//   classes (dialogs, main windows) keep the interfaces Qt gives them.
std::optional<QAccessible::Role> RoleFor(QObject* object) {
  if (!object->isWidgetType()) return std::nullopt;
  const QMetaObject* const type = object->metaObject();
  if (type == &QFrame::staticMetaObject) return QAccessible::Grouping;
  if (static_cast<QWidget*>(object)->isWindow() && type->superClass() == &QWidget::staticMetaObject)
    return QAccessible::Window;
  return std::nullopt;
}

QAccessibleInterface* OwnRoleInterface(const QString&, QObject* object) {
  const std::optional<QAccessible::Role> role = RoleFor(object);
  return role ? new QAccessibleWidget(static_cast<QWidget*>(object), *role) : nullptr;
}

// Qt asks for a widget's interface as the widget is made, and keeps it, when
// its accessibility is already up (Qt 6.11 has it up before the window
// exists): a QWidget's constructor is then still making a plain QWidget, and
// the interface kept is Qt's. Dropped before the window is first shown, the
// next question gets this window's role.
void DropInterfacesOfTheWrongRole(QWidget* window) {
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.prepend(window);
  for (QWidget* widget : widgets) {
    const std::optional<QAccessible::Role> role = RoleFor(widget);
    if (!role) continue;
    QAccessibleInterface* const kept = QAccessible::queryAccessibleInterface(widget);
    if (kept && kept->role() != *role)
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(kept));
  }
}

class DropsWrongRolesOnPolish : public QObject {
 public:
  explicit DropsWrongRolesOnPolish(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Polish) {
      window_->removeEventFilter(this);
      DropInterfacesOfTheWrongRole(window_);
    }
    return false;
  }

 private:
  QWidget* const window_;
};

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

AccessibleWindow::AccessibleWindow(QWidget* window) {
  // Factories installed later are asked first: this one has to come after
  // the application's own widget factories, which exist by now.
  static const bool installed = (QAccessible::installFactory(OwnRoleInterface), true);
  Q_UNUSED(installed);
  // The window's controls are made after this, and its first polish comes
  // before it is shown.
  new DropsWrongRolesOnPolish(window);
}

void AccessibleWindow::Readable(QMessageBox& box) {
  TakeNoFocus(box);
  new KeepsLabelsUnfocusable(box);
}
