#pragma once

// What the window needs beyond Qt's defaults to read right in a screen
// reader: a plain frame that groups controls (the status panel) is a
// grouping, not a window of its own, so the controls in it announce
// themselves.
//
// A screen reader started after the window (with no accessibility bus
// before it) needs nothing more: Qt brings its bridge up as soon as the
// screen reader has started the bus, before the screen reader looks for the
// active window and its focus, and both Orca 43 and Orca 48 then find them
// on their own.
class AccessibleWindow {
 public:
  AccessibleWindow();
};
