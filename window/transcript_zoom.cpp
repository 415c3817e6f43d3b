#include "transcript_zoom.h"

#include <QKeySequence>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>

namespace {

// One step, as one notch of the wheel: a point.
constexpr int kStep = 1;
// Not smaller than this: below it the text is gone, and so is the way back
// for a player who cannot read it.
constexpr double kSmallest = 4.0;

}  // namespace

TranscriptZoom::TranscriptZoom(QWidget* window, QPlainTextEdit* transcript)
    : QObject(window), transcript_(transcript) {
  const auto bind = [window, this](const QKeySequence& keys, void (TranscriptZoom::*action)()) {
    auto* shortcut = new QShortcut(keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, action);
  };
  // Ctrl+Plus is Ctrl+Shift+= on many layouts; Ctrl+= without Shift too, as
  // browsers and editors take it.
  bind(QKeySequence(Qt::CTRL | Qt::Key_Plus), &TranscriptZoom::ZoomIn);
  bind(QKeySequence(Qt::CTRL | Qt::Key_Equal), &TranscriptZoom::ZoomIn);
  bind(QKeySequence(Qt::CTRL | Qt::Key_Minus), &TranscriptZoom::ZoomOut);
  bind(QKeySequence(Qt::CTRL | Qt::Key_0), &TranscriptZoom::Reset);

  // Whatever changes the text's size (these keys, the wheel, the desktop's
  // font) changes the scroll bar's range; a view at the end stays there.
  QScrollBar* bar = transcript_->verticalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this,
          [this, bar](int value) { followsEnd_ = value == bar->maximum(); });
  connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
    if (followsEnd_) bar->setValue(maximum);
  });
}

void TranscriptZoom::ZoomIn() { transcript_->zoomIn(kStep); }

void TranscriptZoom::ZoomOut() {
  if (transcript_->font().pointSizeF() - kStep >= kSmallest) transcript_->zoomOut(kStep);
}

// Back to the window's own size: the transcript's font follows the window's
// again, whatever the window's becomes.
void TranscriptZoom::Reset() { transcript_->setFont(QFont()); }
