#pragma once

#include <QAccessible>

class QWidget;

// What the window needs beyond Qt's defaults to read right in a screen
// reader: a plain frame that groups controls (the status panel) is a
// grouping, not a window of its own, so the controls in it announce
// themselves; and when the accessibility bridge comes up only after the
// window is shown and active, the screen reader is told which window is
// active and what has the focus, which it would otherwise never learn.
class AccessibleWindow : public QAccessible::ActivationObserver {
 public:
  explicit AccessibleWindow(QWidget* window);
  ~AccessibleWindow() override;
  AccessibleWindow(const AccessibleWindow&) = delete;
  AccessibleWindow& operator=(const AccessibleWindow&) = delete;

  void accessibilityActiveChanged(bool active) override;

 private:
  QWidget* window_;
};
