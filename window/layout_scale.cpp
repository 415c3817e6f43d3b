#include "layout_scale.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

// What the layout was drawn for, in its own pixels: the line height of its
// default font (12-pixel DejaVu Sans, 9 points at 96 dpi, the sans-serif
// face of Debian's desktops) and how wide each of its fixed texts is in it,
// rounded up to whole pixels. Measured against these rather than against a
// font of the platform's, a face that is larger, or wider at the same
// height, scales the layout wherever it runs, even where every family falls
// back to that one face. (The answer buttons' "---" stands for no caption:
// it has room to spare, and its hyphens, narrow in this face, are as wide
// as any letter in a fixed-width one.)
constexpr double kLineHeight = 14;
struct FixedText {
  const char* text;
  double width;
};
constexpr FixedText kFixedTexts[] = {
    {"Things the user doesn't usually see", 213},
    {"Current State ID", 98},
    {"Terms Done", 71},
    {"Press the Enter key after", 148},
    {"any answers are entered,", 153},
    {"to say \"answer complete\"", 155},
    {"Help", 28},
    {"Credits", 43},
    {"Yes", 20},
    {"No", 17},
};

// How large a font's text is against the layout's own.
double SizeOf(const QFont& font, const QPaintDevice* device) {
  const QFontMetricsF metrics(font, device);
  double size = metrics.height() / kLineHeight;
  // A wider face at the same height needs the room too.
  for (const FixedText& fixed : kFixedTexts)
    size = std::max(size, metrics.horizontalAdvance(QString::fromLatin1(fixed.text)) / fixed.width);
  return size;
}

}  // namespace

LayoutScale::LayoutScale(QWidget* window, QList<QWidget*> controls, QWidget* transcript)
    : QObject(window),
      window_(window),
      transcript_(transcript),
      transcriptLayout_(transcript->geometry()),
      windowLayout_(window->size()),
      place_(window->pos()),
      canPlace_(QGuiApplication::platformName() != QLatin1String("wayland")),
      answersAtOnce_(QGuiApplication::platformName() == QLatin1String("windows")) {
  for (QWidget* control : controls) {
    QWidget* parent = control->parentWidget();
    const QPoint origin = parent == window ? QPoint() : parent->mapTo(window, QPoint());
    controls_.append({control, control->geometry().translated(origin), origin,
                      qobject_cast<QLabel*>(control) != nullptr});
  }
  window_->installEventFilter(this);
  frameWait_.setInterval(20);
  connect(&frameWait_, &QTimer::timeout, this, [this] {
    const QWindow* handle = window_->windowHandle();
    if (++frameChecks_ == 250) {
      // A platform without frames, or one that never says; or a window
      // manager that frames the window later still (one started late, or
      // starved on a loaded machine), which neither moves nor resizes the
      // window as Qt sees it: look out for the frame now and then, for a
      // minute (a desktop without frames, a tiling window manager say, is
      // not woken twice a second for as long as the game runs).
      frameWait_.stop();
      if (canPlace_ && (!handle || handle->frameMargins().isNull())) {
        lateChecks_ = 0;
        lateFrame_.start();
      }
    } else if (handle && (!handle->frameMargins().isNull() || !canPlace_)) {
      // A window manager can take a request made while it frames the window
      // for the one before, or fit a large window to the screen its own way
      // a little later: ask again until the window has stood where and as
      // large as it should for a few checks in a row.
      steadyChecks_ = Place() ? steadyChecks_ + 1 : 0;
      if (steadyChecks_ == 5) frameWait_.stop();
    }
  });
  lateFrame_.setInterval(500);
  connect(&lateFrame_, &QTimer::timeout, this, [this] {
    const QWindow* handle = window_->windowHandle();
    if (handle && !handle->frameMargins().isNull()) {
      WaitUntilPlaced();
    } else if (++lateChecks_ == 120) {
      lateFrame_.stop();
    }
  });
}

bool LayoutScale::Placed() const {
  if (!shown_ || frameWait_.isActive()) return false;
  // A frame that came after the wait gave up, not yet looked at.
  const QWindow* handle = window_->windowHandle();
  return !lateFrame_.isActive() || !handle || handle->frameMargins().isNull();
}

