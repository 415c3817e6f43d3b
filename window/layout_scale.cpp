#include "layout_scale.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// The font the layout was drawn for: 9 points at 96 dpi.
QFont LayoutFont() {
  QFont font(QStringLiteral("Sans Serif"));
  font.setPixelSize(12);
  return font;
}

QString TextOf(const QWidget* widget) {
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  return {};
}

}  // namespace

LayoutScale::LayoutScale(QWidget* window, QList<QWidget*> controls, QWidget* transcript)
    : QObject(window),
      window_(window),
      transcript_(transcript),
      transcriptLayout_(transcript->geometry()),
      windowLayout_(window->size()),
      place_(window->pos()) {
  for (QWidget* control : controls) {
    controls_.append({control, control->geometry(), qobject_cast<QLabel*>(control) != nullptr});
  }
  window_->installEventFilter(this);
  frameWait_.setInterval(20);
  connect(&frameWait_, &QTimer::timeout, this, [this] {
    if (window_->frameGeometry() != window_->geometry()) {
      frameWait_.stop();
      Place();
    } else if (++frameChecks_ == 250) {
      frameWait_.stop();  // a platform without frames, or one that never says
    }
  });
}

double LayoutScale::MeasureFactor() const {
  const QFont layoutFont = LayoutFont();
  const QFontMetricsF layout(layoutFont);
  double factor = 1.0;
  const auto measure = [&](const QWidget* widget) {
    const QFontMetricsF actual(widget->font(), widget);
    factor = std::max(factor, actual.height() / layout.height());
    // A wider face at the same height needs the room too.
    for (const QString& line : TextOf(widget).split(u'\n')) {
      if (const double width = layout.horizontalAdvance(line); width > 0)
        factor = std::max(factor, actual.horizontalAdvance(line) / width);
    }
  };
  window_->ensurePolished();
  measure(window_);
  for (const Control& control : controls_) {
    // The transcript's text is the player's to zoom; the layout does not follow it.
    if (control.widget != transcript_) measure(control.widget);
  }
  return factor;
}

// Edges are scaled rather than sizes, so that controls that meet or keep
// apart in the layout still do.
QRect LayoutScale::Scaled(const QRect& rect) const {
  const auto at = [this](int pixels) { return static_cast<int>(std::lround(pixels * factor_)); };
  return QRect(QPoint(at(rect.left()), at(rect.top())),
               QPoint(at(rect.left() + rect.width()) - 1, at(rect.top() + rect.height()) - 1));
}

void LayoutScale::Scale() {
  factor_ = MeasureFactor();
  for (const Control& control : controls_) {
    const QRect rect = Scaled(control.layout);
    if (control.sizedToText) {
      control.widget->move(rect.topLeft());
      control.widget->adjustSize();
    } else {
      control.widget->setGeometry(rect);
    }
  }
  window_->resize(Scaled(QRect(QPoint(), windowLayout_)).size());
}

void LayoutScale::Place() {
  const QScreen* screen = QGuiApplication::screenAt(place_);
  if (!screen) screen = window_->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // The frame counts once the window manager has put one round the window.
  const QRect frame = window_->frameGeometry();
  const QRect client = window_->geometry();
  const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                         frame.right() - client.right(), frame.bottom() - client.bottom());
  const QSize room = area.size().shrunkBy(margins);

  // Too large for the screen: the transcript, which scrolls, gives up what
  // is needed, down to half its size; the other controls keep theirs.
  QSize size = window_->size();
  if (size.width() > room.width() || size.height() > room.height()) {
    const QSize least = Scaled(transcriptLayout_).size() / 2;
    const QSize now = transcript_->size();
    const QSize fitted(
        std::max(least.width(), now.width() - std::max(0, size.width() - room.width())),
        std::max(least.height(), now.height() - std::max(0, size.height() - room.height())));
    transcript_->resize(fitted.boundedTo(now));
    size -= now - transcript_->size();
    window_->resize(size);
  }

  // Moved as little as needed; a window larger than the screen even so keeps
  // its title bar and its top left corner, the input and the status, on it.
  const QSize outer = size.grownBy(margins);
  const int x =
      std::max(area.left(), std::min(place_.x(), area.left() + area.width() - outer.width()));
  const int y =
      std::max(area.top(), std::min(place_.y(), area.top() + area.height() - outer.height()));
  window_->move(x, y);
}

bool LayoutScale::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::Show:
        if (!shown_) {
          shown_ = true;
          if (MeasureFactor() != factor_) Scale();
          Place();
          // The window manager frames the window once it is shown: place it
          // again, once, as soon as the frame's size is known.
          frameWait_.start();
        }
        break;
      case QEvent::FontChange:
      case QEvent::StyleChange:
        // The desktop's text changed size while the game runs.
        if (MeasureFactor() != factor_) {
          Scale();
          if (shown_) Place();
        }
        break;
      default: break;
    }
  }
  return QObject::eventFilter(watched, event);
}
