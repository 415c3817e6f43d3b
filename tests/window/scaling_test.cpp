#include <QAccessible>
#include <QFrame>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWheelEvent>
#include <cmath>
#include <cstring>
#include <optional>

#include "controls.h"
#include "layout_scale.h"
#include "window_driver.h"

namespace {

// The controls of the layout (tests/controls.h), where it puts them at the
// layout's own font, and the window's size there.
using vorquat::testing::kControls;
using LayoutControl = vorquat::testing::Control;
QRect RectOf(const LayoutControl& control) {
  return QRect(control.rect.x, control.rect.y, control.rect.width, control.rect.height);
}
const QSize kWindowLayout = RectOf(vorquat::testing::WindowControl()).size();

// What lies under or beside what in the layout, at any size of text.
enum class Lies { Below, RightOf };
struct Relation {
  const char* control;
  Lies lies;
  const char* other;
};
const Relation kRelations[] = {
    {"laTxtUserInputUse", Lies::Below, "eUserInput"},
    {"bu0", Lies::Below, "laTxtUserInputUse"},
    {"bu1", Lies::RightOf, "bu0"},
    {"bu2", Lies::RightOf, "bu1"},
    {"buHelp", Lies::Below, "bu0"},
    {"buCredits", Lies::Below, "bu2"},
    {"Panel1", Lies::Below, "buHelp"},
    {"Panel1", Lies::Below, "buCredits"},
    {"meShowUser", Lies::RightOf, "eUserInput"},
    {"meShowUser", Lies::RightOf, "bu2"},
    {"meShowUser", Lies::RightOf, "buCredits"},
    {"meShowUser", Lies::RightOf, "Panel1"},
    {"laCurrentStateID", Lies::Below, "laTxtNotNormallyVisible"},
    {"laTxtCurrentStateID", Lies::RightOf, "laCurrentStateID"},
    {"laStateString", Lies::Below, "laCurrentStateID"},
    {"laStateString", Lies::Below, "laTxtCurrentStateID"},
    {"laMsg", Lies::Below, "laStateString"},
    {"laTxtMsg", Lies::Below, "laStateString"},
    {"laTxtMsg", Lies::RightOf, "laMsg"},
};

// A control's rectangle in the window, and the part of it that shows (its
// parents cut it off at their edges).
QRect InWindow(const QWidget* control) {
  return QRect(control->mapTo(control->window(), QPoint()), control->size());
}
QRect Shown(const QWidget* control) {
  QRect shown = InWindow(control);
  for (const QWidget* parent = control->parentWidget(); parent && !parent->isWindow();
       parent = parent->parentWidget())
    shown &= InWindow(parent);
  return shown;
}

// Sets the text's size for the whole program, as the desktop or the player
// would, and puts it back afterwards. `spacing` (a percentage of each
// letter's own width) makes the face wider or narrower at the same height.
class TextSize {
 public:
  TextSize(const QString& how, double times, int spacing = 100) : font_(QApplication::font()) {
    const double points = font_.pointSizeF() * times;
    if (how == QLatin1String("style sheet")) {
      qApp->setStyleSheet(QStringLiteral("* { font-size: %1pt; }").arg(points));
    } else {
      QFont font = font_;
      font.setPointSizeF(points);
      if (spacing != 100) font.setLetterSpacing(QFont::PercentageSpacing, spacing);
      QApplication::setFont(font);
    }
  }
  ~TextSize() {
    qApp->setStyleSheet(QString());
    QApplication::setFont(font_);
  }
  TextSize(const TextSize&) = delete;
  TextSize& operator=(const TextSize&) = delete;

 private:
  QFont font_;
};

const LayoutScale* LayoutScaleOf(const QWidget& window) {
  for (QObject* child : window.children())
    if (auto* scale = dynamic_cast<LayoutScale*>(child)) return scale;
  return nullptr;
}
const LayoutScale* LayoutScaleOf(const WindowDriver& driver) {
  return LayoutScaleOf(*driver.window);
}
// How much the window scaled its layout.
double ScaleOf(const WindowDriver& driver) { return LayoutScaleOf(driver)->Factor(); }
// How large the program's default text is against the layout's own: about
// 1 where the default is the font the layout was drawn for (Linux's), less
// for a smaller face (Tahoma, Windows' own under Wine), more for a larger
// or wider one (Windows at larger text).
double DefaultTextSize() {
  static const double size = [] {
    const WindowDriver driver;
    return LayoutScaleOf(driver)->TextSize();
  }();
  return size;
}
// How much the layout scales at `times` the default text: as much as its
// text is larger than the layout's own, and never less than 1.
double ExpectedScale(double times) { return std::max(1.0, times * DefaultTextSize()); }

// For a wait on the window's placing that gives up: where it stands now.
QString WhereItStands(const WindowDriver& driver) {
  const QWindow* handle = driver.window->windowHandle();
  const auto rect = [](const QRect& r) {
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
  };
  return QStringLiteral("not placed: widget %1, window %2, frame %3")
      .arg(rect(driver.window->geometry()),
           handle ? rect(handle->geometry()) : QStringLiteral("none"),
           handle ? rect(handle->frameGeometry()) : QStringLiteral("none"));
}

// Where the window's layout puts an edge at `pixels`, at `scale`.
int At(double scale, int pixels) { return static_cast<int>(std::lround(pixels * scale)); }

// The transcript's whole height in the layout at `scale`: its bottom edge
// less its top one, each where the layout puts it.
int WholeTranscriptAt(double scale) {
  const QRect transcript = RectOf(*vorquat::testing::ControlNamed("meShowUser"));
  return At(scale, transcript.y() + transcript.height()) - At(scale, transcript.y());
}

// Pixels a screen scaled by a fraction can put a window off by: Qt rounds
// the window's to the screen's.
int SlackOf(const QWidget* window) {
  const double ratio = window->windowHandle()->devicePixelRatio();
  return ratio == std::floor(ratio) ? 0 : 1;
}

bool OnWayland() { return QGuiApplication::platformName() == QLatin1String("wayland"); }
bool OnWindows() { return QGuiApplication::platformName() == QLatin1String("windows"); }

// The window holds the transcript with the layout's margins round it, to
// `slack` pixels. Windows, though, fits a window larger than the screen even
// with the transcript at its least to the screen, within the request: along
// such a side the window is no smaller than the room, and the transcript has
// given up all it may, to half its size.
void CheckMargins(const QWidget* window, double scale, int slack) {
  const auto at = [scale](int pixels) { return At(scale, pixels); };
  const QRect transcript = window->findChild<QWidget*>(QStringLiteral("meShowUser"))->geometry();
  const QString where = QStringLiteral("a window %1x%2 round a transcript to %3,%4")
                            .arg(window->width())
                            .arg(window->height())
                            .arg(transcript.right() + 1)
                            .arg(transcript.bottom() + 1);
  const QRect layout = RectOf(*vorquat::testing::ControlNamed("meShowUser"));
  const QWindow* handle = window->windowHandle();
  const QSize room = window->screen()->availableGeometry().size().shrunkBy(
      handle ? handle->frameMargins() : QMargins());
  for (int d : {0, 1}) {
    const auto along = [d](QSize s) { return d == 0 ? s.width() : s.height(); };
    const int full = along(QSize(at(kWindowLayout.width()), at(kWindowLayout.height())));
    const int far = along(QSize(at(layout.right() + 1), at(layout.bottom() + 1)));
    const int transcriptFull = far - along(QSize(at(layout.x()), at(layout.y())));
    const int least = qRound(transcriptFull / 2.0);
    if (OnWindows() && full - transcriptFull + least > along(room)) {
      QVERIFY2(along(transcript.size()) == least, qPrintable(where));
      QVERIFY2(along(window->size()) >= along(room) - slack, qPrintable(where));
      continue;
    }
    const int shownFar = d == 0 ? transcript.right() + 1 : transcript.bottom() + 1;
    QVERIFY2(std::abs(along(window->size()) - shownFar - (full - far)) <= slack, qPrintable(where));
  }
}

#if QT_CONFIG(xcb) && defined(VORQUAT_TEST_XCB)
xcb_connection_t* X11() {
  auto* x11 = QGuiApplication::platformName() == QLatin1String("xcb")
                  ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                  : nullptr;
  return x11 ? x11->connection() : nullptr;
}
xcb_atom_t Atom(xcb_connection_t* x11, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      x11, xcb_intern_atom(x11, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// The window's frame in the X server's own pixels, which no rounding of
// Qt's stands between: the window's place on the root window, grown by the
// frame the window manager says it put round it. Empty without a frame.
QRect DeviceFrame(const QWindow* window) {
  xcb_connection_t* x11 = X11();
  const auto id = static_cast<xcb_window_t>(window->winId());
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x11)).data;
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(x11, xcb_get_geometry(x11, id), nullptr);
  xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
      x11, xcb_translate_coordinates(x11, id, screen->root, 0, 0), nullptr);
  xcb_get_property_reply_t* extents = xcb_get_property_reply(
      x11, xcb_get_property(x11, 0, id, Atom(x11, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
      nullptr);
  QRect frame;
  if (geometry && at && extents && xcb_get_property_value_length(extents) == 16) {
    const auto* e = static_cast<const uint32_t*>(xcb_get_property_value(extents));
    frame = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height)
                .marginsAdded(QMargins(static_cast<int>(e[0]), static_cast<int>(e[2]),
                                       static_cast<int>(e[1]), static_cast<int>(e[3])));
  }
  std::free(geometry);
  std::free(at);
  std::free(extents);
  return frame;
}
QRect DeviceScreen() {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(X11())).data;
  return QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
}