void LayoutScale::WaitUntilPlaced() {
  lateFrame_.stop();
  frameChecks_ = 0;
  steadyChecks_ = 0;
  frameWait_.start();
}

double LayoutScale::MeasureTextSize() const {
  window_->ensurePolished();
  double size = SizeOf(window_->font(), window_);
  for (const Control& control : controls_) {
    // The transcript's text is the player's to zoom; the layout does not follow it.
    if (control.widget != transcript_)
      size = std::max(size, SizeOf(control.widget->font(), control.widget));
  }
  return size;
}

// Edges are scaled rather than sizes, and in the window rather than in a
// control's parent, so that controls that meet or keep apart in the layout
// still do, and a control that lies across its parent's edge still does.
QRect LayoutScale::Scaled(const QRect& rect) const {
  const auto at = [this](int pixels) { return static_cast<int>(std::lround(pixels * factor_)); };
  return QRect(QPoint(at(rect.left()), at(rect.top())),
               QPoint(at(rect.left() + rect.width()) - 1, at(rect.top() + rect.height()) - 1));
}

void LayoutScale::Scale() {
  ScaleControls();
  requested_ = Scaled(QRect(QPoint(), windowLayout_)).size();
  window_->resize(requested_);
}

void LayoutScale::ScaleControls() {
  textSize_ = MeasureTextSize();
  // Never below 1: the layout has room enough for a smaller text as it is.
  factor_ = std::max(1.0, textSize_);
  for (const Control& control : controls_) {
    const QRect rect =
        Scaled(control.layout).translated(-Scaled(QRect(control.parent, QSize(1, 1))).topLeft());
    if (control.sizedToText) {
      control.widget->move(rect.topLeft());
      control.widget->adjustSize();
    } else {
      control.widget->setGeometry(rect);
    }
  }
}

bool LayoutScale::Place() {
  const QScreen* screen = QGuiApplication::screenAt(place_);
  if (!screen) screen = window_->screen();
  if (!screen) return true;
  // On a screen scaled by a fraction, Qt rounds the window's pixels to the
  // nearest of the screen's: keep a scaled pixel clear of the far edges.
  const double ratio = screen->devicePixelRatio();
  const int slack = ratio == std::floor(ratio) ? 0 : 1;
  const QRect area = screen->availableGeometry().adjusted(0, 0, -slack, -slack);
  // The frame counts once the window manager has put one round the window.
  // (Qt rounds each of its edges to scaled pixels on its own: on a screen
  // scaled by a fraction the frame can be a pixel wider and taller than
  // its margins add up to.)
  QWindow* handle = window_->windowHandle();
  QMargins margins = handle ? handle->frameMargins() : QMargins();
  if (!margins.isNull()) margins += QMargins(0, 0, slack, slack);
  const QSize room = area.size().shrunkBy(margins);

  // Too large for the screen: the transcript, which scrolls, gives up what
  // is needed, down to half its size; the other controls keep theirs.
  const QSize transcriptFull = Scaled(transcriptLayout_).size();
  QSize size =
      Scaled(QRect(QPoint(), windowLayout_)).size() - (transcriptFull - transcript_->size());
  if (size.width() > room.width() || size.height() > room.height()) {
    const QSize least = transcriptFull / 2;
    const QSize now = transcript_->size();
    const QSize fitted(
        std::max(least.width(), now.width() - std::max(0, size.width() - room.width())),
        std::max(least.height(), now.height() - std::max(0, size.height() - room.height())));
    transcript_->resize(fitted.boundedTo(now));
    size -= now - transcript_->size();
  }
  // Asked for once; again only while the window manager has not taken it
  // and the window is too large, so that a player's own size stands.
  // The size is the window system's word, not the widget's: the widget takes
  // a request as done at once, and a window manager's older answer (its own
  // fit to the screen, say) arriving after it sets the window back without
  // a word to the widget, since Qt heard that size last already. (Not on
  // Wayland, where the compositor sizes a window that cannot fit its way.)
  const QSize shown = handle && canPlace_ ? handle->size() : window_->size();
  const bool fits = shown.width() <= room.width() && shown.height() <= room.height();
  // Windows sizes the window before the request returns and fits a window
  // larger than the screen to it (as large as the screen and the frame's
  // borders), and it answers every request the same: what it made of the
  // last one is its final word, and asking again only asks it again.
  // A size that fits is the player's, and stands; but not the size the
  // window had when it was last asked for another: that is the window
  // manager's answer to an older request, arriving late.
  const bool sized =
      shown == size || (size == requested_ && (answersAtOnce_ || (fits && shown != replaced_)));
  if (!sized) {
    requested_ = size;
    replaced_ = shown;
    window_->resize(size);
    // A widget that has that size already asks for nothing: ask the window.
    if (handle && handle->size() != size) handle->resize(size);
  }
  // Windows' fit of a window larger than the screen is made inside the
  // request and told to no one: the widget would go on taking itself for
  // the size it asked for, larger than the window that shows (a message box
  // centred on a point beside the window, a screen reader told of bounds the
  // window does not have). It takes the window's size. (Only that fit,
  // larger than the room: any other size the window has for a moment is
  // not made a request of its own.)
  if (answersAtOnce_ && handle && handle->handle()) {
    const QSize fitted = handle->size();
    if (window_->size() != fitted &&
        (fitted.width() > room.width() || fitted.height() > room.height()))
      window_->resize(fitted);
  }

  // Moved as little as needed; a window larger than the screen even so keeps
  // its title bar and its top left corner, the input and the status, on it.
  const QSize outer = size.grownBy(margins);
  const int x =
      std::max(area.left(), std::min(place_.x(), area.left() + area.width() - outer.width()));
  const int y =
      std::max(area.top(), std::min(place_.y(), area.top() + area.height() - outer.height()));
  if (!canPlace_) return sized;
  // Where Qt says the frame stands is rounded as well: a frame within a
  // scaled pixel of its place is there, where the program's own request put
  // it. Not where the window manager put it a pixel away on its own, which
  // at the far edges can be a pixel past the screen's: that is asked again.
  const QPoint at = handle ? handle->frameGeometry().topLeft() : window_->pos();
  const QPoint wanted(x, y);
  const bool near = std::abs(at.x() - x) <= slack && std::abs(at.y() - y) <= slack;
  const bool ours = near && asked_ == wanted && (landed_ == kNowhere || landed_ == at);
  if (sized && (at == wanted || ours)) {
    if (ours) landed_ = at;
    return true;
  }
  asked_ = wanted;
  landed_ = kNowhere;
  if (handle) {
    handle->setFramePosition(QPoint(x, y));  // asked again even where Qt thinks it is there
  } else {
    window_->move(x, y);
  }
  return false;
}

