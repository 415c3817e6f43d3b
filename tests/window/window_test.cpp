#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QXmlStreamReader>
#include <QtMath>
#include <optional>

#include "controls.h"
#include "layout_scale.h"
#include "window_driver.h"

using vorquat::testing::Control;
using vorquat::testing::ControlNamed;
using vorquat::testing::kControls;
using vorquat::testing::LayoutRect;
using vorquat::testing::WindowControl;

namespace {

// How much the window scaled its layout to its text.
double FactorOf(const WindowDriver& driver) {
  for (QObject* child : driver.window->children())
    if (auto* scale = dynamic_cast<LayoutScale*>(child)) return scale->Factor();
  return 0;
}

// Where the layout puts `rect` (in the window) at `factor`: its edges
// scaled, so that controls that meet in the layout still do.
QRect Scaled(double factor, const LayoutRect& rect) {
  const auto at = [factor](int pixels) { return static_cast<int>(std::lround(pixels * factor)); };
  return QRect(QPoint(at(rect.x), at(rect.y)),
               QPoint(at(rect.x + rect.width) - 1, at(rect.y + rect.height) - 1));
}

QSize ScaledWindow(double factor) {
  const LayoutRect& layout = WindowControl().rect;
  return Scaled(factor, {0, 0, layout.width, layout.height}).size();
}
bool FitsTheScreen(const WindowDriver& driver) {
  const QSize room = driver.window->screen()->availableGeometry().size();
  const QSize window = ScaledWindow(FactorOf(driver));
  return window.width() <= room.width() && window.height() <= room.height();
}

// The widget classes of the form that can play a row's role.
QStringList ClassesOf(const Control& control) {
  using vorquat::testing::Role;
  switch (control.role) {
    case Role::kWindow: return {"QWidget"};
    case Role::kEdit: return {"QLineEdit", "QPlainTextEdit"};
    case Role::kText: return {"QLabel"};
    case Role::kButton: return {"QPushButton"};
    case Role::kGroup: return {"QFrame"};
  }
  return {};
}

}  // namespace

