#pragma once

class QMessageBox;
class QWidget;

// What the window needs beyond Qt's defaults to read right in a screen
// reader:
// - the window itself is a window (AT-SPI's frame), not Qt's default for a
//   plain widget, a client area (AT-SPI's filler): a screen reader looks for
//   the focus inside the top-level window it takes the active one for, and
//   Orca 51 takes no filler for one, so a player who starts it after the game
//   would hear the title and never the focused control;
// - a plain frame that groups controls (the status panel) is a grouping, not
//   a window of its own, so the controls in it announce themselves;
// - a message's text is read when the message opens (Readable).
class AccessibleWindow {
 public:
  explicit AccessibleWindow(QWidget* window);

  // A screen reader reads out of an alert the labels that cannot take the
  // focus (Orca 51 leaves out every one that can, unless the window is a
  // notification). Qt gives a message's labels the focus policy that goes
  // with the style's text interaction (selectable by mouse, on most styles),
  // so they read as focusable; they are no stop of the keyboard's either way,
  // so they take no focus, and the style's text interaction stays as it is.
  static void Readable(QMessageBox& box);

  // The window takes the keyboard itself (while no control may have it),
  // and screen readers other than Windows' are not told that the window is
  // the focus. Told so,
  // a screen reader takes the window for the focus and at the next key looks
  // for whatever is focused by then (Orca 43 and 48 do): when it lags behind
  // the keys, as on a busy machine, it takes the control the Tab keys have
  // already reached without a word. Untold, it keeps the control it had and
  // announces the next one. Qt 6.4 drops the event while the window's
  // interface is not valid; Qt 6.8 and later tell it all the same.
  static void TakeTheKeyboardUnspoken(QWidget* window);
};
