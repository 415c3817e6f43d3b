#include "quiet_close.h"

#include <QElapsedTimer>
#include <chrono>

#include "window_driver.h"

namespace {

// The clock Qt's timers go by, in milliseconds.
qint64 MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Closing the window: on Wayland with Qt before 6.8 it goes only once nothing
// in the window has painted for a moment (Qt 6.4's plugin aborts on a window
// hidden as its last frame is acknowledged); elsewhere at once.
class QuietCloseTest : public QObject {
  Q_OBJECT

 private slots:
  // The test closes windows with no event loop of the application's running.
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void init() {
    SKIP_UNLESS_PATHS_AGREE();
    driver = std::make_unique<WindowDriver>();
  }
  void cleanup() { driver.reset(); }

  // The player closes the window as the game prints: whatever it painted
  // last, before the close or while it waits, the window is hidden only after
  // a pause of several frames.
  void closeWaitsForThePaintsToStop_data() {
    QTest::addColumn<int>("ticks");      // printed just before the close
    QTest::addColumn<bool>("paintsOn");  // every 20 ms after the close, for 300 ms
    QTest::newRow("at start") << 0 << false;
    QTest::newRow("as the game prints") << 3 << false;
    QTest::newRow("at the prompt") << vorquat::testing::TicksToPrompt() << false;
    QTest::newRow("painting on as it waits") << vorquat::testing::TicksToPrompt() << true;
  }