// The window as it is laid out, starts up and carries out the flow's window
// operations.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    SKIP_UNLESS_PATHS_AGREE();
    driver = std::make_unique<WindowDriver>();
  }
  void cleanup() { driver.reset(); }

  void caption() {
    QCOMPARE(driver->window->windowTitle(), QStringLiteral("pk4v_vorquat vers:17 Nov 18-2240"));
    const LayoutRect& layout = WindowControl().rect;
    QCOMPARE(driver->window->size(),
             Scaled(FactorOf(*driver), {0, 0, layout.width, layout.height}).size());
  }

  // The form itself: every widget of the .ui at its row's place and size, of
  // its row's kind, under its row's parent, and every row in the form.
  void formHoldsTheTable() {
    QFile file(QStringLiteral(":/form/pk4v_vorquat_u1.ui"));  // built in from window/
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    QXmlStreamReader xml(&file);
    QStringList parents, seen;
    QString widget;  // the innermost widget whose properties are being read
    QString property;
    LayoutRect rect{};
    QString field;
    while (!xml.atEnd()) {
      xml.readNext();
      const QString tag = xml.name().toString();
      if (xml.isStartElement()) {
        if (tag == u"widget") {
          parents << widget;
          widget = xml.attributes().value(QLatin1String("name")).toString();
          const Control* row = ControlNamed(widget.toStdString());
          QVERIFY2(row, qPrintable(widget + QStringLiteral(" has no row in tests/controls.h")));
          QCOMPARE(QString::fromLatin1(row->parent), parents.last());
          const QString widgetClass = xml.attributes().value(QLatin1String("class")).toString();
          QVERIFY2(ClassesOf(*row).contains(widgetClass), qPrintable(widget + u' ' + widgetClass));
          seen << widget;
        } else if (tag == u"property") {
          property = xml.attributes().value(QLatin1String("name")).toString();
        } else if (property == u"geometry") {
          field = tag;
        }
      } else if (xml.isCharacters() && property == u"geometry" && !xml.isWhitespace()) {
        const int value = xml.text().toInt();
        if (field == u"x") rect.x = value;
        if (field == u"y") rect.y = value;
        if (field == u"width") rect.width = value;
        if (field == u"height") rect.height = value;
      } else if (xml.isEndElement()) {
        if (tag == u"widget") {
          widget = parents.takeLast();
        } else if (tag == u"property") {
          if (property == u"geometry") {
            const Control& row = *ControlNamed(widget.toStdString());
            // The window opens at its place on the screen, which the program sets.
            const LayoutRect expected =
                row.parent[0] ? row.rect : LayoutRect{0, 0, row.rect.width, row.rect.height};
            QVERIFY2(QRect(rect.x, rect.y, rect.width, rect.height) ==
                         QRect(expected.x, expected.y, expected.width, expected.height),
                     qPrintable(widget));
          }
          property.clear();
        }
      }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    for (const Control& row : kControls)
      QVERIFY2(seen.contains(QLatin1String(row.objectName)), row.objectName);
  }

  // The layout at the face it is given: the default face, whatever this
  // machine's is, and two named faces where they are installed. DejaVu Sans
  // is the face the layout is drawn for: there it stands as the form has it,
  // to the pixel. Nimbus Sans (the only sans face of a minimal Debian
  // unstable) has taller lines (16.5 or 17 pixels at 12, as Qt measures
  // it, against 14) and no text wider than the layout has room for: the
  // layout grows by exactly as much as its lines are taller. Any other face
  // grows it at least that much, and scaling_test holds every text whole
  // in it.
  void geometry_data() {
    QTest::addColumn<QString>("face");  // empty: the default
    for (const QString& face :
         {QString(), QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans")}) {
      for (const Control& control : kControls) {
        if (!control.parent[0]) continue;
        QTest::addRow("%s, %s", control.objectName,
                      face.isEmpty() ? "default face" : qPrintable(face))
            << face;
      }
    }
  }

  void geometry() {
    QFETCH(QString, face);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const Control& row = *ControlNamed(tag.left(tag.indexOf(u',')).toStdString());
    std::optional<QFont> before;
    const auto restore = qScopeGuard([&] {
      driver.reset();
      if (before) QApplication::setFont(*before);
    });
    if (!face.isEmpty()) {
      QFont font = QApplication::font();
      font.setFamily(face);
      // (Qt names a face that more than one foundry makes with the foundry's
      // name after it, "Nimbus Sans [UKWN]".)
      const QString found = QFontInfo(font).family();
      if (found != face && !found.startsWith(face + QStringLiteral(" [")))
        QSKIP(qPrintable(face + QStringLiteral(" is not installed")));
      driver.reset();
      before = QApplication::font();
      QApplication::setFont(font);
      driver = std::make_unique<WindowDriver>();
    }
    const double factor = FactorOf(*driver);
    const QFontMetricsF metrics(driver->window->font());
    const double taller = metrics.height() / 14;
    qInfo("%s: lines %g pixels high, the layout %gx",
          qPrintable(QFontInfo(driver->window->font()).family()), metrics.height(), factor);
    if (face == u"DejaVu Sans") {
      QCOMPARE(factor, 1.0);
    } else if (face == u"Nimbus Sans") {
      QCOMPARE(factor, taller);
    } else {
      QVERIFY2(factor >= std::max(1.0, taller) - 1e-9, qPrintable(QString::number(factor)));
    }

    QWidget* control = driver->control(row.objectName);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), QString::fromLatin1(row.parent));
    // Its edges scaled where they lie in the window.
    const Control* parent = ControlNamed(row.parent);
    const QPoint origin = parent->parent[0] ? QPoint(parent->rect.x, parent->rect.y) : QPoint();
    const LayoutRect inWindow{row.rect.x + origin.x(), row.rect.y + origin.y(), row.rect.width,
                              row.rect.height};
    const QRect expected =
        Scaled(factor, inWindow)
            .translated(-Scaled(factor, {origin.x(), origin.y(), 1, 1}).topLeft());
    QCOMPARE(control->pos(), expected.topLeft());
    if (row.sizedToText) {
      QCOMPARE(control->size(), control->sizeHint());
    } else if (control == driver->transcript() && !FitsTheScreen(*driver)) {
      // It alone gives up size where the screen is too small for the window.
      QVERIFY(control->width() <= expected.width() && control->height() <= expected.height());
    } else {
      QCOMPARE(control->size(), expected.size());
    }
    if (face == u"DejaVu Sans" && !row.sizedToText)
      QCOMPARE(control->geometry(), QRect(row.rect.x, row.rect.y, row.rect.width, row.rect.height));

    // No control follows the window's size.
    const QRect placed = control->geometry();
    driver->window->resize(1000, 900);
    QTRY_COMPARE(driver->window->size(), QSize(1000, 900));
    driver->window->showMaximized();
    QCoreApplication::processEvents();
    QCOMPARE(control->geometry(), placed);
  }

  void tabOrder() {
    QStringList chain;
    QWidget* widget = driver->input();
    do {
      if (widget->focusPolicy() & Qt::TabFocus) chain << widget->objectName();
      widget = widget->nextInFocusChain();
    } while (widget != driver->input());
    QCOMPARE(chain, QStringList({"eUserInput", "meShowUser", "Button1", "bu0", "bu1", "bu2",
                                 "buHelp", "buCredits"}));
    for (QLabel* label : driver->window->findChildren<QLabel*>()) {
      QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }
    QCOMPARE(driver->control("Panel1")->focusPolicy(), Qt::NoFocus);
  }

  void firstShown() {
    QCOMPARE(driver->LineCount(), 0);
    QVERIFY(driver->transcript()->isReadOnly());
    QVERIFY(driver->transcript()->hasFocus());
    QCOMPARE(driver->transcript()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(driver->transcript()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(!driver->input()->isEnabled());
    QVERIFY(driver->input()->text().isEmpty());
    for (const char* name : {"bu0", "bu1", "bu2"}) {
      QVERIFY(!driver->button(name)->isEnabled());
      QCOMPARE(driver->button(name)->text(), QStringLiteral("---"));
    }
    QVERIFY(driver->button("buHelp")->isEnabled());
    QVERIFY(driver->button("buCredits")->isEnabled());

    const auto text = [this](const char* label) { return driver->control<QLabel>(label)->text(); };
    QCOMPARE(text("laTxtNotNormallyVisible"),
             QStringLiteral("Things the user doesn't usually see"));
    QCOMPARE(text("laTxtCurrentStateID"), QStringLiteral("Current State ID"));
    QCOMPARE(text("laCurrentStateID"), QStringLiteral("0"));
    QCOMPARE(text("laStateString"),
             QString::fromStdString("STATE: " + vorquat::testing::DescriptionOf(0)));
    QCOMPARE(text("laTxtMsg"), QStringLiteral("Terms Done"));
    QCOMPARE(text("laMsg"), QString());
    // Three lines on screen, the caption itself joined by carriage returns.
    QLabel* use = driver->control<QLabel>("laTxtUserInputUse");
    QCOMPARE(use->text().split(u'\n'),
             QStringList({"Press the Enter key after", "any answers are entered,",
                          "to say \"answer complete\""}));
    QCOMPARE(use->property("caption").toString(),
             QStringLiteral("Press the Enter key after\rany answers are entered,\rto say "
                            "\"answer complete\""));
    QVERIFY(use->height() > 2 * QFontMetrics(use->font()).height());
  }

  // The real timer: the prompt arrives on its tick of the start-up walk,
  // 200 ms apart, and a precise timer keeps that pace (a coarse one may stray
  // by 5 %).
  void promptOnItsTick() {
    using namespace vorquat::testing;
    QList<int> statesAfterTick;
    connect(driver->timer(), &QTimer::timeout, this, [&] { statesAfterTick << driver->state(); });
    QCOMPARE(driver->timer()->interval(), 200);
    QCOMPARE(driver->timer()->timerType(), Qt::PreciseTimer);
    driver->timer()->start();
    const int ticks = TicksToPrompt();
    QTRY_VERIFY2_WITH_TIMEOUT(
        statesAfterTick.size() >= ticks,
        qPrintable(QStringLiteral("%1 ticks of %2").arg(statesAfterTick.size()).arg(ticks)),
        200 * ticks + 3800);
    const std::vector<int> walk = StartUpWalk();
    QList<int> expected(walk.begin() + 1, walk.end());
    expected << PromptState();  // it waits there
    QCOMPARE(statesAfterTick.mid(0, ticks), expected);
    QCOMPARE(driver->control<QLabel>("laCurrentStateID")->text(), QString::number(PromptState()));
    QCOMPARE(driver->control<QLabel>("laStateString")->text(),
             QStringLiteral("STATE: ") + QString::fromStdString(DescriptionOf(PromptState())));
    QStringList prompt;
    for (const std::string& line : Block(PromptState())) prompt << QString::fromStdString(line);
    const QStringList lines = driver->Lines();
    QCOMPARE(lines.first(), QString::fromStdString(Block(0).front()));
    QCOMPARE(lines.mid(lines.size() - prompt.size()), prompt);
    QVERIFY(driver->input()->isEnabled());
    QVERIFY(driver->input()->hasFocus());
  }

  void transcriptFollowsItsEnd() {
    // Ten lines and a part high in whatever font the platform gives it, so
    // the blocks up to the prompt overflow the view and it must follow their
    // end. The part line stays clear of the document margin: a view that
    // ends within it is where Qt's scroll range and its scrolling to the
    // caret count the last line differently.
    QPlainTextEdit* view = driver->transcript();
    const int line = view->fontMetrics().lineSpacing();
    const int margin = qCeil(view->document()->documentMargin());
    view->resize(view->width(), 10 * line + (line + margin + 1) / 2 + 2 * view->frameWidth());
    driver->ReachPrompt();
    QTextCursor caret = driver->transcript()->textCursor();
    QVERIFY(caret.atEnd());
    QScrollBar* bar = driver->transcript()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    // Lines are whole lines: empty ones show, nothing before the first one.
    const auto walked = vorquat::testing::BlocksOf(vorquat::testing::StartUpWalk());
    QCOMPARE(driver->Lines().size(), static_cast<qsizetype>(walked.size()));
    QCOMPARE(driver->Lines().at(7), QString());

    // The player clicks into the transcript and scrolls back to its top; the
    // next block still brings the caret and the view to the end.
    bar->setValue(0);
    WindowDriver::Click(driver->transcript()->viewport());
    QVERIFY(!driver->transcript()->textCursor().atEnd());
    WindowDriver::Type(QStringLiteral("w"));  // nothing is typed into the transcript
    driver->input()->setFocus();
    WindowDriver::Type(QStringLiteral("w"));
    WindowDriver::Press(Qt::Key_Return);
    bar->setValue(0);
    driver->Tick(2);  // the prompt reads W, the next state prints its block
    QVERIFY(driver->transcript()->textCursor().atEnd());
    QVERIFY(driver->transcript()->viewport()->rect().contains(driver->transcript()->cursorRect()));
  }

  // A block printed while the player has scrolled back brings the view to
  // the very end of the scroll bar, not only the caret into view: only a view
  // at the end stays there as the text's size changes. Whatever the view's
  // height: whole lines, or a part line within the document's margin below
  // the last or clear of it (where Qt's scroll range and its scrolling to the
  // caret count the last line differently).
  void aBlockPutsTheViewAtItsEnd_data() {
    QTest::addColumn<int>("part");     // of a line below ten, in eighths of the line and margin
    QTest::addColumn<bool>("narrow");  // the game's lines wrap
    for (bool narrow : {false, true}) {
      const char* wraps = narrow ? ", lines wrapped" : "";
      QTest::addRow("whole lines%s", wraps) << 0 << narrow;
      QTest::addRow("a part line within the margin%s", wraps) << 1 << narrow;
      QTest::addRow("a part line clear of the margin%s", wraps) << 4 << narrow;
      QTest::addRow("almost a whole line more%s", wraps) << 7 << narrow;
    }
  }
  void aBlockPutsTheViewAtItsEnd() {
    QFETCH(int, part);
    QFETCH(bool, narrow);
    QPlainTextEdit* view = driver->transcript();
    if (narrow) view->resize(view->width() / 3, view->height());
    const int line = view->fontMetrics().lineSpacing();
    const int margin = qCeil(view->document()->documentMargin());
    view->resize(view->width(), 10 * line + part * (line + margin) / 8 + 2 * view->frameWidth());
    QScrollBar* bar = view->verticalScrollBar();
    for (int tick = 0; tick < vorquat::testing::TicksToPrompt(); ++tick) {
      bar->setValue(0);
      driver->Tick();
      QVERIFY(view->textCursor().atEnd());
      const QRect caret = view->cursorRect();
      QVERIFY2(view->viewport()->rect().contains(caret),
               qPrintable(QStringLiteral("tick %1: the caret at %2 in a view %3 high, at %4 of %5")
                              .arg(tick)
                              .arg(caret.y())
                              .arg(view->viewport()->height())
                              .arg(bar->value())
                              .arg(bar->maximum())));
      QCOMPARE(bar->value(), bar->maximum());
    }
    QVERIFY(bar->maximum() > 0);
  }

  // With Qt's accessibility off (no screen reader has asked), the window
  // makes nothing for a screen reader as the game prints: no object is left
  // behind for each block.
  void nothingMadeForAScreenReaderWithoutOne() {
    if (QAccessible::isActive()) QSKIP("Qt's accessibility is on here");
    const qsizetype before = driver->window->findChildren<QObject*>().size();
    driver->ReachPrompt();
    QCOMPARE(driver->window->findChildren<QObject*>().size(), before);
  }

  // A player reviews the transcript by keyboard, as screen-reader users do:
  // to the top, down a line, select it and copy it.
  void transcriptReadsByKeyboard() {
    driver->ReachPrompt();
    const QString text = driver->transcript()->toPlainText();
    driver->transcript()->setFocus();
    WindowDriver::Press(Qt::Key_Home, Qt::ControlModifier);
    WindowDriver::Press(Qt::Key_Down);
    WindowDriver::Press(Qt::Key_End, Qt::ShiftModifier);
    WindowDriver::Press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(
        QGuiApplication::clipboard()->text(),
        QString::fromStdString(vorquat::testing::BlocksOf(vorquat::testing::StartUpWalk()).at(1)));
    WindowDriver::Press(Qt::Key_Delete);
    WindowDriver::Type(QStringLiteral("x"));
    QCOMPARE(driver->transcript()->toPlainText(), text);
  }

  void answerSlots() {
    driver->ReachPrompt();
    WindowDriver::Type(QStringLiteral("w"));
    driver->Press(Qt::Key_Return);
    using namespace vorquat::testing;
    driver->Tick(TicksAfter(PromptState(), On::kWon));  // to the question
    QCOMPARE(driver->state(), QuestionState());
    QCOMPARE(driver->button("bu0")->text(), QStringLiteral("Yes"));
    QVERIFY(driver->button("bu0")->isEnabled());
    QCOMPARE(driver->button("bu1")->text(), QStringLiteral("---"));
    QVERIFY(!driver->button("bu1")->isEnabled());
    QCOMPARE(driver->button("bu2")->text(), QStringLiteral("No"));
    QVERIFY(driver->button("bu2")->isEnabled());

    // The field had the focus; disabling it leaves the focus with the window.
    QVERIFY(!driver->input()->isEnabled());
    QCOMPARE(QApplication::focusWidget(), driver->window.get());

    // Clicking Yes focuses it; turning it off leaves the focus with the window.
    driver->Click(driver->button("bu0"));
    QVERIFY(driver->button("bu0")->hasFocus());
    driver->Tick();
    QCOMPARE(driver->state(), Next(QuestionState(), On::kYes));
    for (const char* name : {"bu0", "bu1", "bu2"}) {
      QVERIFY(!driver->button(name)->isEnabled());
      QCOMPARE(driver->button(name)->text(), QStringLiteral("---"));
    }
    QCOMPARE(QApplication::focusWidget(), driver->window.get());
  }

  void modalMessage() {
    QString title;
    QStringList buttons;
    bool isDefault = false;
    QMessageBox::Icon icon = QMessageBox::Information;
    QString text;
    QList<int> ticksWhileOpen;
    connect(driver->timer(), &QTimer::timeout, this, [&] {
      if (QApplication::activeModalWidget()) ticksWhileOpen << driver->state();
    });
    driver->timer()->start();
    WhenMessageOpens([&](QMessageBox* box) {
      title = box->windowTitle();
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      isDefault = box->defaultButton() == box->buttons().value(0);
      icon = box->icon();
      text = box->text();
      QTRY_VERIFY2_WITH_TIMEOUT(
          ticksWhileOpen.size() >= 2,
          qPrintable(QStringLiteral("%1 ticks behind the message").arg(ticksWhileOpen.size())),
          3000);
      QTest::keyClick(box, Qt::Key_Escape);
    });
    driver->Click(driver->button("buCredits"));
    QCOMPARE(text, QStringLiteral("(improve this) Created from Vorquat in \"Brindlecott\"."));
    QCOMPARE(title, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    QCOMPARE(buttons, QStringList({"&OK"}));
    QVERIFY(isDefault);
    QCOMPARE(icon, QMessageBox::NoIcon);
    QVERIFY(ticksWhileOpen.size() >= 2);
    QVERIFY(!QApplication::activeModalWidget());
    QTRY_COMPARE(QApplication::focusWidget(), driver->button("buCredits"));
  }

 private:
  std::unique_ptr<WindowDriver> driver;
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
