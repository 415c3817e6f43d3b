#include "transcript_zoom.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>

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
  // font, lines laid out anew as they wrap) changes the scroll bar's range;
  // a view at the end stays there. The transcript changes the range as it
  // lays its lines out, and then puts the bar back, without a word, at the
  // line that was at the top: the view goes to the end after that.
  QScrollBar* bar = transcript_->verticalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this,
          [this, bar](int value) { followsEnd_ = value == bar->maximum(); });
  connect(bar, &QScrollBar::actionTriggered, this, [this] { ++playerScrolls_; });
  connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
    if (!followsEnd_) return;
    bar->setValue(maximum);
    QMetaObject::invokeMethod(
        bar,
        [bar, scrolls = playerScrolls_, this] {
          if (scrolls == playerScrolls_) bar->setValue(bar->maximum());
        },
        Qt::QueuedConnection);
  });
  transcript_->installEventFilter(this);
}

// The transcript counts its range in lines, and lines of another size that
// wrap as before leave it at the old size's, the newest lines below the
// view, until the transcript is next resized: have it count again once it
// has taken the new font.
// So too as it is resized: it keeps the line at the top, and the bar where
// the transcript has laid its lines out, which later Qt does after the range.
bool TranscriptZoom::eventFilter(QObject* watched, QEvent* event) {
  if (watched == transcript_ && event->type() == QEvent::Resize && followsEnd_) {
    QMetaObject::invokeMethod(
        transcript_,
        [this, scrolls = playerScrolls_] {
          QScrollBar* bar = transcript_->verticalScrollBar();
          if (scrolls == playerScrolls_) bar->setValue(bar->maximum());
        },
        Qt::QueuedConnection);
  }
  if (watched == transcript_ && event->type() == QEvent::FontChange) {
    QMetaObject::invokeMethod(
        transcript_,
        [this] {
          const bool atEnd = followsEnd_;
          QWidget* viewport = transcript_->viewport();
          QResizeEvent recount(viewport->size(), viewport->size());
          QCoreApplication::sendEvent(viewport, &recount);
          QScrollBar* bar = transcript_->verticalScrollBar();
          if (atEnd) bar->setValue(bar->maximum());
        },
        Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

void TranscriptZoom::ZoomIn() { transcript_->zoomIn(kStep); }

void TranscriptZoom::ZoomOut() {
  if (transcript_->font().pointSizeF() - kStep >= kSmallest) transcript_->zoomOut(kStep);
}

// Back to the window's own size: the transcript's font follows the window's
// again, whatever the window's becomes. A style sheet's font is the style's
// to give, as it polishes the transcript: it gives it again.
void TranscriptZoom::Reset() {
  transcript_->setFont(QFont());
  QStyle* style = transcript_->style();
  style->unpolish(transcript_);
  style->polish(transcript_);
}