// A panel along the screen's bottom edge, `height` pixels high, as a
// desktop's taskbar reserves it: the window manager leaves windows the rest.
class BottomPanel {
 public:
  explicit BottomPanel(int height) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    widget_.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    widget_.setGeometry(screen.left(), screen.bottom() + 1 - height, screen.width(), height);
    widget_.show();
    xcb_connection_t* x11 = X11();
    const double ratio = widget_.devicePixelRatioF();
    const auto pixels = [ratio](int logical) {
      return static_cast<uint32_t>(std::lround(logical * ratio));
    };
    // The space it reserves, in the screen's pixels: left, right, top,
    // bottom, and where along each edge.
    const uint32_t strut[12] = {
        0, 0, 0, pixels(height), 0, 0, 0, 0, 0, 0, 0, pixels(screen.width()) - 1};
    const auto window = static_cast<xcb_window_t>(widget_.winId());
    xcb_change_property(x11, XCB_PROP_MODE_REPLACE, window, Atom(x11, "_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, strut);
    xcb_change_property(x11, XCB_PROP_MODE_REPLACE, window, Atom(x11, "_NET_WM_STRUT"),
                        XCB_ATOM_CARDINAL, 32, 4, strut);
    xcb_flush(x11);
  }
  // Gone, and the space it kept given back, before the next test's window
  // opens: a window manager starved of the processor takes its time over
  // both, and a window shown meanwhile is fitted to a screen with a panel
  // that is no longer there.
  ~BottomPanel() {
    widget_.hide();  // a window manager keeps the space of mapped panels only
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!QTest::qWaitFor([screen] { return screen->availableGeometry() == screen->geometry(); },
                         kWindowManagerMs))
      qWarning("the panel's space was not given back within %d s", kWindowManagerMs / 1000);
  }

 private:
  QWidget widget_;
};
#endif

}  // namespace

// The window at larger text and on small or scaled screens: the layout grows
// with the text in its own proportions, and the window opens on the screen.
class ScalingTest : public QObject {
  Q_OBJECT

 private slots:
  // (Measured before any test's window opens.)
  void initTestCase() { DefaultTextSize(); }
  void init() { SKIP_UNLESS_PATHS_AGREE(); }

