#include "quiet_close.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

namespace {

// Several frames at 60 Hz: the compositor has long acknowledged the last one.
constexpr int kQuietMs = 100;

}  // namespace

bool QuietClose::NeededHere() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  // Qt 6.8's plugin frees the callback under the lock its teardown takes.
  return false;
#else
  return QGuiApplication::platformName() == QLatin1String("wayland");
#endif
}

QuietClose::QuietClose(QWidget* window, bool needed) : window_(window), needed_(needed) {
  quiet_.setSingleShot(true);
  // A coarse timer may fire 5 % early, and rounds to the millisecond on top:
  // the pause is to last its whole 100 ms.
  quiet_.setTimerType(Qt::PreciseTimer);
  quiet_.setInterval(kQuietMs);
  connect(&quiet_, &QTimer::timeout, this, [this] {
    QCoreApplication::instance()->removeEventFilter(this);
    closingNow_ = true;
    window_->close();
    closingNow_ = false;
  });
}

bool QuietClose::Defer(QCloseEvent* event) {
  // A player cannot close the window while a message is open (it is modal);
  // a program's own close then goes through at once, and the message stays
  // until it is dismissed.
  if (!needed_ || closingNow_ || !window_->isVisible() || QApplication::activeModalWidget())
    return false;
  event->ignore();
  if (!quiet_.isActive()) {
    QCoreApplication::instance()->installEventFilter(this);
    quiet_.start();
  }
  return true;
}

bool QuietClose::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) {
    if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == window_)
      quiet_.start();
  }
  return false;
}
