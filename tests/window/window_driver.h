#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>

#include "paths_check.h"
#include "pk4v_vorquat_u1.h"

#if QT_CONFIG(xcb) && defined(VORQUAT_TEST_XCB)
#include <xcb/xcb.h>
#endif

// How long the window manager may take over a request (a focus, a size, a
// place): well under a second, but one starved of the processor was seen to
// take more than 10 s. A wait ends as soon as the request is done.
inline constexpr int kWindowManagerMs = 30000;

// Whether `window` has the keyboard focus, as Qt sees it and, on X11, as the
// X server has it too. Under load, Qt on X11 can take a new message for its
// focus window before the server has focused it. A test's key, sent to the
// widget directly, then closes a message that no player's key could reach yet
// (the server sends keys to the window it has focused), and Qt and the server
// end up disagreeing for good: Qt drops the main window's activation, while
// the server still has that window focused and so never sends the event that
// would put Qt right. So a test waits for the server's focus too.
inline bool HasFocus(const QWindow* window) {
  if (!window || QGuiApplication::focusWindow() != window) return false;
#if QT_CONFIG(xcb) && defined(VORQUAT_TEST_XCB)
  // Only the xcb platform has a connection of its own (offscreen answers too).
  auto* x11 = QGuiApplication::platformName() == QLatin1String("xcb")
                  ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                  : nullptr;
  if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr) {
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const bool focused = reply && reply->focus == window->winId();
    std::free(reply);
    return focused;
  }
#endif
  return true;
}

// Where the keyboard focus is, as Qt has it, for a wait that gives up on it.
inline QString FocusReport() {
  const auto name = [](const QObject* object) {
    return object ? QStringLiteral("%1 \"%2\"")
                        .arg(QLatin1String(object->metaObject()->className()), object->objectName())
                  : QStringLiteral("none");
  };
  return QStringLiteral("focus window %1, focus widget %2, modal %3")
      .arg(name(QGuiApplication::focusWindow()), name(QApplication::focusWidget()),
           name(QApplication::activeModalWidget()));
}

// For each test's init(): the tests take their states and routes from the
// paths table, so while the flow disagrees with it they are skipped;
// flow_tests' PathsTable.FlowFollowsIt says where the two differ.
#define SKIP_UNLESS_PATHS_AGREE()                                                  \
  do {                                                                             \
    if (const std::string why = vorquat::testing::PathsSkipReason(); !why.empty()) \
      QSKIP(why.c_str());                                                          \
  } while (false)

