#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QSignalSpy>

#include "window_driver.h"

using vorquat::testing::On;

namespace {

// A key pressed and released on the compositor's own virtual keyboard
// (wtype, which on_wayland.sh runs), as a player's key reaches the window.
// Qt's Wayland plugin (6.11) opens a popup, such as a context menu, only
// under a window that has had input from the compositor, whose serial the
// popup's grab must name; a test's own events carry none, so that real input
// comes first, as a player's always has. Shift alone types nothing.
bool RealKeyFromTheCompositor() {
  struct Heard : QObject {
    bool pressed = false;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::KeyRelease &&
          static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift && event->spontaneous())
        pressed = true;
      return false;
    }
  } heard;
  qApp->installEventFilter(&heard);
  const bool sent = QProcess::execute(QStringLiteral("wtype"), {"-k", "Shift_L"}) == 0;
  const bool arrived = sent && QTest::qWaitFor([&] { return heard.pressed; }, 5000);
  qApp->removeEventFilter(&heard);
  return arrived;
}

}  // namespace

// The player's typing and clicks, as real events on the real window.
class InputTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    SKIP_UNLESS_PATHS_AGREE();
    driver = std::make_unique<WindowDriver>();
  }
  void cleanup() { driver.reset(); }

  // Every way the field may or may not finish an entry typed at the prompt.
  void finishingAnEntry_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QString>("focusAfter");
    QTest::newRow("Enter") << "enter" << true << "eUserInput";
    QTest::newRow("keypad Enter") << "keypad enter" << true << "eUserInput";
    QTest::newRow("Shift+Enter") << "shift enter" << true << "eUserInput";
    QTest::newRow("Ctrl+Alt+Enter") << "ctrl alt enter" << true << "eUserInput";
    QTest::newRow("Tab") << "tab" << true << "meShowUser";
    QTest::newRow("Shift+Tab") << "backtab" << true << "buCredits";
    QTest::newRow("press on the transcript") << "click meShowUser" << true << "meShowUser";
    QTest::newRow("press on Button1") << "click Button1" << true << "Button1";
    QTest::newRow("press on a label") << "click laTxtCurrentStateID" << true << "eUserInput";
    QTest::newRow("press on the panel") << "click Panel1" << false << "eUserInput";
    QTest::newRow("press on a disabled button") << "click bu0" << false << "eUserInput";
    QTest::newRow("another window is activated") << "other window" << false << "";
    QTest::newRow("press on a label, another window active")
        << "other window, click laTxtCurrentStateID" << false << "";
    QTest::newRow("the field's context menu") << "context menu" << false << "eUserInput";
  }

  void finishingAnEntry() {
    QFETCH(QString, how);
    QFETCH(bool, finished);
    QFETCH(QString, focusAfter);
    driver->ReachPrompt();
    QVERIFY(driver->input()->hasFocus());
    WindowDriver::Type(QStringLiteral("w"));

    std::unique_ptr<QWidget> other;
    if (how.endsWith(QLatin1String("enter"))) {
      Qt::KeyboardModifiers modifiers;
      if (how.contains(QLatin1String("shift"))) modifiers |= Qt::ShiftModifier;
      if (how.contains(QLatin1String("ctrl"))) modifiers |= Qt::ControlModifier;
      if (how.contains(QLatin1String("alt"))) modifiers |= Qt::AltModifier;
      if (how.contains(QLatin1String("keypad"))) modifiers |= Qt::KeypadModifier;
      WindowDriver::Press(how.contains(QLatin1String("keypad")) ? Qt::Key_Enter : Qt::Key_Return,
                          modifiers);
    } else if (how == QLatin1String("tab")) {
      WindowDriver::Press(Qt::Key_Tab);
    } else if (how == QLatin1String("backtab")) {
      WindowDriver::Press(Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (how == QLatin1String("context menu")) {
      if (QGuiApplication::platformName() == QLatin1String("wayland"))
        QVERIFY2(RealKeyFromTheCompositor(), "wtype's Shift never reached the window");
      // Through the window, which turns a right press into a context menu.
      QTest::mouseClick(driver->window->windowHandle(), Qt::RightButton, {},
                        driver->input()->mapTo(driver->window.get(), QPoint(20, 10)));
      QTRY_VERIFY(QApplication::activePopupWidget());
      QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
      QTRY_VERIFY(!QApplication::activePopupWidget());
    } else {
      if (how.startsWith(QLatin1String("other window"))) {
        other = std::make_unique<QWidget>();
        other->show();
        other->activateWindow();
        QTRY_COMPARE(QGuiApplication::focusWindow(), other->windowHandle());
      }
      if (const qsizetype click = how.indexOf(QLatin1String("click ")); click >= 0) {
        WindowDriver::Click(driver->control(how.mid(click + 6).toLatin1().constData()));
      }
    }

    QCOMPARE(driver->session().boInputReceived, finished);
    QCOMPARE(QString::fromStdString(driver->session().sUserEntered),
             finished ? QStringLiteral("w") : QString());
    QCOMPARE(driver->input()->text(), finished ? QString() : QStringLiteral("w"));
    if (!focusAfter.isEmpty()) {
      QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
    }
    driver->Tick();
    const int prompt = vorquat::testing::PromptState();
    QCOMPARE(driver->state(), finished ? vorquat::testing::Next(prompt, On::kWon) : prompt);
    if (other) LetTheLastFrameComeBack();  // before the other window goes
  }

  // A held Enter repeats its press (and, on X11, its release) until the real
  // release comes: one entry, one button press. A press whose release never
  // comes does nothing.
  void enterHeldDown_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("released");
    QTest::newRow("field, held and released") << "eUserInput" << true;
    QTest::newRow("field, never released") << "eUserInput" << false;
    QTest::newRow("Yes, held and released") << "bu0" << true;
    QTest::newRow("Yes, never released") << "bu0" << false;
  }

  void enterHeldDown() {
    QFETCH(QString, target);
    QFETCH(bool, released);
    driver->ReachPrompt();
    QWidget* const control = driver->control(qPrintable(target));
    QPushButton* const yes = driver->button("bu0");
    if (control == yes) {
      WindowDriver::Type(QStringLiteral("l"));
      WindowDriver::Press(Qt::Key_Return);
      driver->Tick(vorquat::testing::TicksAfter(vorquat::testing::PromptState(), On::kLost));
      yes->setFocus();  // at the question
    } else {
      WindowDriver::Type(QStringLiteral("w"));
    }
    QSignalSpy clicks(yes, &QPushButton::clicked);
    const auto send = [control](QEvent::Type type, bool autoRepeat) {
      QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
      QApplication::sendEvent(control, &key);
    };
    send(QEvent::KeyPress, false);
    for (int repeat = 0; repeat < 5; ++repeat) {
      send(QEvent::KeyRelease, true);
      send(QEvent::KeyPress, true);
    }
    if (released) send(QEvent::KeyRelease, false);
    if (control == yes) {
      QCOMPARE(clicks.size(), released ? 1 : 0);
      QCOMPARE(driver->session().boBu0Clicked, released);
    } else {
      QCOMPARE(driver->session().boInputReceived, released);
      QCOMPARE(QString::fromStdString(driver->session().sUserEntered),
               released ? QStringLiteral("w") : QString());
      QCOMPARE(driver->input()->text(), released ? QString() : QStringLiteral("w"));
    }
  }

  // The Enter that closes a message, held down: the message closes on its
  // press and hands the focus back, and the repeated presses and the release
  // reach the control that got it. They were no press on that control: the
  // entry stays as typed, and Help does not open again.
  void enterHeldThroughAMessage_data() {
    QTest::addColumn<QString>("focusBehind");  // where the focus goes back to
    QTest::newRow("the field, the game's message") << "eUserInput";
    QTest::newRow("Help, its message") << "buHelp";
  }

  void enterHeldThroughAMessage() {
    QFETCH(QString, focusBehind);
    driver->ReachPrompt();
    QWidget* const control = driver->control(qPrintable(focusBehind));
    const bool field = control == driver->input();
    int opened = 0;
    const std::unique_ptr<QTimer> messages(WatchMessages([&](QMessageBox* box, bool) {
      ++opened;
      QTest::keyPress(box, Qt::Key_Return);
    }));
    if (field) {
      WindowDriver::Type(QStringLiteral("w"));
      driver->session().bState = static_cast<std::uint8_t>(vorquat::testing::AnUnprogrammedState());
      driver->Tick();  // opens the message, and returns once it is closed
    } else {
      WindowDriver::Click(control);
    }
    QCOMPARE(opened, 1);
    QTRY_COMPARE(QApplication::focusWidget(), control);
    const auto send = [control](QEvent::Type type, bool autoRepeat) {
      QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
      QApplication::sendEvent(control, &key);
    };
    for (int repeat = 0; repeat < 3; ++repeat) {
      send(QEvent::KeyPress, true);
      send(QEvent::KeyRelease, true);  // as X11 repeats
    }
    send(QEvent::KeyPress, true);
    send(QEvent::KeyRelease, false);
    QCoreApplication::processEvents();
    QCOMPARE(opened, 1);
    if (field) {
      QVERIFY(!driver->session().boInputReceived);
      QCOMPARE(driver->input()->text(), QStringLiteral("w"));
    }
  }

  void enterOnAnEmptyFieldIsConsumedAndIgnored() {
    driver->ReachPrompt();
    const qsizetype lines = driver->LineCount();
    WindowDriver::Press(Qt::Key_Return);
    QVERIFY(driver->session().boInputReceived);
    driver->Tick();
    QVERIFY(!driver->session().boInputReceived);
    QCOMPARE(driver->state(), vorquat::testing::PromptState());
    QCOMPARE(driver->LineCount(), lines);
  }

  // Whole rounds, keyboard for the entry, mouse for the answer.
  void round_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("won, same setup") << "w"
                                     << "bu0"
                                     << "You won.";
    QTest::newRow("lost, new setup") << "L"
                                     << "bu2"
                                     << "You lost.";
    QTest::newRow("go on") << "g"
                           << ""
                           << "You decided to go on.";
  }

  void round() {
    using namespace vorquat::testing;
    QFETCH(QString, entry);
    QFETCH(QString, answer);
    QFETCH(QString, outcome);
    const On on = entry.toUpper() == QLatin1String("W")   ? On::kWon
                  : entry.toUpper() == QLatin1String("L") ? On::kLost
                                                          : On::kGoOn;
    const auto toQt = [](const Lines& lines) {
      QStringList list;
      for (const std::string& line : lines) list << QString::fromStdString(line);
      return list;
    };
    driver->ReachPrompt();
    WindowDriver::Type(entry);
    WindowDriver::Press(Qt::Key_Return);
    // The entry's route, one state a tick, to the question or back to the prompt.
    const std::vector<int> route = Route(PromptState(), on);
    driver->Tick();
    QCOMPARE(driver->state(), route.front());
    const qsizetype before = driver->LineCount();
    QList<int> states;
    for (std::size_t i = 0; i < route.size(); ++i) {
      driver->Tick();
      states << driver->state();
    }
    QCOMPARE(states.mid(0, states.size() - 1), QList<int>(route.begin() + 1, route.end()));
    QVERIFY(driver->LinesSince(before).contains(outcome));
    const int outcomeValue = on == On::kWon ? 1 : on == On::kLost ? -1 : 0;
    QCOMPARE(driver->LinesSince(before), toQt(BlocksOf(route, outcomeValue)));
    if (!answer.isEmpty()) {
      QCOMPARE(driver->state(), QuestionState());
      QVERIFY(!driver->input()->isEnabled());
      WindowDriver::Click(driver->button(answer.toLatin1().constData()));
      const std::vector<int> back = Route(QuestionState(), answer == "bu0" ? On::kYes : On::kNo);
      const qsizetype asked = driver->LineCount();
      states.clear();
      for (std::size_t i = 0; i <= back.size(); ++i) {
        driver->Tick();
        states << driver->state();
      }
      QCOMPARE(states, QList<int>(back.begin(), back.end()) << back.back());
      QCOMPARE(driver->LinesSince(asked), toQt(BlocksOf(back)));
    }
    QCOMPARE(driver->state(), PromptState());
    const QStringList prompt = toQt(Block(PromptState()));
    QCOMPARE(driver->Lines().mid(driver->Lines().size() - prompt.size()), prompt);
    QVERIFY(driver->input()->isEnabled());
    QVERIFY(driver->input()->hasFocus());
  }

  // After the Enter that ends a won round, state 7's disabling finishes an
  // empty entry, or whatever was typed since without Enter.
  void entryFinishedByStateSeven_data() {
    QTest::addColumn<QString>("typedAfterEnter");
    QTest::addColumn<int>("stateAfterPrompt");
    const int prompt = vorquat::testing::PromptState();
    QTest::newRow("nothing typed") << "" << prompt;
    QTest::newRow("g typed") << "g" << vorquat::testing::Next(prompt, On::kGoOn);
  }

  void entryFinishedByStateSeven() {
    QFETCH(QString, typedAfterEnter);
    QFETCH(int, stateAfterPrompt);
    driver->ReachPrompt();
    WindowDriver::Type(QStringLiteral("w"));
    WindowDriver::Press(Qt::Key_Return);
    using namespace vorquat::testing;
    driver->Tick(TicksAfter(PromptState(), On::kWon) - 1);  // up to the question
    WindowDriver::Type(typedAfterEnter);
    driver->Tick();  // the question disables the field
    QVERIFY(driver->session().boInputReceived);
    QCOMPARE(QString::fromStdString(driver->session().sUserEntered), typedAfterEnter);
    QVERIFY(driver->input()->text().isEmpty());
    WindowDriver::Click(driver->button("bu0"));
    // The way back, and the prompt prints its block and reads the entry.
    driver->Tick(TicksAfter(QuestionState(), On::kYes));
    QCOMPARE(driver->state(), stateAfterPrompt);
    QVERIFY(!driver->session().boInputReceived);
  }

  void tabToYesAndEnterAnswersYes() {
    driver->ReachPrompt();
    using namespace vorquat::testing;
    WindowDriver::Type(QStringLiteral("l"));
    WindowDriver::Press(Qt::Key_Return);
    driver->Tick(TicksAfter(PromptState(), On::kLost));
    QCOMPARE(driver->state(), QuestionState());
    QPushButton* yes = driver->button("bu0");
    for (int i = 0; i < 8 && !yes->hasFocus(); ++i) WindowDriver::Press(Qt::Key_Tab);
    QVERIFY(yes->hasFocus());
    // Enter with Shift, Ctrl or Alt is no press.
    WindowDriver::Press(Qt::Key_Return, Qt::ShiftModifier);
    WindowDriver::Press(Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    QVERIFY(!driver->session().boBu0Clicked);
    WindowDriver::Press(Qt::Key_Return);
    QVERIFY(driver->session().boBu0Clicked);
    driver->Tick();
    QCOMPARE(driver->state(), Next(QuestionState(), On::kYes));
    QCOMPARE(QApplication::focusWidget(), driver->window.get());
  }

  // The flow goes on behind a message and may move the window's focus there
  // (state 3 focuses the field); when the message closes, the control that
  // had the focus when it opened gets it back, or the window itself if that
  // control was disabled meanwhile. Each message is held open over four ticks,
  // or as many as the flow takes to the end of its route, and one more.
  void focusAfterAMessage_data() {
    using namespace vorquat::testing;
    // The states after each tick along a route, which waits at its end: over
    // four ticks, and at least up to the tick on which its last state runs.
    const auto whileOpen = [](std::vector<int> route) {
      if (route.empty()) return QList<int>();  // the table leads nowhere: skipped
      const std::size_t ticks = std::max<std::size_t>(4, route.size() + 1);
      while (route.size() < ticks) route.push_back(route.back());
      return QList<int>(route.begin(), route.end());
    };
    const int prompt = PromptState();
    const std::vector<int> walk = StartUpWalk();
    const int beforePrompt = walk.size() >= 2 ? walk[walk.size() - 2] : 0;
    const int question = QuestionState();
    QTest::addColumn<QString>(
        "openedFrom");  // a button, or the control focused in an un-programmed state
    QTest::addColumn<int>("stateBehind");  // set once the message is open; -1 leaves the flow be
    QTest::addColumn<QList<int>>("statesWhileOpen");
    QTest::addColumn<QString>("focusBehind");  // the window's focus just before the message closes
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<QString>("text");
    const QString window = QStringLiteral("Tpk4v_vorquat_f1");
    const QString unprogrammed = QStringLiteral("An un-programmed State was entered.18b17a");
    // Typing g and pressing Help finishes the entry; state 3 acts on it behind
    // the message and, back round to 3, focuses the field.
    QTest::newRow("Help after typing g")
        << "buHelp" << -1 << whileOpen(Route(prompt, On::kGoOn)) << "eUserInput"
        << "buHelp"
        << "(improve this) Your job: Figure out layout of cave system, kill Vorquat. You have "
           "magic arrows.";
    QTest::newRow("Credits after typing g")
        << "buCredits" << -1 << whileOpen(Route(prompt, On::kGoOn)) << "eUserInput"
        << "buCredits"
        << "(improve this) Created from Vorquat in \"Brindlecott\".";
    QTest::newRow("un-programmed, transcript focused")
        << "meShowUser" << beforePrompt << whileOpen(Route(beforePrompt, On::kTick)) << "eUserInput"
        << "meShowUser" << unprogrammed;
    QTest::newRow("un-programmed, the field disabled behind it")
        << "eUserInput" << question << whileOpen({question}) << window << window << unprogrammed;
  }

  void focusAfterAMessage() {
    QFETCH(QString, openedFrom);
    QFETCH(int, stateBehind);
    QFETCH(QList<int>, statesWhileOpen);
    QFETCH(QString, focusBehind);
    QFETCH(QString, focusAfter);
    QFETCH(QString, text);
    driver->ReachPrompt();
    QString shown;
    QList<int> states;
    QString focusedBehind;
    WhenMessageOpens([&](QMessageBox* box) {
      shown = box->text();
      if (stateBehind >= 0) {
        driver->session().bState = static_cast<std::uint8_t>(stateBehind);
        driver->session().boFirstVisitToStatesHandler = true;
      }
      for (qsizetype tick = 0; tick < statesWhileOpen.size(); ++tick) {
        driver->Tick();
        states << driver->state();
      }
      focusedBehind = driver->window->focusWidget()->objectName();
      QTest::keyClick(box, Qt::Key_Return);
    });
    if (openedFrom.startsWith(QLatin1String("bu"))) {
      WindowDriver::Type(QStringLiteral("g"));
      WindowDriver::Click(driver->button(qPrintable(openedFrom)));
    } else {
      if (openedFrom == QLatin1String("meShowUser")) WindowDriver::Press(Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget()->objectName(), openedFrom);
      driver->session().bState = static_cast<std::uint8_t>(vorquat::testing::AnUnprogrammedState());
      driver->Tick();  // opens the message, and returns once it is closed
    }
    QCOMPARE(shown, text);
    QCOMPARE(states, statesWhileOpen);
    QCOMPARE(focusedBehind, focusBehind);
    QVERIFY(!QApplication::activeModalWidget());
    QTRY_COMPARE(QApplication::focusWidget(), driver->control(qPrintable(focusAfter)));
  }

  // A message takes Enter on its press and gives the focus back to the button
  // that opened it, which then receives the release: that must not open the
  // message again.
  void enterClosingAMessageDoesNotReopenIt() {
    QPushButton* help = driver->button("buHelp");
    help->setFocus();
    int opened = 0;
    WhenMessageOpens([&](QMessageBox* box) {
      ++opened;
      QTest::keyPress(box, Qt::Key_Return);
    });
    QTest::keyPress(help, Qt::Key_Return);
    QTest::keyRelease(help, Qt::Key_Return);  // opens the message; its Enter closes it
    QCOMPARE(opened, 1);
    QTRY_COMPARE(QApplication::focusWidget(), help);
    QTest::keyRelease(help, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(!QApplication::activeModalWidget());

    // Space and O dismiss it as well, Space pressing the focused OK.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_O}) {
      WhenMessageOpens([&, key](QMessageBox* box) {
        ++opened;
        QTest::keyClick(box->focusWidget(), key,
                        key == Qt::Key_O ? Qt::AltModifier : Qt::NoModifier);
      });
      WindowDriver::Click(driver->button("buCredits"));
    }
    QCOMPARE(opened, 3);
  }

 private:
  std::unique_ptr<WindowDriver> driver;
};

QTEST_MAIN(InputTest)
#include "input_test.moc"
