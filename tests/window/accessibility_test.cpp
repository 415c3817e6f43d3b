#include <QAccessible>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFrame>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QVersionNumber>

#include "announcer.h"
#include "controls.h"
#include "held_blocks.h"
#include "window_driver.h"

using namespace vorquat::testing;

// What a screen reader finds in the window and what it is told, and when,
// read through Qt's own accessibility tree and the events Qt hands to its
// AT-SPI bridge. Qt reports accessibility only while its bridge is up, so the
// test runs on a desktop with a session bus and starts the accessibility bus
// itself. The real screen reader's word is the Orca test (screen_reader);
// this holds the same behaviours in seconds, deterministically.
//
// Qt 6.8 and later announce a block with an announcement event from the
// transcript; older Qt has no such event, and the window makes a short-lived
// notification object for each block instead. The tests say which they hold.
namespace {

// What the bridge was told: the event, where it came from, and its text.
struct Told {
  QAccessible::Event type;
  QPointer<QObject> object;
  QString text;
};

QList<Told>* told = nullptr;

QAccessibleInterface* Interface(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

// The text a note shows: that of the label it holds, which labels it too.
QString NoteText(QAccessibleInterface* note) {
  const auto labels = note->relations(QAccessible::Label);
  if (labels.isEmpty()) return {};
  QAccessibleTextInterface* text = labels.first().first->textInterface();
  return text ? text->text(0, text->characterCount()) : QString();
}

void Record(QAccessibleEvent* event) {
  if (!told) return;
  Told entry{event->type(), event->object(), {}};
  switch (event->type()) {
    case QAccessible::TextInserted:
      // Lines as the document has them: paragraph separators between them.
      entry.text = static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
      entry.text.replace(QChar::ParagraphSeparator, u'\n');
      break;
    case QAccessible::ObjectShow:
      if (QAccessibleInterface* shown = event->accessibleInterface();
          shown && shown->role() == QAccessible::Notification)
        entry.text = NoteText(shown);
      break;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    case QAccessible::Announcement:
      entry.text = static_cast<QAccessibleAnnouncementEvent*>(event)->message();
      break;
#endif
    default: break;
  }
  told->append(entry);
}

// Where a block was announced: an announcement event (Qt 6.8) or a note shown.
bool IsAnnouncement(const Told& entry) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  return entry.type == QAccessible::Announcement;
#else
  return entry.type == QAccessible::ObjectShow && !entry.text.isNull();
#endif
}

QString EventName(QAccessible::Event type) {
  switch (type) {
    case QAccessible::Focus: return QStringLiteral("focus");
    case QAccessible::ObjectShow: return QStringLiteral("shown");
    case QAccessible::TextInserted: return QStringLiteral("text inserted");
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    case QAccessible::Announcement: return QStringLiteral("announcement");
#endif
    default: return QStringLiteral("event 0x") + QString::number(int(type), 16);
  }
}

QString Describe(const QList<Told>& entries) {
  QStringList out;
  for (const Told& entry : entries) {
    QString what =
        QStringLiteral("%1 on %2")
            .arg(EventName(entry.type))
            .arg(entry.object ? entry.object->objectName() + u'(' +
                                    QLatin1String(entry.object->metaObject()->className()) + u')'
                              : QStringLiteral("(gone)"));
    if (!entry.text.isEmpty()) what += QStringLiteral(" \"%1\"").arg(entry.text.left(40));
    out << what;
  }
  return out.join(QStringLiteral("; "));
}

// A control's role in the table (tests/controls.h) as Qt reports it.
QAccessible::Role QtRole(vorquat::testing::Role role) {
  using vorquat::testing::Role;
  switch (role) {
    case Role::kWindow: return QAccessible::Window;
    case Role::kEdit: return QAccessible::EditableText;
    case Role::kText: return QAccessible::StaticText;
    case Role::kButton: return QAccessible::PushButton;
    case Role::kGroup: return QAccessible::Grouping;
  }
  return QAccessible::NoRole;
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY2(bus.isConnected(), "no session bus: run the test under dbus-run-session");
    QVERIFY2(qEnvironmentVariable("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") == QLatin1String("1"),
             "set QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, as the program does");
    // Qt's bridge comes up once the accessibility bus is there; a desktop
    // starts it at login, a test starts it itself.
    bus.interface()->startService(QStringLiteral("org.a11y.Bus"));
    QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(), "Qt's accessibility bridge did not come up",
                              15000);
  }

  void init() {
    SKIP_UNLESS_PATHS_AGREE();
    driver = std::make_unique<WindowDriver>();
    events.clear();
    told = &events;
    previous = QAccessible::installUpdateHandler(Record);
  }

  void cleanup() {
    QAccessible::installUpdateHandler(previous);
    told = nullptr;
    driver.reset();
  }

  // Every control's role, name and description; a control added to the form
  // needs its row.
  void controls_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    // Every control of the form, as a screen reader has it at the W, L or
    // G prompt.
    for (const vorquat::testing::Control& control : vorquat::testing::kControls) {
      QTest::newRow(control.objectName)
          << int(QtRole(control.role)) << QString::fromStdString(NameAtPrompt(control))
          << QString::fromUtf8(control.description);
    }
  }

  void controls() {
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, description);
    driver->ReachPrompt();
    QWidget* const control = driver->control(QTest::currentDataTag());
    QVERIFY(control);
    QAccessibleInterface* const reader = Interface(control);
    QVERIFY(reader && reader->isValid());
    QCOMPARE(reader->role(), QAccessible::Role(role));
    QCOMPARE(reader->text(QAccessible::Name), name);
    QCOMPARE(reader->text(QAccessible::Description), description);
  }

  void everyControlHasARow() {
    QStringList rows;
    for (const vorquat::testing::Control& control : vorquat::testing::kControls)
      rows << QString::fromLatin1(control.objectName);
    QWidget* const panel = driver->control("Panel1");
    for (QWidget* widget : driver->window->findChildren<QWidget*>()) {
      if (widget->parentWidget() != driver->window.get() && widget->parentWidget() != panel)
        continue;
      if (widget->objectName().isEmpty()) continue;  // the announcer's notes
      QVERIFY2(rows.contains(widget->objectName()), qPrintable(widget->objectName()));
    }
  }

  // The answer buttons say what they are for in every state, and their
  // captions are their names.
  void answerButtonsAtTheQuestion() {
    driver->ReachPrompt();
    WindowDriver::Type(QStringLiteral("w"));
    WindowDriver::Press(Qt::Key_Return);
    driver->Tick(TicksAfter(PromptState(), On::kWon));
    QCOMPARE(driver->state(), QuestionState());
    const QList<std::pair<const char*, QString>> buttons = {
        {"bu0", "Yes"}, {"bu1", "---"}, {"bu2", "No"}};
    for (const auto& [name, caption] : buttons) {
      QAccessibleInterface* const button = Interface(driver->button(name));
      QCOMPARE(button->text(QAccessible::Name), caption);
      QCOMPARE(button->text(QAccessible::Description), QStringLiteral("Answer button"));
      QCOMPARE(button->state().disabled, caption == QLatin1String("---"));
    }
  }

  // A plain frame is a border to Qt, a frame (a top-level window) to AT-SPI;
  // the status panel is a grouping inside the window, whose controls are its
  // children, so that a screen reader names the panel as the focus enters it.
  void statusPanelIsAGroupingOfItsControls() {
    QAccessibleInterface* const window = Interface(driver->window.get());
    QAccessibleInterface* const panel = Interface(driver->control("Panel1"));
    QCOMPARE(panel->role(), QAccessible::Grouping);
    QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Status panel"));
    QCOMPARE(panel->parent(), window);
    QVERIFY(window->indexOfChild(panel) >= 0);
    QStringList children;
    for (int i = 0; i < panel->childCount(); ++i) {
      QAccessibleInterface* const child = panel->child(i);
      QCOMPARE(child->parent(), panel);
      children << child->object()->objectName();
    }
    QCOMPARE(children,
             QStringList({"laTxtNotNormallyVisible", "laTxtCurrentStateID", "laCurrentStateID",
                          "laMsg", "laTxtMsg", "laStateString", "Button1"}));

    // Tab from the transcript into the panel: the focus is Button1, inside it.
    driver->ReachPrompt();
    WindowDriver::Press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("meShowUser"));
    WindowDriver::Press(Qt::Key_Tab);
    QAccessibleInterface* const focused = window->focusChild();
    QVERIFY(focused);
    QCOMPARE(focused->object(), driver->control("Button1"));
    QCOMPARE(focused->parent(), panel);
  }

  // A message is an alert whose text a screen reader reads as it opens:
  // Orca 51 reads only an alert's labels that cannot take the focus, and Qt
  // gives a message's label a focus policy from the style's text interaction.
  // A change of style while it is open sets that again.
  void aMessageReadsItsTextAsItOpens_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("buHelp") << QStringLiteral(
        "(improve this) Your job: Figure out layout of cave system, kill Vorquat. You have "
        "magic arrows.");
    QTest::newRow("buCredits") << QStringLiteral(
        "(improve this) Created from Vorquat in \"Brindlecott\".");
  }

  void aMessageReadsItsTextAsItOpens() {
    QFETCH(QString, text);
    driver->ReachPrompt();
    QStringList seen;
    // A style whose message text is selectable by keyboard as well.
    struct SelectableByKeyboard : QProxyStyle {
      int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                    QStyleHintReturn* returned) const override {
        if (hint == SH_MessageBox_TextInteractionFlags)
          return Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
        return QProxyStyle::styleHint(hint, option, widget, returned);
      }
    } selectableByKeyboard;
    WhenMessageOpens([&](QMessageBox* box) {
      const auto labelsRead = [box] {
        QStringList read;
        QAccessibleInterface* const alert = Interface(box);
        for (int i = 0; i < alert->childCount(); ++i) {
          QAccessibleInterface* const child = alert->child(i);
          if (child->role() != QAccessible::StaticText || child->text(QAccessible::Name).isEmpty())
            continue;
          read << child->text(QAccessible::Name) +
                      (child->state().focusable ? QStringLiteral(" (focusable)") : QString());
        }
        return read.join(QLatin1Char('|'));
      };
      QAccessibleInterface* const alert = Interface(box);
      seen << QString::number(alert->role()) << labelsRead();
      box->setStyle(&selectableByKeyboard);
      QCoreApplication::processEvents();
      seen << labelsRead() << QString::number(box->isModal());
      QTest::keyClick(box->focusWidget(), Qt::Key_Space);  // the focused OK
    });
    WindowDriver::Click(driver->button(QTest::currentDataTag()));
    QCOMPARE(seen, QStringList({QString::number(QAccessible::AlertMessage), text, text,
                                QStringLiteral("1")}));
  }

  // At the question it goes into the transcript, and is announced, and the
  // focus goes to the window without a word: a screen reader speaks the
  // question, then the control the player tabs to.
  void questionBeforeTheFocusMoves_data() {
    QTest::addColumn<QString>("entry");
    QTest::newRow("won") << "w";
    QTest::newRow("lost") << "L";
  }

  void questionBeforeTheFocusMoves() {
    QFETCH(QString, entry);
    driver->ReachPrompt();
    WindowDriver::Type(entry);
    WindowDriver::Press(Qt::Key_Return);
    const On on = entry == QLatin1String("w") ? On::kWon : On::kLost;
    driver->Tick(TicksAfter(PromptState(), on) - 1);  // the prompt reads it, the outcome is said
    QVERIFY(driver->input()->hasFocus());
    events.clear();
    driver->Tick();  // the question
    QCOMPARE(driver->state(), QuestionState());
    // The question's last line that is not empty.
    const Lines& asked = Block(QuestionState());
    const QString question = QString::fromStdString(*std::find_if(
        asked.rbegin(), asked.rend(), [](const std::string& l) { return !l.empty(); }));
    qsizetype inserted = -1;
    qsizetype announced = -1;
    qsizetype focused = -1;
    for (qsizetype i = 0; i < events.size(); ++i) {
      const Told& entry = events.at(i);
      if (entry.type == QAccessible::TextInserted && entry.object == driver->transcript() &&
          entry.text.contains(question) && inserted < 0)
        inserted = i;
      if (IsAnnouncement(entry) && entry.text.contains(question) && announced < 0) announced = i;
      if (entry.type == QAccessible::Focus && entry.object == driver->window.get() && focused < 0)
        focused = i;
    }
    const QByteArray all = Describe(events).toUtf8();
    QVERIFY2(inserted >= 0, "the question never reached the transcript: " + all);
    QVERIFY2(announced >= 0, "the question was never announced: " + all);
    // The window takes the keyboard, and no screen reader is told that the
    // window is the focus: one that takes the window for it looks, at the next
    // key, for whatever has the focus by then, and when it lags behind the
    // keys it takes the control they reached without a word.
    // Qt 6.8 and later tell of it through a path that does not ask whether
    // the window's interface is valid, which is how the window keeps it
    // unspoken (AccessibleWindow::TakeTheKeyboardUnspoken): there it is told.
    QCOMPARE(QApplication::focusWidget(), driver->window.get());
    if (QLibraryInfo::version() < QVersionNumber(6, 8))
      QVERIFY2(focused < 0, "the window's focus was told: " + all);
  }

  // Each block is announced once, whole, as it reaches the transcript: on
  // Qt 6.8 as an announcement from the transcript (a text, which screen
  // readers do not throttle), before as a note of the window.
  void eachBlockIsAnnouncedOnce() {
    driver->Tick(TicksToPrompt());  // to the prompt: a block a tick
    QStringList inserted;
    QStringList announced;
    for (const Told& entry : events) {
      if (entry.type == QAccessible::TextInserted && entry.object == driver->transcript())
        inserted << entry.text.trimmed();
      if (IsAnnouncement(entry)) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QCOMPARE(entry.object, driver->transcript());
#else
        QCOMPARE(entry.object->parent(), driver->window.get());
#endif
        announced << entry.text;
      }
    }
    QCOMPARE(inserted.size(), TicksToPrompt());
    QCOMPARE(announced, inserted);
    QVERIFY(announced.first().startsWith(QString::fromStdString(Block(0).front())));
    const Lines& prompt = Block(PromptState());
    QVERIFY(announced.last().endsWith(QString::fromStdString(prompt.at(prompt.size() - 2))));
  }

  // A screen reader that runs, on a system that says so, while Qt's
  // accessibility still sleeps: the blocks wait, and once Qt wakes each goes
  // out once, in the order printed, as the transcript's inserted text and an
  // announcement; a block printed meanwhile waits behind them. Where no
  // screen reader runs, or Qt is awake, a block is announced as it comes.
  void blocksWaitForAScreenReaderToAsk_data() {
    QTest::addColumn<bool>("screenReaderRuns");
    QTest::addColumn<bool>("awake");
    QTest::addColumn<QStringList>("toldBeforeWaking");
    const QStringList bothAnnounced = {"announcement a", "announcement b"};
    QTest::newRow("a screen reader runs, Qt asleep") << true << false << QStringList();
    QTest::newRow("a screen reader runs, Qt awake") << true << true << bothAnnounced;
    QTest::newRow("no screen reader, Qt awake") << false << true << bothAnnounced;
    QTest::newRow("no screen reader, Qt asleep") << false << false << bothAnnounced;
  }

  void blocksWaitForAScreenReaderToAsk() {
    QFETCH(bool, screenReaderRuns);
    QFETCH(bool, awake);
    QFETCH(QStringList, toldBeforeWaking);
    QWidget window;
    auto* transcript = new QPlainTextEdit(&window);
    window.show();
    Announcer announcer;
    HeldBlocks held(announcer, {[&] { return screenReaderRuns; }, [&] { return awake; }});
    // What reached the bridge from the transcript, or as an announcement.
    const auto toldOf = [&](qsizetype from) {
      QStringList out;
      for (qsizetype i = from; i < events.size(); ++i) {
        const Told& entry = events.at(i);
        if (entry.type == QAccessible::TextInserted && entry.object == transcript)
          out << "inserted " + entry.text;
        else if (IsAnnouncement(entry))
          out << "announcement " + entry.text;
      }
      return out;
    };
    events.clear();
    held.Raise(transcript, 0, QStringLiteral("a"), QStringLiteral("a"));
    held.Raise(transcript, 1, QStringLiteral("\nb"), QStringLiteral("b"));
    QCOMPARE(toldOf(0), toldBeforeWaking);
    if (!toldBeforeWaking.isEmpty()) return;

    awake = true;
    QAccessible::setActive(true);  // as Qt tells its observers when it wakes
    const qsizetype woke = events.size();
    held.Raise(transcript, 3, QStringLiteral("\nc"), QStringLiteral("c"));
    QCOMPARE(held.held(), 3);  // c, whose insertion went out, waits for its announcement
    QTRY_COMPARE(held.held(), 0);
    QCOMPARE(toldOf(woke), QStringList({"inserted a", "announcement a", "inserted \nb",
                                        "announcement b", "announcement c"}));
  }

  // Once Qt wakes, a screen reader has a second to subscribe before the held
  // blocks go. Should Qt sleep again within it, they wait for its next
  // waking; a block whose transcript is gone by then goes nowhere.
  void heldBlocksGoASecondAfterQtWakes_data() {
    QTest::addColumn<bool>("asleepAgain");  // before the second is up
    QTest::addColumn<bool>("transcriptGone");
    QTest::newRow("Qt awake") << false << false;
    QTest::newRow("Qt asleep again, then awake") << true << false;
    QTest::newRow("the transcript gone") << false << true;
  }
  void heldBlocksGoASecondAfterQtWakes() {
    QFETCH(bool, asleepAgain);
    QFETCH(bool, transcriptGone);
    QWidget window;
    QPointer<QPlainTextEdit> transcript = new QPlainTextEdit(&window);
    window.show();
    Announcer announcer;
    bool awake = false;
    HeldBlocks held(announcer, {[] { return true; }, [&] { return awake; }});
    held.Raise(transcript, 0, QStringLiteral("a"), QStringLiteral("a"));
    held.Raise(transcript, 1, QStringLiteral("\nb"), QStringLiteral("b"));
    QCOMPARE(held.held(), 2);
    events.clear();
    const auto toldOfTranscript = [&] {
      QStringList out;
      for (const Told& entry : events) {
        if (entry.type == QAccessible::TextInserted && entry.object && entry.object == transcript)
          out << "inserted " + entry.text;
        else if (IsAnnouncement(entry))
          out << "announcement " + entry.text;
      }
      return out;
    };
    const auto wake = [&] {
      awake = true;
      QAccessible::setActive(true);  // as Qt tells its observers when it wakes
    };
    QElapsedTimer sinceWaking;
    sinceWaking.start();
    wake();
    QVERIFY(held.settling());
    if (asleepAgain) {
      awake = false;
      QAccessible::setActive(false);  // (Qt 6.11 tells its observers of a change only)
      QTRY_VERIFY_WITH_TIMEOUT(!held.settling(), 10000);
      QCOMPARE(held.held(), 2);
      QCOMPARE(toldOfTranscript(), QStringList());
      sinceWaking.restart();
      wake();
      QVERIFY2(held.settling(), "a second waking raises nothing");
    }
    if (transcriptGone) delete transcript;
    QTRY_VERIFY_WITH_TIMEOUT(!held.settling(), 10000);
    // (A timer of a second, precise, which never fires early.)
    QVERIFY2(sinceWaking.elapsed() >= 1000,
             qPrintable(QStringLiteral("raised %1 ms after Qt woke").arg(sinceWaking.elapsed())));
    QCOMPARE(held.held(), 0);
    QCOMPARE(toldOfTranscript(), transcriptGone ? QStringList()
                                                : QStringList({"inserted a", "announcement a",
                                                               "inserted \nb", "announcement b"}));
  }

  // A screen reader runs while Qt sleeps: the window's blocks are held, and
  // once Qt wakes, each insertion raised says where its text went in. Played
  // back in order from an empty text, they make up the transcript's text.
  void heldInsertionsMakeUpTheTranscript() {
    bool awake = false;
    struct SystemWaitsBack {
      HeldBlocks::Waits waits = HeldBlocks::SystemWaits();
      ~SystemWaitsBack() { HeldBlocks::SystemWaits() = waits; }
    } back;
    HeldBlocks::SystemWaits() = {[] { return true; }, [&] { return awake; }};
    driver.reset();
    driver = std::make_unique<WindowDriver>();
    HeldBlocks::SystemWaits() = back.waits;
    driver->Tick(TicksToPrompt());
    events.clear();
    static QList<QPair<int, QString>> insertions;
    insertions.clear();
    static QObject* transcript = nullptr;
    transcript = driver->transcript();
    QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
      if (event->type() == QAccessible::TextInserted && event->object() == transcript) {
        auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        insertions.append({inserted->changePosition(), inserted->textInserted()});
      }
      Record(event);
    });
    awake = true;
    QAccessible::setActive(true);  // as Qt tells its observers when it wakes
    QTRY_COMPARE_WITH_TIMEOUT(insertions.size(), qsizetype(TicksToPrompt()), 10000);
    QString played;
    for (const auto& [position, text] : insertions) {
      QVERIFY2(position >= 0 && position <= played.size(),
               qPrintable(QStringLiteral("inserted at %1 of %2").arg(position).arg(played.size())));
      played.insert(position, text);
    }
    played.replace(QChar::ParagraphSeparator, u'\n');
    QCOMPARE(played, driver->transcript()->toPlainText());
  }

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
  // Before Qt 6.8: what a note is to a screen reader, and where it sits. It
  // is a child of the window, not of the transcript: the window speaks, as
  // with a message, and the transcript's children are its own parts. It has
  // no name, and holds one label with the block, which also labels it (Orca
  // speaks a note by its label and shows in braille the labels inside it
  // that its name does not hold). It takes no pixel, click or focus.
  void aNoteIsAnUnnamedNotificationOfTheWindow() {
    driver->Tick();  // the welcome block
    QAccessibleInterface* const window = Interface(driver->window.get());
    QList<QAccessibleInterface*> notes;
    for (int i = 0; i < window->childCount(); ++i) {
      if (window->child(i)->role() == QAccessible::Notification) notes << window->child(i);
    }
    QCOMPARE(notes.size(), 1);
    QAccessibleInterface* const note = notes.first();
    QCOMPARE(note->parent(), window);
    QWidget* const noteWidget = qobject_cast<QWidget*>(note->object());
    QVERIFY(noteWidget);
    QCOMPARE(noteWidget->parentWidget(), driver->window.get());
    QAccessibleInterface* const transcript = Interface(driver->transcript());
    for (int i = 0; i < transcript->childCount(); ++i)
      QVERIFY(transcript->child(i)->role() != QAccessible::Notification);

    QCOMPARE(note->text(QAccessible::Name), QString());
    QCOMPARE(note->text(QAccessible::Description), QString());
    QVERIFY(!note->state().invisible);
    QVERIFY(!note->state().focusable);
    QCOMPARE(note->childCount(), 1);
    QAccessibleInterface* const label = note->child(0);
    QCOMPARE(label->role(), QAccessible::StaticText);
    QCOMPARE(label->text(QAccessible::Name), QString());
    QCOMPARE(note->relations(QAccessible::Label).size(), 1);
    QCOMPARE(note->relations(QAccessible::Label).first().first, label);
    QCOMPARE(NoteText(note), driver->transcript()->toPlainText().trimmed());

    for (QWidget* widget : {noteWidget, qobject_cast<QWidget*>(label->object())}) {
      QCOMPARE(widget->geometry(), QRect(0, 0, 0, 0));
      QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
      QVERIFY(widget->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
  }

  // Before Qt 6.8: a note stays until a screen reader has read its text,
  // however far behind the reader is (on a busy machine, many seconds), and
  // goes a minute after that read; one that nobody reads goes after 5 minutes.
  // So a lagging reader still finds every block, and notes never pile up
  // over a game. The note's own timer gives its lifetime; the test fires it
  // instead of waiting.
  void aNoteStaysUntilItIsRead() {
    QAccessible::installUpdateHandler(previous);  // the recorder reads every note shown
    QAccessibleInterface* const window = Interface(driver->window.get());
    const int childrenBefore = window->childCount();
    const int blocks = TicksToPrompt();  // a block a tick
    driver->Tick(blocks);
    const QList<QWidget*> notes = NoteWidgets();
    QCOMPARE(notes.size(), blocks);
    QCOMPARE(window->childCount(), childrenBefore + blocks);
    QList<QTimer*> lifetimes;
    for (QWidget* note : notes) {
      auto* lifetime = note->findChild<QTimer*>(QStringLiteral("lifetime"));
      QVERIFY2(lifetime, "a note without its lifetime stays for good");
      QVERIFY(lifetime->isActive());
      QVERIFY(lifetime->isSingleShot());
      QCOMPARE(lifetime->interval(), 300'000);
      lifetimes << lifetime;
    }

    // A screen reader reads the first, long after it was shown: that one
    // goes a minute after the read, and the others wait for theirs.
    QPointer<QWidget> first = notes.first();
    QVERIFY(NoteText(Interface(first)).startsWith(QString::fromStdString(Block(0).front())));
    QCOMPARE(lifetimes.first()->interval(), 60'000);
    QVERIFY(lifetimes.first()->remainingTime() > 59'000);
    for (qsizetype i = 1; i < lifetimes.size(); ++i) QCOMPARE(lifetimes.at(i)->interval(), 300'000);
    QMetaObject::invokeMethod(lifetimes.first(), "timeout", Qt::DirectConnection);
    QTRY_VERIFY2(!first, "a note that was read outlived its lifetime");
    QCOMPARE(NoteWidgets().size(), blocks - 1);

    // Nobody reads the rest: they go all the same.
    for (qsizetype i = 1; i < lifetimes.size(); ++i)
      QMetaObject::invokeMethod(lifetimes.at(i), "timeout", Qt::DirectConnection);
    QTRY_VERIFY2(NoteWidgets().isEmpty(), "notes that nobody read stayed for good");
    QCOMPARE(window->childCount(), childrenBefore);
    for (int i = 0; i < window->childCount(); ++i)
      QVERIFY(window->child(i)->role() != QAccessible::Notification);
  }
#else
  // Qt 6.8 and later: the announcement is an event, and the window makes no
  // object of its own for it.
  void noObjectIsMadeForAnAnnouncement() {
    QAccessibleInterface* const window = Interface(driver->window.get());
    const int childrenBefore = window->childCount();
    const qsizetype widgetsBefore = driver->window->findChildren<QWidget*>().size();
    driver->Tick(TicksToPrompt());
    QCOMPARE(window->childCount(), childrenBefore);
    QCOMPARE(driver->window->findChildren<QWidget*>().size(), widgetsBefore);
  }
#endif

 private:
  QList<QWidget*> NoteWidgets() const {
    QList<QWidget*> notes;
    for (QWidget* child : driver->window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (QAccessibleInterface* reader = Interface(child);
          reader && reader->role() == QAccessible::Notification)
        notes << child;
    }
    return notes;
  }

  std::unique_ptr<WindowDriver> driver;
  QList<Told> events;
  QAccessible::UpdateHandler previous = nullptr;
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