// Qt 6.4's Wayland plugin takes a window's frame callback back on a thread of
// its own and frees it there with no lock against the window's own teardown,
// which frees it too: a window hidden or destroyed while its last frame is
// being acknowledged frees that callback twice, and libwayland aborts
// (`proxy->refcount > 0`) or the plugin's thread touches the freed window. A
// frame is acknowledged within a frame or so of the paint that made it. The
// game's window waits for such a pause before it closes (QuietClose), but a
// test destroys its windows without closing them, right after its last
// action, which has just painted. So, on Wayland, a test lets its windows
// stand still until their last frame is surely back (no paint for
// `kQuietMs`, several frames) before it destroys one.
inline void LetTheLastFrameComeBack() {
  if (QGuiApplication::platformName() != QLatin1String("wayland")) return;
  constexpr qint64 kQuietMs = 100;
  struct PaintWatch : QObject {
    QElapsedTimer sincePaint;
    bool eventFilter(QObject*, QEvent* event) override {
      const QEvent::Type type = event->type();
      if (type == QEvent::Paint || type == QEvent::UpdateRequest || type == QEvent::Expose)
        sincePaint.start();
      return false;
    }
  } watch;
  watch.sincePaint.start();
  QCoreApplication::instance()->installEventFilter(&watch);
  QElapsedTimer waited;
  waited.start();
  // A window that never stops painting (none of ours) is torn down anyway.
  while (watch.sincePaint.elapsed() < kQuietMs && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QCoreApplication::instance()->removeEventFilter(&watch);
}

// Drives the real window the way a player does, with real key and mouse
// events, and steps its timer on demand so that the test decides exactly
// what happens between two ticks.
class WindowDriver {
 public:
  WindowDriver() : window(std::make_unique<Tpk4v_vorquat_f1>()) {
    timer()->stop();
    window->show();
    window->activateWindow();
    // Focus as Qt sees it (and the X server): not every platform reports
    // activation (Wayland does not), but on each of them the new window ends
    // up with the focus.
    QTRY_VERIFY2_WITH_TIMEOUT(
        HasFocus(window->windowHandle()),
        qPrintable(QStringLiteral("the new window never had the focus: ") + FocusReport()),
        kWindowManagerMs);
  }
  // The game's timer stops before the last frame is let come back: the
  // events pumped meanwhile would carry its ticks on into a test that is
  // over, to slots that read the driver being destroyed or a test's locals
  // long gone, or to a state that opens a message nobody is left to close.
  ~WindowDriver() {
    if (QTimer* gameTimer = timer()) gameTimer->stop();
    LetTheLastFrameComeBack();
  }
  WindowDriver(const WindowDriver&) = delete;
  WindowDriver& operator=(const WindowDriver&) = delete;

  template <typename T = QWidget>
  T* control(const char* name) const {
    const QString objectName = QString::fromLatin1(name);
    if (window->objectName() == objectName) return qobject_cast<T*>(window.get());
    return window->findChild<T*>(objectName);
  }
  QTimer* timer() const { return control<QTimer>("Timer1"); }
  QLineEdit* input() const { return control<QLineEdit>("eUserInput"); }
  QPlainTextEdit* transcript() const { return control<QPlainTextEdit>("meShowUser"); }
  QPushButton* button(const char* name) const { return control<QPushButton>(name); }
  vorquat::Session& session() const { return window->session(); }
  int state() const { return session().bState; }

  // One timer tick, delivered as the timer delivers it.
  void Tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      QMetaObject::invokeMethod(timer(), "timeout", Qt::DirectConnection);
      QCoreApplication::processEvents();
    }
  }
  // Up to the tick on which the prompt is printed.
  void ReachPrompt() { Tick(vorquat::testing::TicksToPrompt()); }

  QStringList Lines() const { return transcript()->toPlainText().split(u'\n'); }
  // The lines appended since `from` lines were there.
  QStringList LinesSince(qsizetype from) const { return Lines().mid(from); }
  qsizetype LineCount() const { return transcript()->document()->isEmpty() ? 0 : Lines().size(); }

  // Keys go where a keyboard's go: to the focused control, else to the active
  // window, else nowhere.
  static QWidget* KeyTarget() {
    QWidget* target = QApplication::focusWidget();
    return target ? target : QApplication::activeWindow();
  }
  static void Type(const QString& text) {
    if (QWidget* target = KeyTarget()) QTest::keyClicks(target, text);
  }
  static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (QWidget* target = KeyTarget()) QTest::keyClick(target, key, modifiers);
  }
  static void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

  std::unique_ptr<Tpk4v_vorquat_f1> window;
};

// A modal message runs its own event loop, so whatever a test does with it
// has to run from inside that loop. `handle` is called once for every message
// that opens, as soon as it has the keyboard focus (HasFocus, so that keys
// reach it), and must dismiss it. A platform that never gives it the focus does not hold
// the test up: after a few seconds `handle` runs all the same, told so. The
// returned poll runs until it is deleted, or with `once` until one message.
//
// Qt 6.4 on Wayland races its own frame callback when a window is hidden
// within a frame of its last paint (see LetTheLastFrameComeBack); a player
// never closes a message that fast, so there a message stays open a few
// frames after it last painted (it paints again as it gains the focus)
// before `handle` runs.
inline QTimer* WatchMessages(std::function<void(QMessageBox*, bool focused)> handle,
                             bool once = false) {
  static const qint64 settleMs =
      QGuiApplication::platformName() == QLatin1String("wayland") ? 60 : 0;
  // When a message last painted, whichever message it was.
  struct MessagePaints : QObject {
    QElapsedTimer since;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint) {
        if (auto* widget = qobject_cast<QWidget*>(watched);
            widget && qobject_cast<QMessageBox*>(widget->window()))
          since.start();
      }
      return false;
    }
  };
  static MessagePaints* const paints = [] {
    auto* watch = new MessagePaints;
    watch->since.start();
    if (settleMs > 0) QCoreApplication::instance()->installEventFilter(watch);
    return watch;
  }();
  auto* poll = new QTimer;
  poll->setInterval(2);
  auto seen = std::make_shared<QPointer<QMessageBox>>();
  auto shown = std::make_shared<QElapsedTimer>();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, handle, once, seen, shown] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    if (*seen != box) {
      *seen = box;
      shown->start();
      box->activateWindow();  // some window managers wait to be asked
    }
    const bool focused = HasFocus(box->windowHandle());
    if ((!focused && shown->elapsed() < 3000) || shown->elapsed() < settleMs ||
        paints->since.elapsed() < settleMs)
      return;
    *seen = nullptr;
    if (once) {
      poll->stop();
      poll->deleteLater();
    }
    handle(box, focused);
  });
  poll->start();
  return poll;
}

inline void WhenMessageOpens(std::function<void(QMessageBox*)> handle) {
  WatchMessages([handle](QMessageBox* box, bool) { handle(box); }, true);
}
