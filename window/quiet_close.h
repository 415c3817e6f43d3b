#pragma once

#include <QObject>
#include <QTimer>

class QCloseEvent;
class QEvent;
class QWidget;

// Lets a window close, on Wayland with Qt before 6.8, only once it has stood
// still for a few frames. Qt 6.4's Wayland plugin takes a window's frame callback back on a
// thread of its own and frees it there with no lock against the window's
// teardown, which frees it too when the window is hidden: a window closed
// while its last frame is being acknowledged frees that callback twice, and
// libwayland aborts the program. A frame is acknowledged within a frame or so
// of the paint that made it, and the game's window paints on its own (the
// tick's text, the caret), so a close waits until nothing in the window has
// painted for several frames, a pause no player notices.
class QuietClose : public QObject {
 public:
  // Whether a close waits here: on Wayland with Qt before 6.8.
  static bool NeededHere();

  // `needed`: whether the window's closes wait (a test has them wait on any
  // platform).
  explicit QuietClose(QWidget* window, bool needed = NeededHere());

  // For the window's closeEvent: whether the close has to wait. If so the
  // event is ignored, and the window closes itself once it is quiet.
  bool Defer(QCloseEvent* event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  bool needed_;
  QTimer quiet_;  // restarted by every paint while a close waits
  bool closingNow_ = false;
};
