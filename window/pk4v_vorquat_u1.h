#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>
#include <string_view>

#include "accessible_window.h"
#include "announcer.h"
#include "held_blocks.h"
#include "quiet_close.h"
#include "session.h"
#include "window_ops.h"

class QCloseEvent;
class QEvent;
class QLabel;
class QObject;
class QPushButton;
class QTimer;

namespace Ui {
class Tpk4v_vorquat_f1;
}

// The game's one window. It owns the controls (laid out in
// pk4v_vorquat_u1.ui), the timer and the session, carries out the flow's
// window operations on the real controls, and turns the player's typing and
// clicks into the session's latches. All game behaviour lives in the flow.
class Tpk4v_vorquat_f1 : public QWidget, private vorquat::WindowOps {
  Q_OBJECT

 public:
  explicit Tpk4v_vorquat_f1(QWidget* parent = nullptr);
  ~Tpk4v_vorquat_f1() override;

  // The session this window runs, for tests and tools that drive the flow.
  vorquat::Session& session() { return session_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void Timer1Timer();

  // What the player's actions record.
  void eUserInputEditingDone();
  void bu0Click();
  void bu1Click();
  void bu2Click();
  void buHelpClick();
  void buCreditsClick();

  // Window operations, as the flow sees them.
  void AppendTranscriptLine(std::string_view line) override;
  void ShowStateNumber(std::string_view text) override;
  void ShowStateDescription(std::string_view text) override;
  void SetInputEnabled(bool enabled) override;
  void FocusInput() override;
  void SetButton(std::uint8_t bWhich, bool boEnabled, std::string_view sCap) override;
  void ShowMessage(std::string_view text) override;

  void FlushTranscript();
  void ShowModalMessage(const QString& text);
  void DisableKeepingFocusInTheWindow(QWidget* control);
  static void SetLabelText(QLabel* label, const QString& text);

  std::unique_ptr<Ui::Tpk4v_vorquat_f1> ui_;
  QTimer* Timer1 = nullptr;
  vorquat::Session session_{*this};

  Announcer announcer_;
  HeldBlocks heldBlocks_{announcer_};
  AccessibleWindow accessibleWindow_{this};
  QuietClose quietClose_{this};
  QStringList pendingLines_;  // printed in this tick, not yet in the transcript
  int transcriptLines_ = 0;
  QObject* enterPressedOn_ = nullptr;  // where the last Enter press went
  bool flowMessageOpen_ = false;
};
