#include "accessible_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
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

// The window while it takes the keyboard itself (TakeTheKeyboardUnspoken).
const QWidget* focusUnspokenFor = nullptr;

// Qt drops an event whose interface is not valid: for as long as Qt hands out
// the window's own focus, the window's interface says so.
class WindowInterface : public QAccessibleWidget {
 public:
  explicit WindowInterface(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
  bool isValid() const override {
    return QAccessibleWidget::isValid() && focusUnspokenFor != widget();
  }
};

QAccessibleInterface* OwnRoleInterface(const QString&, QObject* object) {
  const std::optional<QAccessible::Role> role = RoleFor(object);
  if (!role) return nullptr;
  auto* const widget = static_cast<QWidget*>(object);
  if (*role == QAccessible::Window) return new WindowInterface(widget);
  return new QAccessibleWidget(widget, *role);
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

// Drops, on the window's first polish, the interfaces of the wrong role.
class WindowWatch : public QObject {
 public:
  explicit WindowWatch(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    if (event->type() == QEvent::Polish && !polished_) {
      polished_ = true;
      DropInterfacesOfTheWrongRole(window_);
    }
    return false;
  }

 private:
  QWidget* const window_;
  bool polished_ = false;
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
  // A child of the message, so the message is still there: it must not call
  // a filter it has destroyed while it takes its other children down.
  ~KeepsLabelsUnfocusable() override { box_->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_ && event->type() == QEvent::StyleChange) {
      QMetaObject::invokeMethod(
          this, [this] { TakeNoFocus(*box_); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QMessageBox* const box_;
};

}  // namespace

AccessibleWindow::AccessibleWindow(QWidget* window) {
  // Factories installed later are asked first: this one has to come after
  // the application's own widget factories, which exist by now.
  static const bool installed = (QAccessible::installFactory(OwnRoleInterface), true);
  Q_UNUSED(installed);
  // The window's controls are made after this, and its first polish comes
  // before it is shown.
  new WindowWatch(window);
}

void AccessibleWindow::TakeTheKeyboardUnspoken(QWidget* window) {
  // Windows' screen readers are told: UI Automation clients follow the focus
  // event to the window, and left untold they would keep the field that was
  // just turned off for the focus.
  if (QGuiApplication::platformName() != QLatin1String("windows")) focusUnspokenFor = window;
  window->setFocus(Qt::OtherFocusReason);
  focusUnspokenFor = nullptr;
}

void AccessibleWindow::Readable(QMessageBox& box) {
  TakeNoFocus(box);
  new KeepsLabelsUnfocusable(box);
}
