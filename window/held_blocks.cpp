#include "held_blocks.h"

#include <QAccessible>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "announcer.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// How long a screen reader has, from its first request, to subscribe.
constexpr int kSettleMs = 1000;

}  // namespace

HeldBlocks::Waits& HeldBlocks::SystemWaits() {
  static Waits waits;
  return waits;
}

HeldBlocks::HeldBlocks(Announcer& announcer) : HeldBlocks(announcer, SystemWaits()) {}

HeldBlocks::HeldBlocks(Announcer& announcer, Waits waits)
    : announcer_(announcer), waits_(std::move(waits)) {
  QAccessible::installActivationObserver(this);
}

HeldBlocks::~HeldBlocks() { QAccessible::removeActivationObserver(this); }

bool HeldBlocks::SystemScreenReaderRuns() {
#ifdef Q_OS_WIN
  BOOL runs = FALSE;
  return SystemParametersInfoW(SPI_GETSCREENREADER, 0, &runs, 0) && runs;
#else
  return false;
#endif
}

void HeldBlocks::Raise(QWidget* transcript, int position, const QString& inserted,
                       const QString& spoken) {
  // The transcript has raised its own insertion already, if Qt was awake.
  const Block block{transcript, position, inserted, spoken, waits_.awake()};
  if (!held_.isEmpty() || (!block.insertionRaised && waits_.screenReaderRuns())) {
    held_.append(block);
    return;
  }
  if (!spoken.isEmpty()) announcer_.Announce(transcript, spoken);
}

// Qt tells its observers as it wakes, from inside the screen reader's first
// request and before its Windows platform takes events (the flag it sets
// after them). A screen reader subscribes to the window's events only once
// that request has been answered (Wine's own client takes a tenth of a
// second), so the held blocks go a moment later; blocks printed meanwhile
// wait behind them.
void HeldBlocks::accessibilityActiveChanged(bool active) {
  // Qt tells them again on every request.
  if (!active || held_.isEmpty() || settling_) return;
  settling_ = true;
  QTimer::singleShot(kSettleMs, this, &HeldBlocks::RaiseHeld);
}

void HeldBlocks::RaiseHeld() {
  settling_ = false;
  if (!waits_.awake()) return;  // asleep again: the next waking raises them
  const QList<Block> held = std::exchange(held_, {});
  for (const Block& block : held) RaiseNow(block);
}

void HeldBlocks::RaiseNow(const Block& block) {
  if (!block.transcript) return;
  if (!block.insertionRaised) {
    QAccessibleTextInsertEvent insertion(block.transcript, block.position, block.inserted);
    QAccessible::updateAccessibility(&insertion);
  }
  if (!block.spoken.isEmpty()) announcer_.Announce(block.transcript, block.spoken);
}
