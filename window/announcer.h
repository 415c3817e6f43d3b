#pragma once

class QString;
class QWidget;

// Speaks text through the screen reader, whatever has the focus, without
// showing anything or adding a Tab stop. The window hands it each block of
// lines as the transcript receives it.
class Announcer {
 public:
  explicit Announcer(QWidget* window);

  void Announce(const QString& text);

 private:
  QWidget* window_;
};
