#include "pk4v_vorquat_u1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include "layout_scale.h"
#include "transcript_zoom.h"
#include "ui_pk4v_vorquat_u1.h"

namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool IsEnter(const QKeyEvent* key) {
  return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Three lines joined by a lone carriage return each, as the program sets them.
const QString kUserInputUseCaption = QStringLiteral(
    "Press the Enter key after\rany answers are entered,\rto say \"answer complete\"");

// The entry as the flow reads it, in UTF-8. A paste can bring a lone
// surrogate, half of a character and no character itself; the field holds
// it, and the entry is everything the field holds, so it becomes U+FFFD,
// the character that stands for one that cannot be read. Qt's own
// conversion of it differs between versions (a '?', or nothing, which
// read "w" and one as W).
std::string EntryOf(QString text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      ++i;  // a whole character beyond the first 65536
    } else if (text.at(i).isSurrogate()) {
      text[i] = QChar::ReplacementCharacter;
    }
  }
  return text.toStdString();
}

}  // namespace

Tpk4v_vorquat_f1::Tpk4v_vorquat_f1(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::Tpk4v_vorquat_f1>()), Timer1(new QTimer(this)) {
  ui_->setupUi(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // The flow's pace is its whole behaviour: keep to 200 ms, not within 5 %.
  Timer1->setTimerType(Qt::PreciseTimer);
  move(362, 29);

  connect(Timer1, &QTimer::timeout, this, &Tpk4v_vorquat_f1::Timer1Timer);
  connect(ui_->bu0, &QPushButton::clicked, this, &Tpk4v_vorquat_f1::bu0Click);
  connect(ui_->bu1, &QPushButton::clicked, this, &Tpk4v_vorquat_f1::bu1Click);
  connect(ui_->bu2, &QPushButton::clicked, this, &Tpk4v_vorquat_f1::bu2Click);
  connect(ui_->buHelp, &QPushButton::clicked, this, &Tpk4v_vorquat_f1::buHelpClick);
  connect(ui_->buCredits, &QPushButton::clicked, this, &Tpk4v_vorquat_f1::buCreditsClick);

  // Typing, focus and clicks that the controls do not report the way the game
  // expects all pass through eventFilter.
  ui_->eUserInput->installEventFilter(this);
  for (QPushButton* button : findChildren<QPushButton*>()) button->installEventFilter(this);
  for (QLabel* label : findChildren<QLabel*>()) {
    label->installEventFilter(this);
    label->adjustSize();  // labels size themselves to their text
  }

  FormCreate();

  // The layout grows with the desktop's text, and the window keeps on the
  // screen; both are children of the window.
  auto* layoutScale =
      new LayoutScale(this,
                      {ui_->eUserInput, ui_->meShowUser, ui_->Panel1, ui_->laTxtNotNormallyVisible,
                       ui_->laTxtCurrentStateID, ui_->laCurrentStateID, ui_->laMsg, ui_->laTxtMsg,
                       ui_->laStateString, ui_->Button1, ui_->laTxtUserInputUse, ui_->bu0, ui_->bu1,
                       ui_->bu2, ui_->buHelp, ui_->buCredits},
                      ui_->meShowUser);
  layoutScale->Scale();
  new TranscriptZoom(this, ui_->meShowUser);
}

Tpk4v_vorquat_f1::~Tpk4v_vorquat_f1() = default;

void Tpk4v_vorquat_f1::FormCreate() {
  setWindowTitle(FromUtf8(vorquat::kPrgmName) + QStringLiteral(" vers:") +
                 FromUtf8(vorquat::kVers));
  ui_->meShowUser->clear();
  pendingLines_.clear();
  transcriptLines_ = 0;
  Timer1->start(200);
  ui_->eUserInput->clear();
  // Panel1 is a bare frame: it has no caption of its own to empty.
  SetLabelText(ui_->laMsg, QString());
  // A label shows a lone carriage return as nothing; show the three lines as
  // lines, and keep the caption as the program set it.
  ui_->laTxtUserInputUse->setProperty("caption", kUserInputUseCaption);
  SetLabelText(ui_->laTxtUserInputUse, QString(kUserInputUseCaption).replace(u'\r', u'\n'));
  // The flow's share: the states described, state 0, the field and the
  // answer slots off, every latch lowered.
  session_.StartSession();
  ui_->meShowUser->setReadOnly(true);
  // Read-only, yet the player can still move through it with the keyboard.
  ui_->meShowUser->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
}

void Tpk4v_vorquat_f1::Timer1Timer() {
  session_.Timer1Timer();
  FlushTranscript();
}

// --- The player's actions -------------------------------------------------

bool Tpk4v_vorquat_f1::eventFilter(QObject* watched, QEvent* event) {
  QWidget* const input = ui_->eUserInput;
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (!IsEnter(key)) break;
      // Enter acts on its release, and only where its press went too: a
      // message box closes on the press and hands the focus back before the
      // release, which must not press the button that opened it again.
      if (!key->isAutoRepeat()) enterPressedOn_ = watched;
      return true;
    }
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (!IsEnter(key) || key->isAutoRepeat()) break;
      const bool pressedHere = enterPressedOn_ == watched;
      enterPressedOn_ = nullptr;
      if (!pressedHere) return true;
      if (watched == input) {
        eUserInputEditingDone();  // with any modifiers
      } else if (auto* button = qobject_cast<QPushButton*>(watched);
                 button && !(key->modifiers() &
                             (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        button->click();
      }
      return true;
    }
    case QEvent::FocusOut: {
      // Every loss of focus inside the window finishes the entry, unchanged
      // text included; the focus leaving with the window does not.
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (watched == input && reason != Qt::ActiveWindowFocusReason &&
          reason != Qt::PopupFocusReason) {
        eUserInputEditingDone();
      }
      break;
    }
    case QEvent::MouseButtonPress:
      // A label takes no focus, so a press on one finishes the entry while
      // the field keeps the focus.
      if (qobject_cast<QLabel*>(watched) && focusWidget() == input && isActiveWindow()) {
        eUserInputEditingDone();
      }
      break;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

// The player's close, or any other: on Wayland it waits until the window has
// stopped painting for a moment (QuietClose).
void Tpk4v_vorquat_f1::closeEvent(QCloseEvent* event) {
  if (quietClose_.Defer(event)) return;
  QWidget::closeEvent(event);
}

void Tpk4v_vorquat_f1::eUserInputEditingDone() {
  session_.Enter(EntryOf(ui_->eUserInput->text()));
  ui_->eUserInput->clear();
}

void Tpk4v_vorquat_f1::bu0Click() { session_.Click(0); }

// No state ever turns slot 1 on; should one, its click is latched like the others.
void Tpk4v_vorquat_f1::bu1Click() { session_.Click(1); }

void Tpk4v_vorquat_f1::bu2Click() { session_.Click(2); }

void Tpk4v_vorquat_f1::buHelpClick() {
  ShowModalMessage(QStringLiteral(
      "(improve this) Your job: Figure out layout of cave system, kill Vorquat. You have magic "
      "arrows."));
}

void Tpk4v_vorquat_f1::buCreditsClick() {
  ShowModalMessage(QStringLiteral("(improve this) Created from Vorquat in \"Brindlecott\"."));
}

// --- Window operations ----------------------------------------------------

// A tick's lines reach the transcript, and the screen reader, as one block:
// one insertion and one announcement per tick, where a line at a time would
// flood a screen reader's queue until it drops some. The block goes in before
// any operation that moves the focus, so that a screen reader reads it as
// printed, not as something the control it is about to leave has said.
void Tpk4v_vorquat_f1::AppendTranscriptLine(std::string_view line) {
  pendingLines_ << FromUtf8(line);
}

void Tpk4v_vorquat_f1::FlushTranscript() {
  if (pendingLines_.isEmpty()) return;
  const QString block = pendingLines_.join(u'\n');
  QPlainTextEdit* const transcript = ui_->meShowUser;
  // Where the block goes in, and what goes in with it: a new line after the
  // first.
  const int position = transcript->document()->characterCount() - 1;
  const QString inserted = position == 0 && transcriptLines_ == 0 ? block : u'\n' + block;
  if (transcript->document()->isEmpty()) {
    // Nothing but empty lines yet: appendPlainText would write into the
    // empty first line instead of after it, and an empty line would be lost.
    QTextCursor end(transcript->document());
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    if (transcriptLines_ > 0) end.insertBlock();
    end.insertText(block);
    end.endEditBlock();
  } else {
    transcript->appendPlainText(block);
  }
  transcriptLines_ += static_cast<int>(pendingLines_.size());
  pendingLines_.clear();
  // The caret, and the view, follow the text. Bringing the caret's line into
  // view can stop a line short of the scroll bar's end (a view the player had
  // scrolled back), and only a view at the end stays there as the text's size
  // changes: put it at the end.
  transcript->moveCursor(QTextCursor::End);
  transcript->verticalScrollBar()->setValue(transcript->verticalScrollBar()->maximum());
  heldBlocks_.Raise(transcript, position, inserted, block.trimmed());
}

void Tpk4v_vorquat_f1::ShowStateNumber(std::string_view text) {
  SetLabelText(ui_->laCurrentStateID, FromUtf8(text));
}

void Tpk4v_vorquat_f1::ShowStateDescription(std::string_view text) {
  SetLabelText(ui_->laStateString, FromUtf8(text));
}

void Tpk4v_vorquat_f1::SetInputEnabled(bool enabled) {
  FlushTranscript();
  if (enabled) {
    ui_->eUserInput->setEnabled(true);
  } else {
    DisableKeepingFocusInTheWindow(ui_->eUserInput);
  }
}

void Tpk4v_vorquat_f1::FocusInput() {
  FlushTranscript();
  ui_->eUserInput->setFocus(Qt::OtherFocusReason);
}

void Tpk4v_vorquat_f1::SetButton(std::uint8_t bWhich, bool boEnabled, std::string_view sCap) {
  QPushButton* const answerSlots[] = {ui_->bu0, ui_->bu1, ui_->bu2};
  if (bWhich >= std::size(answerSlots)) return;
  FlushTranscript();
  QPushButton* const button = answerSlots[bWhich];
  if (boEnabled) {
    button->setEnabled(true);
  } else {
    DisableKeepingFocusInTheWindow(button);
  }
  button->setText(FromUtf8(sCap));
}

void Tpk4v_vorquat_f1::ShowMessage(std::string_view text) {
  // Ticks go on behind a modal message, so a state that shows one on every
  // tick would stack them up; one at a time, and the next tick shows it again.
  if (flowMessageOpen_) return;
  FlushTranscript();
  flowMessageOpen_ = true;
  ShowModalMessage(FromUtf8(text));
  flowMessageOpen_ = false;
}

// --- Helpers --------------------------------------------------------------

void Tpk4v_vorquat_f1::ShowModalMessage(const QString& text) {
  // The flow goes on behind the message and may move the window's focus
  // meanwhile (state 3 focuses the field); the player gets back the control
  // that had it when the message opened.
  const QPointer<QWidget> hadFocus = focusWidget();
  {
    QMessageBox box(this);
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // The program sets no title of its own: the caption is the executable's name.
    box.setWindowTitle(QCoreApplication::applicationName());
    QPushButton* const ok = box.addButton(tr("&OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    AccessibleWindow::Readable(box);
    box.exec();
  }
  if (hadFocus && hadFocus->isEnabled() && hadFocus->isVisible()) {
    hadFocus->setFocus(Qt::OtherFocusReason);
  } else {
    setFocus(Qt::OtherFocusReason);  // it was disabled meanwhile
  }
  // A desktop hands the activation back to the window once the message is
  // gone, and the window then gives the focus to the control set above; a
  // platform with no window manager (offscreen) never does, so ask for it.
  // Only now that the message is destroyed: until then Qt may still take the
  // closed message for its focus window, and asking for activation on its
  // behalf reaches a surface that is gone.
  if (isVisible() && !QGuiApplication::focusWindow()) activateWindow();
}

// Qt hands the focus of a control being disabled to the next control in the
// chain; the game expects it to go to the window itself instead, where it
// stays until the player moves it. Taking it first also lets the input field
// report its entry before it is disabled.
void Tpk4v_vorquat_f1::DisableKeepingFocusInTheWindow(QWidget* control) {
  if (focusWidget() == control) AccessibleWindow::TakeTheKeyboardUnspoken(this);
  control->setEnabled(false);
}

void Tpk4v_vorquat_f1::SetLabelText(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();
}