void LayoutScale::Rescale() {
  const bool labelsFit = std::all_of(controls_.begin(), controls_.end(), [](const Control& c) {
    return !c.sizedToText || c.widget->size() == c.widget->sizeHint();
  });
  if (MeasureTextSize() == textSize_ && labelsFit) return;
  if (!shown_) {
    Scale();
    return;
  }
  // A shown window asks the window system for one size only, the one that
  // fits the screen, and not first the full scaled size: a compositor that
  // answers each size the window took with that size (sway, for a floating
  // window) answers the first after the second was asked for, the window
  // takes that older size and shows it, the compositor answers that in
  // turn, and the two sizes chase each other for as long as they are asked.
  const QSize before = window_->size();
  ScaleControls();
  requested_ = before;  // the new size is not asked for yet
  Place();
  WaitUntilPlaced();
}

bool LayoutScale::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::Show:
        if (!shown_) {
          shown_ = true;
          if (MeasureTextSize() != textSize_) Scale();
          requested_ = window_->size();
          // A window manager frames the window once it is shown: place it
          // again as soon as the frame's size is known.
          // (Not on Wayland, where the compositor places the window and
          // tells nothing of a frame of its own.)
          const QWindow* handle = window_->windowHandle();
          if (!Place() || (canPlace_ && (!handle || handle->frameMargins().isNull())))
            WaitUntilPlaced();
        }
        break;
      case QEvent::FontChange:
      case QEvent::StyleChange:
        // The desktop's text changed size while the game runs. A new style
        // or style sheet reaches the window before its controls, each
        // polished in turn and given its font as it is: once all of them
        // have theirs, the labels are sized to their texts again.
        Rescale();
        QMetaObject::invokeMethod(this, &LayoutScale::Rescale, Qt::QueuedConnection);
        break;
      default: break;
    }
  }
  return QObject::eventFilter(watched, event);
}
