#include <QClipboard>
#include <QGuiApplication>
#include <QRandomGenerator>

#include "blocks.h"
#include "window_driver.h"

namespace {

using namespace vorquat::testing;

QStringList ToQt(const Lines& lines) {
  QStringList list;
  for (const std::string& line : lines) list << QString::fromStdString(line);
  return list;
}

// Reads the transcript back as whole blocks and checks that each follows the
// one before as the game's paths allow. Returns what is wrong, or nothing.
QString BlockOrderProblem(const QStringList& lines) {
  QList<int> allowed = {0};
  qsizetype at = 0;
  while (at < lines.size()) {
    int found = -1;
    for (int state : allowed) {
      const QStringList block = ToQt(Block(state));
      if (lines.mid(at, block.size()) == block) {
        found = state;
        at += block.size();
        break;
      }
    }
    if (found < 0) return QStringLiteral("line %1 starts no block allowed here").arg(at + 1);
    const StateRow& row = *RowOf(found);
    allowed.clear();
    if (row.kind == Kind::kOutcome) {
      const QString outcome = lines.value(at);
      if (lines.value(at + 1) != QString()) return QStringLiteral("outcome without empty line");
      On on = On::kTick;
      for (const On each : {On::kWon, On::kLost, On::kGoOn}) {
        const int value = each == On::kWon ? 1 : each == On::kLost ? -1 : 0;
        if (outcome == QString::fromStdString(OutcomeLine(value))) on = each;
      }
      if (on == On::kTick) return QStringLiteral("line %1 is no outcome").arg(at + 1);
      // Appended rather than assigned from a braced list: GCC 14, optimizing,
      // takes QList's copy of a one-element list for one past its bounds
      // (-Warray-bounds).
      allowed << Next(found, on);
      at += 2;
    } else {
      for (const auto& [answer, next] : row.next) {
        if (!allowed.contains(next)) allowed << next;
      }
    }
  }
  return {};
}

}  // namespace