  // The application's font and a style sheet's, at the desktop's size and
  // larger, at the start, at the prompt and at the question; and faces of
  // other proportions: one wider at the same height, one taller but
  // narrower, and a smaller text, which leaves the layout as it is.
  void layoutGrowsWithText_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<double>("times");
    QTest::addColumn<int>("spacing");  // of its letters, in percent
    // The row's name is built as a QString: GCC 12, optimizing, cannot see that `how`
    // is never null, and warns of a "%s" given one (-Wformat-overflow).
    for (const QString& how : {QStringLiteral("application font"), QStringLiteral("style sheet")}) {
      for (double times : {1.0, 1.125, 1.25, 1.5, 2.0}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 %2x").arg(how).arg(times)))
            << how << times << 100;
      }
    }
    const QString font = QStringLiteral("application font");
    QTest::newRow("a wider face") << font << 1.0 << 150;
    QTest::newRow("a taller, narrower face") << font << 1.5 << 60;
    QTest::newRow("a smaller text") << font << 0.75 << 100;
  }
  void layoutGrowsWithText() {
    QFETCH(QString, how);
    QFETCH(double, times);
    QFETCH(int, spacing);
    const TextSize size(how, times, spacing);
    // A face of other proportions grows the layout by its own measure.
    const double scale = spacing == 100 ? ExpectedScale(times) : 0.0;
    WindowDriver driver;
    CheckLayout(driver, scale);
    if (QTest::currentTestFailed()) return;
    driver.ReachPrompt();
    CheckLayout(driver, scale);
    if (QTest::currentTestFailed()) return;
    WindowDriver::Type(QStringLiteral("w"));
    WindowDriver::Press(Qt::Key_Return);
    driver.Tick(
        vorquat::testing::TicksAfter(vorquat::testing::PromptState(), vorquat::testing::On::kWon));
    QCOMPARE(driver.button("bu0")->text(), QStringLiteral("Yes"));
    CheckLayout(driver, scale);
  }

  // How large the text is, against the layout's own: its line height against
  // 14 pixels, and each fixed text's width against its width in the layout's
  // font (12-pixel DejaVu Sans), rounded up to whole pixels, whichever is
  // largest. Faces of other proportions: letters spaced wider by a pixel or
  // more each, which makes the text with the narrowest letters (the Enter
  // key's first line) the widest against its own; and half as wide again.
  void textSizeIsTheLargestMeasure_data() {
    QTest::addColumn<int>("type");  // QFont::SpacingType
    QTest::addColumn<double>("spacing");
    QTest::newRow("a pixel more between letters") << int(QFont::AbsoluteSpacing) << 1.0;
    QTest::newRow("3 pixels more between letters") << int(QFont::AbsoluteSpacing) << 3.0;
    QTest::newRow("letters half as wide again") << int(QFont::PercentageSpacing) << 150.0;
  }
  void textSizeIsTheLargestMeasure() {
    QFETCH(int, type);
    QFETCH(double, spacing);
    QFont layoutFont(QStringLiteral("DejaVu Sans"));
    layoutFont.setPixelSize(12);
    if (QFontInfo(layoutFont).family() != QLatin1String("DejaVu Sans"))
      QSKIP("the layout's own font, DejaVu Sans, is not installed here");
    QFont font = QApplication::font();
    if (QFontInfo(font).family() != QLatin1String("DejaVu Sans"))
      QSKIP("the desktop's font is not DejaVu Sans here");
    font.setLetterSpacing(QFont::SpacingType(type), spacing);
    const QFont before = QApplication::font();
    QApplication::setFont(font);
    const auto back = qScopeGuard([&] { QApplication::setFont(before); });
    WindowDriver driver;
    // Every text the layout places at a fixed width, as the window shows it
    // at the question.
    const char* const fixed[] = {"Things the user doesn't usually see",
                                 "Current State ID",
                                 "Terms Done",
                                 "Press the Enter key after",
                                 "any answers are entered,",
                                 "to say \"answer complete\"",
                                 "Help",
                                 "Credits",
                                 "Yes",
                                 "No"};
    const QFontMetricsF ownMetrics(layoutFont, driver.window.get());
    const QFontMetricsF metrics(driver.window->font(), driver.window.get());
    double expected = metrics.height() / 14;
    for (const char* text : fixed) {
      const QString line = QString::fromLatin1(text);
      expected = std::max(expected, metrics.horizontalAdvance(line) /
                                        std::ceil(ownMetrics.horizontalAdvance(line)));
    }
    QCOMPARE(LayoutScaleOf(driver)->TextSize(), expected);
  }

  // The desktop's text grows while the game runs (Qt hands the window the
  // desktop's new font as it hands it an application font): the window
  // grows with it, is placed again, and goes back. The transcript's own zoom
  // has no say in it.
  void followsAChangeOfFont_data() {
    QTest::addColumn<int>("zoomed");  // points the player zoomed the transcript in first
    QTest::addColumn<double>("times");
    QTest::newRow("the transcript at the window's size") << 0 << 1.5;
    QTest::newRow("the transcript zoomed in") << 10 << 1.5;
    // Taller than the screen on any default face: fitted to it, and the
    // compositor's answers to the sizes asked for before do not stand.
    QTest::newRow("the window too tall for the screen") << 0 << 2.0;
  }
  void followsAChangeOfFont() {
    QFETCH(int, zoomed);
    QFETCH(double, times);
    WindowDriver driver;
    driver.ReachPrompt();
    for (int i = 0; i < zoomed; ++i) WindowDriver::Press(Qt::Key_Plus, Qt::ControlModifier);
    {
      const TextSize size(QStringLiteral("application font"), times);
      QTRY_VERIFY(ScaleOf(driver) > ExpectedScale(1.0));
      CheckLayout(driver, ExpectedScale(times));
      if (QTest::currentTestFailed()) return;
      CheckPlacement(driver);
      if (QTest::currentTestFailed()) return;
    }
    QTRY_COMPARE(ScaleOf(driver), ExpectedScale(1.0));
    CheckLayout(driver, ExpectedScale(1.0));
    if (QTest::currentTestFailed()) return;
    CheckPlacement(driver);
  }

  // The desktop's own font, however it was set from outside (the GTK 3
  // platform theme, KDE's settings, QT_FONT_DPI): VORQUAT_TEXT_TIMES says
  // how much larger than the default it is.
  void desktopFont() {
    const QByteArray given = qgetenv("VORQUAT_TEXT_TIMES");
    if (given.isEmpty()) QSKIP("the desktop's font is its default here");
    const double times = given.toDouble();
    QFont layoutFont(QStringLiteral("Sans Serif"));
    layoutFont.setPixelSize(12);
    // The desktop's setting reached Qt: its text is that much larger.
    const double measured =
        QFontMetricsF(QApplication::font()).height() / QFontMetricsF(layoutFont).height();
    QVERIFY2(
        std::abs(measured - times) < 0.1 * times,
        qPrintable(QStringLiteral("%1, %2x").arg(QApplication::font().toString()).arg(measured)));
    WindowDriver driver;
    CheckLayout(driver, times);
    if (QTest::currentTestFailed()) return;
    CheckPlacement(driver);
    if (QTest::currentTestFailed()) return;
    driver.ReachPrompt();
    CheckLayout(driver, times);
    if (const QByteArray path = qgetenv("VORQUAT_SCREENSHOT"); !path.isEmpty()) {
      driver.Tick(0);
      QTest::qWait(300);
      QVERIFY(driver.window->screen()->grabWindow(0).save(QString::fromLocal8Bit(path)));
    }
  }

  // Where the window opens, at the default text and larger, and on a screen
  // part of which a panel keeps.
  void placement_data() {
    QTest::addColumn<double>("times");
    QTest::addColumn<int>("panel");  // pixels high along the bottom edge
    for (double times : {1.0, 1.25, 1.5, 2.0, 3.0}) QTest::addRow("%gx", times) << times << 0;
    for (double times : {1.5, 3.0}) QTest::addRow("%gx beside a panel", times) << times << 64;
  }
  void placement() {
    QFETCH(double, times);
    QFETCH(int, panel);
#if QT_CONFIG(xcb) && defined(VORQUAT_TEST_XCB)
    std::optional<BottomPanel> bottomPanel;
    if (panel > 0 && X11()) {
      const QScreen* screen = QGuiApplication::primaryScreen();
      bottomPanel.emplace(panel);
      QTRY_COMPARE_WITH_TIMEOUT(screen->availableGeometry().height(),
                                screen->geometry().height() - panel, kWindowManagerMs);
    }
#endif
    if (panel > 0 && QGuiApplication::primaryScreen()->availableGeometry() ==
                         QGuiApplication::primaryScreen()->geometry())
      QSKIP("a panel is put on an X11 desktop only");
    const TextSize size(QStringLiteral("application font"), times);
    WindowDriver driver;
    CheckPlacement(driver);
  }

  // A window manager that frames the window only after the program gave up
  // waiting for it (one started late, or starved on a loaded machine) has
  // the window placed again, its frame counted: at a text large enough that
  // the frame's title bar makes the window too tall for the screen.
  void framedLate() {
    const QStringList wm =
        QProcess::splitCommand(QString::fromLocal8Bit(qgetenv("VORQUAT_LATE_WM")));
    if (wm.isEmpty()) QSKIP("a desktop whose window manager the test starts");
    const TextSize size(QStringLiteral("application font"), 1.5);
    WindowDriver driver;
    QTRY_VERIFY_WITH_TIMEOUT(LayoutScaleOf(driver)->Placed(), kWindowManagerMs);
    QVERIFY(driver.window->windowHandle()->frameMargins().isNull());
    QProcess manager;
    manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    manager.start(wm.first(), wm.mid(1));
    QVERIFY(manager.waitForStarted());
    const auto stop = qScopeGuard([&manager] {
      manager.terminate();
      manager.waitForFinished();
    });
    QTRY_VERIFY_WITH_TIMEOUT(!driver.window->windowHandle()->frameMargins().isNull(),
                             kWindowManagerMs);
    CheckPlacement(driver);
  }

  // Fitted to the screen, the window's frame stays on it in the screen's own
  // pixels: on a screen scaled by a fraction Qt rounds each of the frame's
  // edges, so that the frame can be a pixel larger than its margins say,
  // and the window's size decides where that pixel goes. Each size the
  // transcript can be given near the fit, the window placed for it.
  void framedWhole() {
#if QT_CONFIG(xcb) && defined(VORQUAT_TEST_XCB)
    if (!X11()) QSKIP("the frame is read from the X server");
    WindowDriver driver;
    auto* scale = const_cast<LayoutScale*>(LayoutScaleOf(driver));
    QTRY_VERIFY2_WITH_TIMEOUT(scale->Placed(), qPrintable(WhereItStands(driver)), kWindowManagerMs);
    const QWindow* handle = driver.window->windowHandle();
    if (handle->frameMargins().isNull()) QSKIP("no window manager frames the window");
    QWidget* transcript = driver.transcript();
    const QSize fitted = transcript->size();
    if (fitted.height() >= WholeTranscriptAt(ScaleOf(driver)))
      QSKIP("the window fits this screen as it is");
    const auto onScreen = [&](const QString& how) {
      QTRY_VERIFY2_WITH_TIMEOUT(scale->Place(), qPrintable(WhereItStands(driver)),
                                kWindowManagerMs);
      // Qt can take a request as done before the window manager has done
      // it: the frame counts once it has stood still for a quarter second.
      QRect frame = DeviceFrame(handle);
      for (int still = 0, checks = 0; still < 5 && checks < 100; ++checks) {
        QTest::qWait(50);
        const QRect now = DeviceFrame(handle);
        still = now == frame ? still + 1 : 0;
        frame = now;
      }
      QVERIFY2(DeviceScreen().contains(frame),
               qPrintable(QStringLiteral("%1: the frame %2x%3 at %4,%5")
                              .arg(how)
                              .arg(frame.width())
                              .arg(frame.height())
                              .arg(frame.x())
                              .arg(frame.y())));
    };
    for (int less : {0, 1, 2, 3}) {
      const QString how = QStringLiteral("the transcript %1 less").arg(less);
      transcript->resize(fitted - QSize(0, less));
      onScreen(how);
      if (QTest::currentTestFailed()) return;
      // And moved a pixel down and right by the window manager, as its own
      // placing of a new window can leave it.
      const QRect frame = DeviceFrame(handle);
      const uint32_t to[] = {static_cast<uint32_t>(frame.x() + 1),
                             static_cast<uint32_t>(frame.y() + 1)};
      xcb_configure_window(X11(), static_cast<xcb_window_t>(handle->winId()),
                           XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
      xcb_flush(X11());
      QTRY_COMPARE(DeviceFrame(handle).topLeft(), frame.topLeft() + QPoint(1, 1));
      onScreen(how + QStringLiteral(", moved a pixel"));
      if (QTest::currentTestFailed()) return;
    }
#else
    QSKIP("the frame is read from the X server");
#endif
  }

  // A player who resizes the window the moment it opens, while it is still
  // being placed, keeps that size: the program asks for its size once, and
  // again only while the window is too large for the screen.
  void aPlayersSizeStands() {
#if QT_CONFIG(xcb) && defined(VORQUAT_TEST_XCB)
    if (!X11()) QSKIP("resized from outside on X11 only");
    // (On a screen too small for it, the window is fitted to it first, once
    // its frame is known.)
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    if (kWindowLayout.width() + 50 > room.width() || kWindowLayout.height() + 50 > room.height())
      QSKIP("the window does not fit this screen as it is");
    // As a player's drag of the frame does: the window manager resizes the
    // window, here as soon as it first shows.
    const QSize players(500, 400);
    struct ResizeOnShow : QObject {
      QSize size;
      bool done = false;
      bool eventFilter(QObject* watched, QEvent* event) override {
        if (!done && event->type() == QEvent::Expose && watched->isWindowType()) {
          auto* window = static_cast<QWindow*>(watched);
          if (window->isTopLevel() && window->title().startsWith(QLatin1String("pk4v_vorquat"))) {
            done = true;
            const double ratio = window->devicePixelRatio();
            const uint32_t pixels[] = {static_cast<uint32_t>(std::lround(size.width() * ratio)),
                                       static_cast<uint32_t>(std::lround(size.height() * ratio))};
            xcb_configure_window(X11(), static_cast<xcb_window_t>(window->winId()),
                                 XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, pixels);
            xcb_flush(X11());
          }
        }
        return false;
      }
    } resize;
    resize.size = players;
    qApp->installEventFilter(&resize);
    WindowDriver driver;
    QTRY_VERIFY(resize.done);
    QTRY_VERIFY_WITH_TIMEOUT(LayoutScaleOf(driver)->Placed(), kWindowManagerMs);
    qApp->removeEventFilter(&resize);
    QTRY_COMPARE(driver.window->size(), players);
    QTest::qWait(200);  // (a resize back would come at the next check)
    QCOMPARE(driver.window->size(), players);
#else
    QSKIP("resized from outside on X11 only");
#endif
  }

  // At twice the text the window is too large for the screen, and the
  // transcript gives up size. Then the window system has its say: sets the
  // window to a size too large for the screen behind the widget's back (a
  // window manager's older answer): asked again, but on Windows, which
  // answers every request the same; or the player sizes it, and that size
  // stands, once placed, and as the window is hidden and shown again; and
  // standing where it should, the window is placed.
  void theWindowSystemsWord_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("a size too large behind the widget's back")
        << QStringLiteral("too large behind its back");
    QTest::newRow("the player's size") << QStringLiteral("player's");
    QTest::newRow("the player's size, hidden and shown again")
        << QStringLiteral("player's, shown again");
    QTest::newRow("placed") << QStringLiteral("placed");
  }
  void theWindowSystemsWord() {
    QFETCH(QString, what);
    if (OnWayland()) QSKIP("the compositor sizes and places the window");
    const TextSize size(QStringLiteral("application font"), 2.0);
    WindowDriver driver;
    auto* scale = const_cast<LayoutScale*>(LayoutScaleOf(driver));
    QTRY_VERIFY2_WITH_TIMEOUT(scale->Placed(), qPrintable(WhereItStands(driver)), kWindowManagerMs);
    QWindow* handle = driver.window->windowHandle();
    const QSize room = driver.window->screen()->availableGeometry().size();
    const QSize asked = handle->size();
    if (driver.transcript()->height() >= WholeTranscriptAt(ScaleOf(driver)))
      QSKIP("the screen is not smaller than the window here");
    if (what == QLatin1String("placed")) {
      QVERIFY2(scale->Place(), qPrintable(WhereItStands(driver)));
      return;
    }
    if (what == QLatin1String("too large behind its back")) {
      handle->resize(room + QSize(100, 100));
      scale->Place();
      QCoreApplication::processEvents();
      const QSize expected = OnWindows() ? handle->size() : asked;
      QTRY_COMPARE(handle->size(), expected);
      // The widget with it: on Windows, Windows' fit of it, which no event tells.
      QCOMPARE(driver.window->size(), expected);
      return;
    }
    const QSize players = room - QSize(50, 50);
    handle->resize(players);
    QTRY_COMPARE(driver.window->size(), players);
    QVERIFY(scale->Place());
    if (what == QLatin1String("player's, shown again")) {
      driver.window->hide();
      driver.window->show();
    }
    QCoreApplication::processEvents();
    QCOMPARE(handle->size(), players);
    QCOMPARE(driver.window->size(), players);
    QVERIFY(scale->Placed());
  }

  // The window opens whole: at the moment it is shown, before any event, it
  // holds the transcript with the layout's margins round it, the transcript
  // having given up what the screen has no room for. (Not a window at its
  // full size round a transcript made smaller, until the next check.)
  void opensWhole_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<double>("times");
    const QString font = QStringLiteral("application font");
    QTest::newRow("1x") << font << 1.0;
    QTest::newRow("2x, too large for the screen") << font << 2.0;
    QTest::newRow("a style sheet's 2x") << QStringLiteral("style sheet") << 2.0;
  }
  void opensWhole() {
    QFETCH(QString, how);
    QFETCH(double, times);
    const TextSize size(how, times);
    Tpk4v_vorquat_f1 window;
    window.findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    window.show();
    // The widget is as large as the window the window system made.
    if (window.windowHandle()) QCOMPARE(window.windowHandle()->size(), window.size());
    CheckMargins(&window, LayoutScaleOf(window)->Factor(), 0);
    LetTheLastFrameComeBack();
  }

  // A style sheet's font while the game runs: the window grows with it and
  // goes back.
  void followsAStyleSheet() {
    WindowDriver driver;
    driver.ReachPrompt();
    {
      const TextSize size(QStringLiteral("style sheet"), 1.5);
      QTRY_VERIFY(ScaleOf(driver) > ExpectedScale(1.0));
      CheckLayout(driver, ExpectedScale(1.5));
      if (QTest::currentTestFailed()) return;
    }
    QTRY_COMPARE(ScaleOf(driver), ExpectedScale(1.0));
    CheckLayout(driver, ExpectedScale(1.0));
  }

  // Ctrl+Plus, Ctrl+Minus and Ctrl+0 from the field or the transcript, and
  // Ctrl and the wheel: the transcript's text grows and shrinks, the view
  // keeps showing the newest line, or the oldest where the player scrolled
  // back to it, and nothing else changes (the focus, the caret, the text), so
  // a screen reader hears nothing of it.
  void zoom_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("steps");          // points larger; 0 for the window's own size
    QTest::addColumn<bool>("scrolledBack");  // by the wheel, to the first line
    const int ctrl = Qt::ControlModifier;
    for (const char* focus : {"eUserInput", "meShowUser"}) {
      const auto row = [focus](const char* keys, int key, int modifiers, int steps,
                               bool scrolledBack = false) {
        QTest::addRow("%s in %s%s", keys, focus, scrolledBack ? ", scrolled back" : "")
            << QString::fromLatin1(focus) << key << modifiers << steps << scrolledBack;
      };
      row("Ctrl+Plus", Qt::Key_Plus, ctrl, 1);
      row("Ctrl+Equal", Qt::Key_Equal, ctrl, 1);
      row("Ctrl+keypad Plus", Qt::Key_Plus, ctrl | Qt::KeypadModifier, 1);
      row("Ctrl+Minus", Qt::Key_Minus, ctrl, -1);
      row("Ctrl+keypad Minus", Qt::Key_Minus, ctrl | Qt::KeypadModifier, -1);
      row("Ctrl+0", Qt::Key_0, ctrl, 0);
      row("Ctrl+wheel up", 0, ctrl, 1);
      row("Ctrl+wheel down", 0, ctrl, -1);
      row("Ctrl+Plus", Qt::Key_Plus, ctrl, 1, true);
      row("Ctrl+Minus", Qt::Key_Minus, ctrl, -1, true);
      row("Ctrl+0", Qt::Key_0, ctrl, 0, true);
      row("Ctrl+wheel down", 0, ctrl, -1, true);
    }
  }
  void zoom() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, steps);
    QFETCH(bool, scrolledBack);
    WindowDriver driver;
    QPlainTextEdit* transcript = driver.transcript();
    QScrollBar* bar = transcript->verticalScrollBar();
    // Several screens of text, however much the paths print: rounds played
    // on (G) until the transcript is three screens long.
    driver.ReachPrompt();
    using vorquat::testing::On;
    const int ticks = vorquat::testing::TicksAfter(vorquat::testing::PromptState(), On::kGoOn);
    for (int round = 0; round < 50 && bar->maximum() < 2 * bar->pageStep(); ++round) {
      WindowDriver::Type(QStringLiteral("g"));
      WindowDriver::Press(Qt::Key_Return);
      driver.Tick(ticks);
    }
    QVERIFY2(bar->maximum() >= 2 * bar->pageStep(),
             qPrintable(QStringLiteral("50 rounds played on left %1 lines past a screen of %2")
                            .arg(bar->maximum())
                            .arg(bar->pageStep())));
    driver.control(focus.toLatin1().constData())->setFocus();
    QCOMPARE(bar->value(), bar->maximum());
    // A notch of the wheel over the transcript, as the platform delivers it.
    QWidget* viewport = transcript->viewport();
    const auto turnWheel = [viewport](int notches, Qt::KeyboardModifiers with) {
      const QPointF at = viewport->rect().center();
      QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                        Qt::NoButton, with, Qt::NoScrollPhase, false);
      QApplication::sendEvent(viewport, &wheel);
    };
    for (int notch = 0; scrolledBack && bar->value() > 0 && notch < 200; ++notch)
      turnWheel(1, Qt::NoModifier);
    if (scrolledBack) QCOMPARE(bar->value(), 0);
    const double own = transcript->font().pointSizeF();
    if (steps == 0) {  // back from two steps larger
      WindowDriver::Press(Qt::Key_Plus, Qt::ControlModifier);
      WindowDriver::Press(Qt::Key_Plus, Qt::ControlModifier);
      QCOMPARE(transcript->font().pointSizeF(), own + 2);
    }
    const QString text = transcript->toPlainText();
    const int caret = transcript->textCursor().position();
    QWidget* focused = QApplication::focusWidget();

    static QList<QAccessible::Event> heard;
    heard.clear();
    const bool wasActive = QAccessible::isActive();
    QAccessible::installUpdateHandler([](QAccessibleEvent* event) { heard << event->type(); });
    QAccessible::setActive(true);
    if (key != 0) {
      QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    } else {
      turnWheel(steps, Qt::KeyboardModifiers(modifiers));
    }
    QCoreApplication::processEvents();
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::setActive(wasActive);

    QCOMPARE(transcript->font().pointSizeF(), own + steps);
    if (steps == 0) QCOMPARE(transcript->font(), driver.window->font());
    QCOMPARE(bar->value(), scrolledBack ? 0 : bar->maximum());
    // The newest line shows, at the new size (the range alone can be the
    // old size's until the transcript lays its lines out anew).
    QTextCursor end(transcript->document());
    end.movePosition(QTextCursor::End);
    const QRect last = transcript->cursorRect(end);
    const QRect view = transcript->viewport()->rect();
    QVERIFY2(scrolledBack || view.contains(last),
             qPrintable(QStringLiteral("the last line at %1 in a view %2 high, at %3 of %4")
                            .arg(last.y())
                            .arg(view.height())
                            .arg(bar->value())
                            .arg(bar->maximum())));
    QCOMPARE(transcript->toPlainText(), text);
    QCOMPARE(transcript->textCursor().position(), caret);
    QCOMPARE(QApplication::focusWidget(), focused);
    for (QAccessible::Event event : heard) {
      QVERIFY2(event != QAccessible::Focus && event != QAccessible::TextInserted &&
                   event != QAccessible::TextRemoved && event != QAccessible::TextUpdated &&
                   event != QAccessible::TextCaretMoved && event != QAccessible::Alert &&
                   event != QAccessible::NameChanged,
               qPrintable(QStringLiteral("accessibility event 0x%1").arg(event, 0, 16)));
    }

    // The next block lands in view at the new size, wherever the view was,
    // and the view is at the very end, where the next zoom keeps it: the
    // game is at the prompt by now, and prints on once the player goes on.
    QCOMPARE(driver.state(), vorquat::testing::PromptState());
    driver.input()->setFocus();
    WindowDriver::Type(QStringLiteral("g"));
    WindowDriver::Press(Qt::Key_Return);
    const qsizetype lines = driver.LineCount();
    for (int tick = 0; tick < 50 && driver.LineCount() == lines; ++tick) driver.Tick();
    QVERIFY2(driver.LineCount() > lines, "no block printed in 50 ticks");
    QCOMPARE(bar->value(), bar->maximum());
  }

  // Ctrl+0 puts the transcript back at the window's own size, however the
  // program's text was made larger (an application font, a style sheet's),
  // and from then on the transcript follows the window's text again as the
  // desktop changes it.
  void zoomBackFollowsTheWindow_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("application font") << QStringLiteral("application font");
    QTest::newRow("style sheet") << QStringLiteral("style sheet");
  }
  void zoomBackFollowsTheWindow() {
    QFETCH(QString, how);
    const double base = QApplication::font().pointSizeF();
    std::optional<TextSize> size;
    size.emplace(how, 1.5);
    WindowDriver driver;
    QPlainTextEdit* transcript = driver.transcript();
    const double own = driver.window->font().pointSizeF();
    QCOMPARE(own, 1.5 * base);
    QCOMPARE(transcript->font().pointSizeF(), own);
    WindowDriver::Press(Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(transcript->font().pointSizeF(), own + 1);
    WindowDriver::Press(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(transcript->font().pointSizeF(), own);
    QCOMPARE(transcript->font(), driver.window->font());
    size.reset();
    size.emplace(how, 2.0);
    QTRY_COMPARE(driver.window->font().pointSizeF(), 2.0 * base);
    QCOMPARE(transcript->font(), driver.window->font());
  }

  // The transcript resized (the window fitted to a small screen, the layout
  // scaled): a view that showed the newest line goes on showing it.
  void resizedAtTheEnd_data() {
    QTest::addColumn<QSize>("size");  // times the transcript's, in percent
    QTest::newRow("narrower") << QSize(50, 100);
    QTest::newRow("shorter") << QSize(100, 50);
    QTest::newRow("larger") << QSize(150, 150);
  }
  void resizedAtTheEnd() {
    QFETCH(QSize, size);
    WindowDriver driver;
    driver.ReachPrompt();
    QPlainTextEdit* transcript = driver.transcript();
    QScrollBar* bar = transcript->verticalScrollBar();
    const auto newestShows = [transcript] {
      QTextCursor end(transcript->document());
      end.movePosition(QTextCursor::End);
      return transcript->viewport()->rect().contains(transcript->cursorRect(end));
    };
    transcript->resize(transcript->width() / 3, transcript->height() / 3);
    QCoreApplication::processEvents();
    QVERIFY(bar->maximum() > 0);
    QVERIFY(newestShows());
    transcript->resize(transcript->width() * size.width() / 100,
                       transcript->height() * size.height() / 100);
    QTRY_VERIFY2(newestShows(),
                 qPrintable(QStringLiteral("at %1 of %2").arg(bar->value()).arg(bar->maximum())));
  }

  // The text cannot be zoomed away: a step of a point at a time it goes down
  // to 4 points and no further, from whole and from fractional sizes alike,
  // and back up a step at a time.
  void zoomOutStops_data() {
    QTest::addColumn<double>("times");  // the application's font, times its own
    QTest::newRow("own size") << 1.0;
    QTest::newRow("1.5x") << 1.5;  // Qt's 9 points: 13.5, down to 4.5
  }
  void zoomOutStops() {
    QFETCH(double, times);
    const TextSize size(QStringLiteral("application font"), times);
    WindowDriver driver;
    QPlainTextEdit* transcript = driver.transcript();
    const double own = transcript->font().pointSizeF();
    QCOMPARE(own, QApplication::font().pointSizeF());
    QVERIFY2(own >= 5, qPrintable(QStringLiteral("%1 points leaves no step down").arg(own)));
    QList<double> sizes, expected;
    for (double points = own; sizes.size() < 40;) {
      WindowDriver::Press(Qt::Key_Minus, Qt::ControlModifier);
      sizes << transcript->font().pointSizeF();
      if (points - 1 >= 4) points -= 1;
      expected << points;
    }
    QCOMPARE(sizes, expected);
    WindowDriver::Press(Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(transcript->font().pointSizeF(), expected.last() + 1);
    WindowDriver::Press(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(transcript->font().pointSizeF(), own);
  }

 private:
  // Where the window stands: at its place where it fits there, else wholly on
  // the screen's available area, moved as little as needed, the transcript
  // giving up size when the window is larger than the area.
  static void CheckPlacement(const WindowDriver& driver) {
    QWidget* window = driver.window.get();
    // The window manager frames the window after it shows it.
    QTRY_VERIFY2_WITH_TIMEOUT(LayoutScaleOf(driver)->Placed(), qPrintable(WhereItStands(driver)),
                              kWindowManagerMs);
    const QWindow* handle = window->windowHandle();
    const int slack = SlackOf(window);
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->windowHandle()->frameGeometry();
    // As the window system has it: the widget takes a size it asked for as
    // its own at once, whatever the window manager then made of it.
    const QRect client = handle->geometry();
    const QSize margins = frame.size() - client.size();
    const double scale = ScaleOf(driver);
    const QSize full(At(scale, kWindowLayout.width()), At(scale, kWindowLayout.height()));
    const QRect layout = RectOf(*vorquat::testing::ControlNamed("meShowUser"));
    const QSize transcriptFull(At(scale, layout.right() + 1) - At(scale, layout.x()),
                               At(scale, layout.bottom() + 1) - At(scale, layout.y()));
    const QSize transcript = driver.transcript()->size();
    qInfo("screen %dx%d at %d,%d; frame %dx%d at %d,%d; window %dx%d, scaled %dx%d", area.width(),
          area.height(), area.x(), area.y(), frame.width(), frame.height(), frame.x(), frame.y(),
          client.width(), client.height(), full.width(), full.height());

    // The window keeps its scaled size, unless that is larger than the area;
    // the difference is all the transcript's, and no more than needed.
    for (int d : {0, 1}) {
      const auto along = [d](QSize s) { return d == 0 ? s.width() : s.height(); };
      const int room = along(area.size()) - along(margins);
      const int lost = along(transcriptFull) - along(transcript);
      const int least = along(transcriptFull / 2);
      // A compositor sizes a window that cannot fit as it sees fit.
      if (OnWayland() && along(full) - along(transcriptFull) + least > room) continue;
      // Windows fits a window larger than the screen even so to the screen
      // itself: the transcript at its least, the window no smaller than the room.
      if (OnWindows() && along(full) - along(transcriptFull) + least > room) {
        QVERIFY2(std::abs(lost - (along(transcriptFull) - least)) <= slack,
                 qPrintable(QStringLiteral("the transcript %1 lost").arg(lost)));
        QVERIFY2(along(client.size()) >= room - slack,
                 qPrintable(QStringLiteral("%1 in %2").arg(along(client.size())).arg(room)));
        continue;
      }
      QVERIFY2(std::abs(along(full) - along(client.size()) - lost) <= slack,
               qPrintable(QStringLiteral("%1 lost, the transcript %2")
                              .arg(along(full) - along(client.size()))
                              .arg(lost)));

      if (along(full) <= room) {
        QCOMPARE(lost, 0);
      } else {
        QVERIFY(along(transcript) >= least);
        // (Up to three pixels less on a screen scaled by a fraction: the
        // program keeps one clear of the far edges and counts the frame one
        // larger, for Qt's rounding, which can take one more.)
        if (along(transcript) > least)
          QVERIFY2(along(client.size()) <= room && along(client.size()) >= room - 3 * slack,
                   qPrintable(QStringLiteral("%1 in %2").arg(along(client.size())).arg(room)));
      }
    }
    if (OnWayland()) return;  // the compositor places the window there

    // At its place where it fits there, else moved only as far as needed;
    // its top left stays on the screen even when the rest cannot. The window
    // manager moves the frame when it gets to it. On a screen scaled by a
    // fraction, Qt rounds the frame's pixels to the nearest scaled pixel.
    const auto placed = [&] {
      const QRect now = handle->frameGeometry();
      const auto expected = [](int wanted, int start, int length, int size) {
        return std::max(start, std::min(wanted, start + length - size));
      };
      // (The program keeps a pixel clear of the far edges there, too, and
      // counts the frame a pixel larger than Qt's rounded one.)
      const QPoint place = RectOf(vorquat::testing::WindowControl()).topLeft();
      return std::abs(now.x() - expected(place.x(), area.left(), area.width(), now.width())) <=
                 3 * slack &&
             std::abs(now.y() - expected(place.y(), area.top(), area.height(), now.height())) <=
                 3 * slack;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(placed(),
                              qPrintable(QStringLiteral("frame at %1,%2")
                                             .arg(handle->frameGeometry().x())
                                             .arg(handle->frameGeometry().y())),
                              kWindowManagerMs);
    const QRect now = handle->frameGeometry();
    if (now.width() <= area.width() && now.height() <= area.height())
      QVERIFY(area.adjusted(-slack, -slack, slack, slack).contains(now));
  }

  // The rules of the layout, scaled about `factor` times (0: more than at
  // the default text): every control in the layout's proportions, every
  // label's text whole, no two controls over each other, every caption
  // inside its button, the relations kept.
  static void CheckLayout(const WindowDriver& driver, double factor) {
    QTRY_VERIFY2_WITH_TIMEOUT(LayoutScaleOf(driver)->Placed(), qPrintable(WhereItStands(driver)),
                              kWindowManagerMs);
    const double scale = ScaleOf(driver);
    if (factor == 1.0) {
      QCOMPARE(scale, 1.0);
    } else if (factor == 0.0) {
      QVERIFY2(
          scale > ExpectedScale(1.0),
          qPrintable(
              QStringLiteral("%1, %2 at the default text").arg(scale).arg(ExpectedScale(1.0))));
    } else {
      // Grows with the text: by as much as the text's metrics grew, which
      // hinting puts a little off its point size (the default's 12 pixels
      // are hinted a little larger than the larger sizes).
      QVERIFY2(scale >= 0.9 * factor && scale <= 1.2 * factor,
               qPrintable(QStringLiteral("%1 for %2").arg(scale).arg(factor)));
    }
    const auto at = [scale](int pixels) { return At(scale, pixels); };

    for (const LayoutControl& expected : kControls) {
      if (!expected.parent[0]) continue;  // the window
      QWidget* control = driver.control(expected.objectName);
      QVERIFY2(control, expected.objectName);
      const QRect rect = control->geometry();
      const QString where = QStringLiteral("%1 at %2,%3 %4x%5")
                                .arg(QLatin1String(expected.objectName))
                                .arg(rect.x())
                                .arg(rect.y())
                                .arg(rect.width())
                                .arg(rect.height());
      // In the layout's proportions, its edges scaled where they lie in the
      // window (to the pixel at the default text).
      QPoint origin;  // where the layout puts the control's parent in the window
      if (const LayoutControl* parent = vorquat::testing::ControlNamed(expected.parent);
          parent && parent->parent[0])
        origin = RectOf(*parent).topLeft();
      const QRect in = RectOf(expected).translated(origin);
      QVERIFY2(
          rect.topLeft() == QPoint(at(in.x()), at(in.y())) - QPoint(at(origin.x()), at(origin.y())),
          qPrintable(where));
      if (expected.sizedToText) {
        QVERIFY2(rect.size() == control->sizeHint(), qPrintable(where));
      } else if (control == driver.transcript()) {
        // It gives up size only where the screen is too small for it.
        QVERIFY2(rect.width() <= at(in.right() + 1) - at(in.x()) &&
                     rect.height() <= at(in.bottom() + 1) - at(in.y()),
                 qPrintable(where));
      } else {
        QVERIFY2(rect.width() == at(in.right() + 1) - at(in.x()) &&
                     rect.height() == at(in.bottom() + 1) - at(in.y()),
                 qPrintable(where));
      }
      if (scale == 1.0 && !expected.sizedToText && control != driver.transcript())
        QCOMPARE(rect, RectOf(expected));

      if (auto* label = qobject_cast<QLabel*>(control)) {
        // Its whole text shows: the label holds it, and its parent holds the
        // label (the state's description may run past the status panel, as
        // the layout has it, and is cut off there).
        const QRect text = label->fontMetrics().boundingRect(
            QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, label->text());
        QVERIFY2(label->contentsRect().width() >= text.width() &&
                     label->contentsRect().height() >= text.height(),
                 qPrintable(where));
        auto* parent = label->parentWidget();
        const QRect room = qobject_cast<QFrame*>(parent) ? parent->contentsRect() : parent->rect();
        if (label->objectName() != QLatin1String("laStateString"))
          QVERIFY2(room.contains(rect), qPrintable(where));
      }
      if (auto* button = qobject_cast<QPushButton*>(control)) {
        // Its caption fits inside the button's frame.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect inside =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QSize caption = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        QVERIFY2(inside.width() >= caption.width() && inside.height() >= caption.height(),
                 qPrintable(where + QStringLiteral(", caption %1x%2 in %3x%4")
                                        .arg(caption.width())
                                        .arg(caption.height())
                                        .arg(inside.width())
                                        .arg(inside.height())));
      }
    }

    // No two controls over each other, where they show. Button1 lies across
    // the status panel's bottom edge as the layout asks: only its top shows,
    // inside the panel, and the rest would be below it.
    for (const LayoutControl& a : kControls) {
      for (const LayoutControl& b : kControls) {
        if (!a.parent[0] || !b.parent[0]) continue;
        if (std::string_view(a.objectName) >= std::string_view(b.objectName)) continue;
        QWidget* first = driver.control(a.objectName);
        QWidget* second = driver.control(b.objectName);
        if (first->isAncestorOf(second) || second->isAncestorOf(first)) continue;
        QVERIFY2(!Shown(first).intersects(Shown(second)),
                 qPrintable(QStringLiteral("%1 over %2").arg(a.objectName, b.objectName)));
      }
    }
    QWidget* panel = driver.control("Panel1");
    QWidget* button1 = driver.control("Button1");
    QVERIFY(button1->y() < panel->height() && button1->geometry().bottom() >= panel->height());
    // (Its top a scaled pixel inside, give or take the rounding of its edges
    // and the panel's.)
    QVERIFY2(button1->y() >= panel->height() - at(1) - 1,
             qPrintable(QStringLiteral("Button1 at %1 in a panel %2 high")
                            .arg(button1->y())
                            .arg(panel->height())));

    for (const Relation& relation : kRelations) {
      const QRect control = InWindow(driver.control(relation.control));
      const QRect other = InWindow(driver.control(relation.other));
      const bool holds = relation.lies == Lies::Below ? control.top() > other.bottom()
                                                      : control.left() > other.right();
      QVERIFY2(holds, qPrintable(QStringLiteral("%1 %2 %3")
                                     .arg(relation.control)
                                     .arg(relation.lies == Lies::Below ? "below" : "right of")
                                     .arg(relation.other)));
    }

    // The window holds its controls, and itself the layout's margins round them.
    // (On a screen scaled by a fraction, to a pixel: Qt rounds the window's
    // pixels to the screen's, the transcript's not.)
    CheckMargins(driver.window.get(), scale, SlackOf(driver.window.get()));
  }
};

QTEST_MAIN(ScalingTest)
#include "scaling_test.moc"
