#pragma once

#include <QAccessible>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class Announcer;
class QWidget;

// Keeps the blocks that a screen reader running on the system has not been
// able to receive yet, and raises them, in order, once it can.
//
// Qt's accessibility on Windows sleeps until a screen reader first asks the
// window for its tree, and every event before that is dropped; a screen
// reader may ask seconds after the window shows, and the game's first blocks,
// the welcome first, would be lost. Windows tells every program that a
// screen reader runs (SPI_GETSCREENREADER). While one runs and Qt's
// accessibility still sleeps, each block is held; once Qt wakes, the held
// blocks are raised as a block printed then is: the transcript's text
// inserted, and the announcement. A block printed while they wait is
// announced behind them, so the screen reader speaks every block once, in
// the order printed (its insertion the transcript has raised as it came).
// Should no screen reader ever ask, the blocks held are the transcript's
// text once more, no more.
//
// Where no screen reader runs (and on every other system, which has no such
// flag) a block goes straight to the announcer, as before.
class HeldBlocks : public QObject, private QAccessible::ActivationObserver {
  Q_OBJECT

 public:
  // Whether a screen reader runs, as Windows tells every program.
  static bool SystemScreenReaderRuns();

  // What the blocks wait on: whether a screen reader runs (by default
  // Windows' flag) and whether Qt's accessibility is awake (by default Qt's
  // own word).
  struct Waits {
    std::function<bool()> screenReaderRuns = SystemScreenReaderRuns;
    std::function<bool()> awake = QAccessible::isActive;
  };

  // What blocks wait on where nobody says otherwise (the window's): by
  // default as above. A test puts a screen reader on a system here, which
  // has no such flag, before it makes the window.
  static Waits& SystemWaits();

  explicit HeldBlocks(Announcer& announcer);
  HeldBlocks(Announcer& announcer, Waits waits);
  ~HeldBlocks() override;

  // A block just put into `transcript`, `inserted` as it went in at
  // `position` of its text, `spoken` as the announcer says it (empty: the
  // block says nothing).
  void Raise(QWidget* transcript, int position, const QString& inserted, const QString& spoken);

  qsizetype held() const { return held_.size(); }
  // Whether Qt has woken and the held blocks wait for the screen reader to
  // subscribe.
  bool settling() const { return settling_; }

 private:
  struct Block {
    QPointer<QWidget> transcript;
    int position;
    QString inserted;
    QString spoken;
    bool insertionRaised;  // by the transcript itself, Qt's accessibility awake
  };

  void accessibilityActiveChanged(bool active) override;
  void RaiseHeld();
  void RaiseNow(const Block& block);

  Announcer& announcer_;
  Waits waits_;
  QList<Block> held_;
  bool settling_ = false;  // the held blocks go once the screen reader has subscribed
};
