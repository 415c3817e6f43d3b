#pragma once

#include <QObject>

class QPlainTextEdit;
class QWidget;

// Makes the transcript's text larger and smaller from anywhere in the
// window, by keyboard (Ctrl+Plus, Ctrl+Minus, Ctrl+0 for the window's own
// size) as by Ctrl and the wheel, which the transcript does itself. A view
// that showed the newest line goes on showing it at the new size. Only the
// font changes: not the text, the caret or the focus, so a screen reader has
// nothing to say about it.
class TranscriptZoom : public QObject {
 public:
  TranscriptZoom(QWidget* window, QPlainTextEdit* transcript);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ZoomIn();
  void ZoomOut();
  void Reset();

  QPlainTextEdit* transcript_;
  bool followsEnd_ = true;  // the view shows the newest line
  int playerScrolls_ = 0;   // by the wheel, the bar's arrows, its slider
};