  void closeWaitsForThePaintsToStop() {
    QFETCH(int, ticks);
    QFETCH(bool, paintsOn);
    struct Watch : QObject {
      QWidget* window = nullptr;
      QElapsedTimer clock;
      qint64 lastPaint = -1;
      qint64 hidden = -1;
      bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == window) {
          if (event->type() == QEvent::Paint) lastPaint = clock.elapsed();
          if (event->type() == QEvent::Hide && widget == window && hidden < 0)
            hidden = clock.elapsed();
        }
        return false;
      }
    } watch;
    watch.window = driver->window.get();
    watch.clock.start();
    QCoreApplication::instance()->installEventFilter(&watch);
    driver->Tick(ticks);
    driver->transcript()->viewport()->repaint();  // a paint right now
    QVERIFY(watch.lastPaint >= 0);
    driver->window->close();
    // The window's wait watches the paints by a filter of its own, put in
    // by the close, and the newest filter sees an event first: put this one
    // before it, so that a paint counts here before the wait restarts for it
    // (the other way round, a busy machine's pause between the two would
    // shorten the pause measured here).
    QCoreApplication::instance()->installEventFilter(&watch);
    // Qt 6.8's plugin has no such race, and the window closes at once there.
    const bool waits = QGuiApplication::platformName() == QLatin1String("wayland") &&
                       QT_VERSION < QT_VERSION_CHECK(6, 8, 0);
    if (waits) {
      QVERIFY2(driver->window->isVisible(), "closed within a frame of its last paint");
      // As a caret blinks or a tick prints: each paint puts the close off
      // again. A paint stalled past the pause (a busy machine) lets the
      // window close in the gap, which is no fault: what counts is the pause
      // after the last paint before it was hidden.
      QElapsedTimer painting;
      painting.start();
      while (paintsOn && driver->window->isVisible() && painting.elapsed() < 300) {
        driver->transcript()->viewport()->repaint();
        QTest::qWait(20);
      }
      QTRY_VERIFY2(!driver->window->isVisible(),
                   qPrintable(QStringLiteral("never closed; it last painted %1 ms ago")
                                  .arg(watch.clock.elapsed() - watch.lastPaint)));
      // The pause is 100 ms by a precise timer, which never fires early.
      QVERIFY2(watch.hidden - watch.lastPaint >= 100,
               qPrintable(QStringLiteral("hidden %1 ms after the last paint")
                              .arg(watch.hidden - watch.lastPaint)));
    } else {
      QVERIFY(!driver->window->isVisible());
    }
    QCoreApplication::instance()->removeEventFilter(&watch);
  }

  // The wait itself, on any platform: a window whose closes wait stays while
  // it paints, or asks to paint (an update request commits a frame without
  // a paint of a widget), every 20 ms, and is hidden only once none has come
  // for a whole 100 ms. (A coarse timer may fire up to 5 % before its time,
  // rounded down onto a round time of the clock: for a 100 ms timer Qt aims
  // at a multiple of 100 ms. The last frame comes when the pause would end
  // 6 to 11 ms past a multiple of 200 ms, which is just past a multiple of
  // 25, 50 and 100 ms too, so that a coarse pause ends 5 ms early whichever
  // of them a Qt release aims at.)
  void thePauseLastsAWhole100Ms_data() {
    QTest::addColumn<bool>("paints");  // or asks to only
    QTest::newRow("painting") << true;
    QTest::newRow("asking to paint") << false;
  }
  void thePauseLastsAWhole100Ms() {
    QFETCH(bool, paints);
    driver.reset();
    struct Window : QWidget {
      QuietClose quiet{this, true};
      qint64 hidden = -1;
      void closeEvent(QCloseEvent* event) override {
        if (!quiet.Defer(event)) QWidget::closeEvent(event);
      }
      void hideEvent(QHideEvent*) override { hidden = MonotonicMs(); }
    } window;
    // When the window last painted or asked to, whatever asked it.
    struct Frames : QObject {
      QWidget* window = nullptr;
      qint64 last = -1;
      bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == window &&
            (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest))
          last = MonotonicMs();
        return false;
      }
    } frames;
    frames.window = &window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto frame = [&] {
      if (paints) {
        window.repaint();
      } else {
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&window, &request);
      }
    };
    window.close();
    QVERIFY2(window.isVisible(), "closed without a pause");
    // After the wait's own filter, which the close put in: the newest filter
    // sees an event first, so a frame counts here before the wait restarts.
    QCoreApplication::instance()->installEventFilter(&frames);
    for (int i = 0; i < 10; ++i) {
      frame();
      QTest::qWait(20);
      QVERIFY2(window.isVisible(), qPrintable(QStringLiteral("closed as it painted, %1").arg(i)));
    }
    for (auto end = (MonotonicMs() + 100) % 200; end < 6 || end > 11;
         end = (MonotonicMs() + 100) % 200) {
    }
    frame();
    // Events taken as they come: QTest's waits sleep between their rounds,
    // and a timer that fired early would be seen late.
    QElapsedTimer waited;
    waited.start();
    while (window.isVisible() && waited.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(&frames);
    QVERIFY2(!window.isVisible(), "never closed");
    QVERIFY2(
        window.hidden - frames.last >= 100,
        qPrintable(
            QStringLiteral("hidden %1 ms after the last frame").arg(window.hidden - frames.last)));
  }

  // A program's own close while a message is open (no player can close the
  // window then) hides the window at once, on Wayland with Qt 6.4 too; the
  // message stays until it is dismissed.
  void closeWithAMessageOpenGoesAtOnce() {
    bool visibleAfterClose = true;
    WhenMessageOpens([&](QMessageBox* box) {
      // Not within a frame of the window's last paint: that is the race the
      // wait guards against, and this close does not wait.
      LetTheLastFrameComeBack();
      driver->window->close();
      visibleAfterClose = driver->window->isVisible();
      LetTheLastFrameComeBack();  // the message may paint as its parent goes
      QTest::keyClick(box, Qt::Key_Return);
    });
    WindowDriver::Click(driver->button("buHelp"));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY2(!visibleAfterClose, "the close waited");
    QVERIFY(!driver->window->isVisible());
  }

 private:
  std::unique_ptr<WindowDriver> driver;
};

QTEST_MAIN(QuietCloseTest)
#include "quiet_close_test.moc"