// Whatever the player does, in whatever order, the window keeps working.
class ReliabilityTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    SKIP_UNLESS_PATHS_AGREE();
    driver = std::make_unique<WindowDriver>();
  }
  void cleanup() { driver.reset(); }

  void randomEvents_data() {
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u}) QTest::newRow(qPrintable(QString::number(seed))) << seed;
  }

  void randomEvents() {
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    const QStringList clickable = {"eUserInput",
                                   "meShowUser",
                                   "Panel1",
                                   "laTxtNotNormallyVisible",
                                   "laTxtCurrentStateID",
                                   "laMsg",
                                   "Button1",
                                   "bu0",
                                   "bu1",
                                   "bu2",
                                   "buHelp",
                                   "buCredits",
                                   "laTxtUserInputUse"};

    // Any message that opens is dismissed by one of the ways a player has,
    // sometimes after the flow has ticked behind it. Each takes the same
    // draws, focused or not, so that a seed plays the same game everywhere.
    int messages = 0;
    const std::unique_ptr<QTimer> dismisser(WatchMessages([&](QMessageBox* box, bool focused) {
      ++messages;
      driver->Tick(static_cast<int>(random.bounded(3)));
      const quint32 way = random.bounded(4);
      if (!focused) {
        box->close();  // keys would not reach it
        return;
      }
      switch (way) {
        case 0: QTest::keyClick(box, Qt::Key_Escape); break;
        case 1: QTest::keyClick(box->focusWidget(), Qt::Key_Return); break;
        case 2: QTest::keyClick(box->focusWidget(), Qt::Key_O, Qt::AltModifier); break;
        default: box->close(); break;  // the close box
      }
    }));

    QString transcript;
    int answered = 0;
    for (int event = 0; event < 2000; ++event) {
      const int stateBefore = driver->state();
      const QString fieldBefore = driver->input()->text();
      const bool fieldWasEnabled = driver->input()->isEnabled();
      bool typed = false;
      switch (random.bounded(10)) {
        case 0:
        case 1: driver->Tick(); break;
        case 2: {
          const QString letters = QStringLiteral("wlgxWLG ");
          WindowDriver::Type(letters.mid(static_cast<qsizetype>(random.bounded(8)), 1));
          typed = true;
          break;
        }
        case 3: WindowDriver::Press(Qt::Key_Return); break;
        case 4: WindowDriver::Press(random.bounded(2) ? Qt::Key_Tab : Qt::Key_Backtab); break;
        case 5: WindowDriver::Press(Qt::Key_Space); break;
        case 6:
        case 7:
          WindowDriver::Click(
              driver->control(qPrintable(clickable[random.bounded(clickable.size())])));
          break;
        case 8:
          switch (random.bounded(3)) {
            case 0: driver->window->showMaximized(); break;
            case 1: driver->window->showNormal(); break;
            default:
              driver->window->resize(300 + static_cast<int>(random.bounded(900)),
                                     200 + static_cast<int>(random.bounded(700)));
          }
          QCoreApplication::processEvents();
          break;
        default: driver->Tick(static_cast<int>(random.bounded(4))); break;
      }
      const int question = QuestionState();
      if (stateBefore == question && driver->state() != question) ++answered;
      // The focus comes back from a message at the window manager's pace; a
      // player waits for it before typing on.
      QVERIFY2(
          QTest::qWaitFor([&] { return HasFocus(driver->window->windowHandle()); }),
          qPrintable(QStringLiteral("the focus never came back to the window: ") + FocusReport()));

      // The invariants, after every event.
      const int state = driver->state();
      QVERIFY2(!driver->button("bu1")->isEnabled(), "slot 1 is never on");
      for (const char* slot : {"bu0", "bu2"}) {
        QVERIFY2(!driver->button(slot)->isEnabled() || state == question,
                 qPrintable(QStringLiteral("%1 on in state %2").arg(slot).arg(state)));
      }
      // On from the prompt's entry until the question's: the states on the
      // way, and the question until its first tick.
      const bool questionNotEntered =
          state == question && driver->session().boFirstVisitToStatesHandler;
      QVERIFY2(!driver->input()->isEnabled() || FieldOnStates().count(state) || questionNotEntered,
               qPrintable(QStringLiteral("input field on in state %1").arg(state)));
      if (typed && !fieldWasEnabled) QCOMPARE(driver->input()->text(), fieldBefore);
      const QString now = driver->transcript()->toPlainText();
      QVERIFY2(now.startsWith(transcript), "the transcript only grows");
      transcript = now;
    }
    QCOMPARE(BlockOrderProblem(driver->Lines()), QString());
    QVERIFY2(answered > 0, "the random play got through at least one game");
    qInfo("seed %u: %d games answered, %d messages, %lld lines", seed, answered, messages,
          static_cast<long long>(driver->LineCount()));
  }

  // The field keeps Qt's limit of 32767 characters: far more than any answer,
  // and it bounds what a runaway paste can cost. The entry is everything the
  // field holds, in UTF-8; a lone surrogate (half of a character) in it is
  // U+FFFD, so "w" and one is no W, whatever Qt makes of invalid text. (Rows
  // as the field holds a paste handed over as it is: offscreen, on X11 and
  // on Windows.)
  void pastes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QByteArray>("entered");
    const QByteArray unreadable("\xef\xbf\xbd");  // U+FFFD
    QTest::newRow("a megabyte of w") << QString(1 << 20, u'w') << 32767 << QByteArray(32767, 'w');
    QTest::newRow("w then a new line") << QStringLiteral("w\n") << 2 << QByteArray("w\n");
    QTest::newRow("two lines") << QStringLiteral("w\nx") << 3 << QByteArray("w\nx");
    QTest::newRow("carriage return") << QStringLiteral("\rg") << 2 << QByteArray("\rg");
    QTest::newRow("control characters")
        << QStringLiteral("\x01\x1b[0mw") << 6 << QByteArray("\x01\x1b[0mw");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << 1 << unreadable;
    QTest::newRow("w and a lone surrogate")
        << QStringLiteral("w") + QChar(0xDC00) << 2 << QByteArray("w") + unreadable;
    QTest::newRow("two high surrogates, then w")
        << QString(QChar(0xD83D)) + QChar(0xD83D) + u'w' << 3 << unreadable + unreadable + "w";
    QTest::newRow("w and a character beyond 65536")
        << QStringLiteral("w\U0001F600") << 3 << QByteArray("w\xf0\x9f\x98\x80");
  }

  void pastes() {
    QFETCH(QString, text);
    QFETCH(int, kept);
    QFETCH(QByteArray, entered);
    driver->ReachPrompt();
    QGuiApplication::clipboard()->setText(text);
    WindowDriver::Press(Qt::Key_V, Qt::ControlModifier);
    const QString held = driver->input()->text();
    // On Wayland the paste crosses the compositor in UTF-8, and Qt's
    // conversion there makes of a lone surrogate what its version makes of
    // it (6.4 a '?', 6.11 nothing): the field holds valid text, and the entry
    // is that text: what the player sees is what the game reads.
    const bool converted = QGuiApplication::platformName() == QLatin1String("wayland") &&
                           QString::fromUtf8(text.toUtf8()) != text;
    if (converted) {
      qInfo("the field holds %s", held.toUtf8().toHex(' ').constData());
      QCOMPARE(QString::fromUtf8(held.toUtf8()), held);
      entered = held.toUtf8();
    } else {
      QCOMPARE(held.size(), kept);
    }
    WindowDriver::Press(Qt::Key_Return);
    QVERIFY(driver->session().boInputReceived);
    QCOMPARE(QByteArray::fromStdString(driver->session().sUserEntered), entered);
    driver->Tick();
    const bool won = entered.toUpper() == "W";
    QCOMPARE(driver->state(), won ? Next(PromptState(), On::kWon) : PromptState());
    if (won) return;  // (what the field holds after an answer the other tests hold)
    QVERIFY(!driver->session().boInputReceived);
    QVERIFY(driver->input()->text().isEmpty());

    // The field works as before.
    WindowDriver::Type(QStringLiteral("w"));
    WindowDriver::Press(Qt::Key_Return);
    driver->Tick();
    QCOMPARE(driver->state(), Next(PromptState(), On::kWon));
  }

  // A state without a handler shows its message on every tick, but never a
  // second one while the first is open.
  void unprogrammedMessagesDoNotPileUp() {
    driver->ReachPrompt();
    const int unprogrammed = AnUnprogrammedState();
    driver->session().bState = static_cast<std::uint8_t>(unprogrammed);
    QList<int> openAtOnce;
    const auto countOpen = [] {
      int open = 0;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w) && w->isVisible()) ++open;
      }
      return open;
    };
    QString text;
    for (int round = 0; round < 2; ++round) {
      WhenMessageOpens([&](QMessageBox* box) {
        text = box->text();
        driver->Tick(3);
        openAtOnce << countOpen();
        QTest::keyClick(box, Qt::Key_Escape);
      });
      driver->Tick();  // opens the message, and returns when it is dismissed
      QCOMPARE(countOpen(), 0);
    }
    QCOMPARE(text, QStringLiteral("An un-programmed State was entered.18b17a"));
    QCOMPARE(openAtOnce, QList<int>({1, 1}));
    QCOMPARE(driver->state(), unprogrammed);
  }

  // Closing the window ends the event loop with 0 in any state, with or
  // without a message open.
  void closing_data() {
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("message");
    const QMap<int, const char*> states = {{0, "start"}, {6, "prompt"}, {9, "question"}};
    for (auto it = states.begin(); it != states.end(); ++it) {
      for (const char* message : {"", "buHelp", "buCredits", "unprogrammed"}) {
        QTest::addRow("%s %s", it.value(), message) << it.key() << QString::fromLatin1(message);
      }
    }
  }

  void closing() {
    QFETCH(int, ticks);
    QFETCH(QString, message);
    driver->ReachPrompt();
    if (ticks == 9) {
      WindowDriver::Type(QStringLiteral("l"));
      WindowDriver::Press(Qt::Key_Return);
      driver->Tick(TicksAfter(PromptState(), On::kLost));
      QCOMPARE(driver->state(), QuestionState());
    } else if (ticks == 0) {
      driver.reset();
      driver = std::make_unique<WindowDriver>();
    }

    driver->timer()->start();
    int exitCode = -1;
    QTimer::singleShot(0, driver->window.get(), [&] {
      if (message.isEmpty()) {
        driver->window->close();
        return;
      }
      WhenMessageOpens([&](QMessageBox*) { driver->window->close(); });
      if (message == QLatin1String("unprogrammed")) {
        driver->session().bState = static_cast<std::uint8_t>(AnUnprogrammedState());
      } else {
        WindowDriver::Click(driver->button(qPrintable(message)));
      }
    });
    // A close that never ends the event loop fails here, saying what was
    // still open, rather than by the test function's timeout. Every loop,
    // a message's own included, ends at once on exit().
    QString stuck;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [&] {
      stuck = QStringLiteral("the loop still ran after 30 s: window %1, %2")
                  .arg(driver->window->isVisible() ? "shown" : "hidden", FocusReport());
      QApplication::exit(-2);
    });
    guard.start(30000);
    exitCode = QApplication::exec();
    QVERIFY2(stuck.isEmpty(), qPrintable(stuck));
    QCOMPARE(exitCode, 0);
    QVERIFY(!driver->window->isVisible());
    for (QWidget* w : QApplication::topLevelWidgets()) QVERIFY(!w->isVisible());
  }

 private:
  std::unique_ptr<WindowDriver> driver;
};

QTEST_MAIN(ReliabilityTest)
#include "reliability_test.moc"
