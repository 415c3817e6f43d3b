#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>

class QWidget;

// Fits the window's fixed layout to the player's text and screen. The layout
// places every control at fixed pixels, sized for a 12-pixel sans-serif font
// (9 points at 96 dpi, the desktop's default). A larger desktop font (the
// platform theme's, the application's, a style sheet's, a higher font DPI)
// scales every position and size by how much larger its text is, so that
// every text still fits where the layout puts it, measured by its line
// height and its fixed texts' widths against those of the layout's own
// font; the default font, or a smaller one, leaves the layout as it is, to
// the pixel. The window then opens at its place where it fits on the
// screen, and otherwise as near to it as it can.
class LayoutScale : public QObject {
 public:
  // `controls` are the window's controls as the layout placed them; labels
  // among them size themselves to their text and are only moved. The
  // `transcript` gives up size first when the window is too large for the
  // screen. The window's place is where it stands now.
  LayoutScale(QWidget* window, QList<QWidget*> controls, QWidget* transcript);

  // How large the window's text is against the layout's own (less than 1
  // for a smaller text).
  double TextSize() const { return textSize_; }
  // How much the layout is scaled: as much as its text is larger, and never
  // less than 1.
  double Factor() const { return factor_; }

  // Whether the window stands where it will: placed once it was shown, and
  // again once its frame was known.
  bool Placed() const;

  // Scales the layout to the controls' current fonts.
  void Scale();
  // Puts the window at its place, or wholly inside the screen's available
  // area, moved as little as needed. Whether it stands there already.
  bool Place();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  double MeasureTextSize() const;
  // Scales the layout again where the text's size or a label's has changed.
  void Rescale();
  // Scales the controls, and leaves the window's size as it is.
  void ScaleControls();
  void WaitUntilPlaced();
  QRect Scaled(const QRect& rect) const;

  struct Control {
    QWidget* widget;
    QRect layout;   // as the layout placed it, in the window
    QPoint parent;  // where the layout placed its parent, in the window
    bool sizedToText;
  };
  QWidget* window_;
  QList<Control> controls_;
  QWidget* transcript_;
  QRect transcriptLayout_;
  QSize windowLayout_;
  QPoint place_;
  bool canPlace_;       // the platform lets a program place its window
  bool answersAtOnce_;  // the window system's answer to a size asked for is final
  double textSize_ = 1.0;
  double factor_ = 1.0;
  bool shown_ = false;
  QSize requested_;  // the window's size as last asked for
  QSize replaced_;   // the size it had then
  static constexpr QPoint kNowhere{-100000, -100000};
  QPoint asked_ = kNowhere;   // the frame's place as last asked for
  QPoint landed_ = kNowhere;  // where Qt said that request put it
  QTimer frameWait_;          // until the window manager has framed the window
  int frameChecks_ = 0;
  QTimer lateFrame_;  // once the wait gave up, until a frame is known after all
  int lateChecks_ = 0;
  int steadyChecks_ = 0;  // in a row that found the window where it should be
};
