#pragma once

class QString;
class QWidget;

// Speaks text through the screen reader, whatever has the focus, and shows
// it on a braille display, without showing anything on the screen or adding
// a Tab stop. The window hands it each block of lines as the transcript
// receives it.
class Announcer {
 public:
  Announcer();

  // `about` is the control the text belongs to (the transcript); the
  // announcement comes from it, or from its window.
  void Announce(QWidget* about, const QString& text);
};
