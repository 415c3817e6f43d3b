#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>

#include "window_driver.h"

// The player's typing and clicks, as real events on the real window.
class InputTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { driver = std::make_unique<WindowDriver>(); }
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
    QCOMPARE(driver->state(), finished ? 6 : 3);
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
      driver->Tick(3);  // the question
      yes->setFocus();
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

  void enterOnAnEmptyFieldIsConsumedAndIgnored() {
    driver->ReachPrompt();
    const qsizetype lines = driver->LineCount();
    WindowDriver::Press(Qt::Key_Return);
    QVERIFY(driver->session().boInputReceived);
    driver->Tick();
    QVERIFY(!driver->session().boInputReceived);
    QCOMPARE(driver->state(), 3);
    QCOMPARE(driver->LineCount(), lines);
  }

  // Whole rounds, keyboard for the entry, mouse for the answer.
  void round_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QList<int>>("statesAfter");
    QTest::newRow("won, same setup") << "w"
                                     << "bu0"
                                     << "You won." << QList<int>{11, 17, 10, 3};
    QTest::newRow("lost, new setup") << "L"
                                     << "bu2"
                                     << "You lost." << QList<int>{12, 11, 17, 10, 3};
    QTest::newRow("go on") << "g"
                           << ""
                           << "You decided to go on." << QList<int>{10, 3};
  }

  void round() {
    QFETCH(QString, entry);
    QFETCH(QString, answer);
    QFETCH(QString, outcome);
    QFETCH(QList<int>, statesAfter);
    driver->ReachPrompt();
    WindowDriver::Type(entry);
    WindowDriver::Press(Qt::Key_Return);
    driver->Tick();
    QCOMPARE(driver->state(), 6);
    const qsizetype before = driver->LineCount();
    driver->Tick();
    QCOMPARE(driver->LinesSince(before),
             QStringList({"(Entered DoState6Things)", "(Dealing with EARLY STAGES of 490-620)",
                          outcome, ""}));
    if (!answer.isEmpty()) {
      QCOMPARE(driver->state(), 7);
      driver->Tick();
      QCOMPARE(driver->LinesSince(before + 4).first(), QStringLiteral("(Entered DoState7Things)"));
      QVERIFY(!driver->input()->isEnabled());
      WindowDriver::Click(driver->button(answer.toLatin1().constData()));
      driver->Tick();
    } else {
      QVERIFY(driver->input()->isEnabled());
    }
    QList<int> states = {driver->state()};
    while (states.size() < 8 && states.last() != 3) {
      driver->Tick();
      states << driver->state();
    }
    QCOMPARE(states, statesAfter);
    driver->Tick();  // the prompt
    QCOMPARE(driver->Lines().mid(driver->Lines().size() - 12, 1),
             QStringList{"(Entered DoState3Things)"});
    QVERIFY(driver->input()->isEnabled());
    QVERIFY(driver->input()->hasFocus());
  }

  // After the Enter that ends a won round, state 7's disabling finishes an
  // empty entry, or whatever was typed since without Enter.
  void entryFinishedByStateSeven_data() {
    QTest::addColumn<QString>("typedAfterEnter");
    QTest::addColumn<int>("stateAfterPrompt");
    QTest::newRow("nothing typed") << "" << 3;
    QTest::newRow("g typed") << "g" << 6;
  }

  void entryFinishedByStateSeven() {
    QFETCH(QString, typedAfterEnter);
    QFETCH(int, stateAfterPrompt);
    driver->ReachPrompt();
    WindowDriver::Type(QStringLiteral("w"));
    WindowDriver::Press(Qt::Key_Return);
    driver->Tick(2);  // 3 reads W, 6 says "You won."
    WindowDriver::Type(typedAfterEnter);
    driver->Tick();  // 7 disables the field
    QVERIFY(driver->session().boInputReceived);
    QCOMPARE(QString::fromStdString(driver->session().sUserEntered), typedAfterEnter);
    QVERIFY(driver->input()->text().isEmpty());
    WindowDriver::Click(driver->button("bu0"));
    driver->Tick(5);  // 7, 11, 17, 10, and 3 prints its prompt and reads the entry
    QCOMPARE(driver->state(), stateAfterPrompt);
    QVERIFY(!driver->session().boInputReceived);
  }

  void tabToYesAndEnterAnswersYes() {
    driver->ReachPrompt();
    WindowDriver::Type(QStringLiteral("l"));
    WindowDriver::Press(Qt::Key_Return);
    driver->Tick(3);
    QCOMPARE(driver->state(), 7);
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
    QCOMPARE(driver->state(), 11);
    QCOMPARE(QApplication::focusWidget(), driver->window.get());
  }

  // The flow goes on behind a message and may move the window's focus there
  // (state 3 focuses the field); when the message closes, the control that
  // had the focus when it opened gets it back, or the window itself if that
  // control was disabled meanwhile. Each message is held open over four ticks.
  void focusAfterAMessage_data() {
    QTest::addColumn<QString>("openedFrom");  // a button, or the control focused in state 5
    QTest::addColumn<int>("stateBehind");     // set once the message is open; -1 leaves the flow be
    QTest::addColumn<QList<int>>("statesWhileOpen");
    QTest::addColumn<QString>("focusBehind");  // the window's focus just before the message closes
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<QString>("text");
    const QString window = QStringLiteral("Tpk4v_vorquat_f1");
    const QString unprogrammed = QStringLiteral("An un-programmed State was entered.18b17a");
    // Typing g and pressing Help finishes the entry; state 3 acts on it behind
    // the message and, back round to 3, focuses the field.
    QTest::newRow("Help after typing g")
        << "buHelp" << -1 << QList<int>{6, 10, 3, 3} << "eUserInput"
        << "buHelp"
        << "(improve this) Your job: Figure out layout of cave system, kill Vorquat. You have "
           "magic arrows.";
    QTest::newRow("Credits after typing g")
        << "buCredits" << -1 << QList<int>{6, 10, 3, 3} << "eUserInput"
        << "buCredits"
        << "(improve this) Created from Vorquat in \"Brindlecott\".";
    QTest::newRow("un-programmed, transcript focused")
        << "meShowUser" << 10 << QList<int>{3, 3, 3, 3} << "eUserInput"
        << "meShowUser" << unprogrammed;
    QTest::newRow("un-programmed, the field disabled behind it")
        << "eUserInput" << 7 << QList<int>{7, 7, 7, 7} << window << window << unprogrammed;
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
      for (int tick = 0; tick < 4; ++tick) {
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
      driver->session().bState = 5;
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
