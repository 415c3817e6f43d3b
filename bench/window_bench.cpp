// Measurements of the real window: start-up, time to the prompt, the cost of
// a tick as the transcript grows, idle CPU, memory, and a long paste.
//
// Each figure is one subcommand that prints one line, "name<TAB>value<TAB>unit";
// script/bench runs them in turn and gathers the table.

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "blocks.h"
#include "pk4v_vorquat_u1.h"
#include "process.h"

namespace {

using vorquat::bench::CpuNs;
using vorquat::bench::NowMs;
using vorquat::bench::PeakResidentKb;
using vorquat::bench::ResidentKb;
using vorquat::bench::SpawnAndTime;
using vorquat::testing::Block;
using vorquat::testing::PromptState;
using vorquat::testing::QuestionState;

// The state that fills the transcript: of the states that print on every
// tick they run, the one with the longest block (state 10 today, twelve
// lines), taken from the paths table so that a change of the paths keeps
// the figures' meaning.
int FillingState() {
  int best = -1;
  std::size_t longest = 0;
  for (const vorquat::testing::StateRow& row : vorquat::testing::Paths()) {
    if (row.kind == vorquat::testing::Kind::kPassing && row.block.size() > longest) {
      best = row.state;
      longest = row.block.size();
    }
  }
  return best;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Report(const char* name, double value, const char* unit) {
  std::printf("%s\t%.4g\t%s\n", name, value, unit);
  std::fflush(stdout);
}

// The peers, all of the same size:
//   minimal       an empty window: the peer for start-up and memory;
//   minimal-text  the same with one line of text, to show what drawing any
//                 text at all costs (fonts, shaping, glyph cache);
//   bare-field    one focused field, its caret blinking: the idle peer;
//   bare-timer    the same with a 200 ms timer whose slot does nothing, to
//                 show what the timer's wake-ups alone cost.
std::unique_ptr<QWidget> Peer(const std::string& kind) {
  auto window = std::make_unique<QWidget>();
  window->resize(659, 669);
  if (kind == "minimal-text") {
    (new QLabel(QStringLiteral("Things the user doesn't usually see"), window.get()))->move(8, 8);
  } else if (kind == "bare-field" || kind == "bare-timer") {
    auto* field = new QLineEdit(window.get());
    field->setGeometry(62, 8, 185, 23);
    field->setFocus();
  }
  if (kind == "bare-timer") {
    auto* timer = new QTimer(window.get());
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, [] {});
    timer->start(200);
  }
  return window;
}

QWidget* MakeWindow(const std::string& kind, std::unique_ptr<QWidget>& holder) {
  if (kind == "real") {
    holder = std::make_unique<Tpk4v_vorquat_f1>();
  } else {
    holder = Peer(kind);
  }
  return holder.get();
}

// A wait that did not end as expected spoils the figure: stop there.
void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "window_bench: %s\n", what);
  std::exit(1);
}

Tpk4v_vorquat_f1* Real(QWidget* w) { return static_cast<Tpk4v_vorquat_f1*>(w); }
QTimer* TimerOf(QWidget* w) { return w->findChild<QTimer*>(QStringLiteral("Timer1")); }

void TickNow(QWidget* w) { QMetaObject::invokeMethod(TimerOf(w), "timeout", Qt::DirectConnection); }

void WaitForState(QWidget* w, int state) {
  Require(QTest::qWaitFor([&] { return Real(w)->session().bState == state; }, 10000),
          "the flow did not reach the state");
}

// Prints the monotonic time of the first paint of the window, then quits.
int StartupChild(const std::string& kind) {
  std::unique_ptr<QWidget> holder;
  QWidget* window = MakeWindow(kind, holder);
  struct FirstPaint : QObject {
    QWidget* window;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint && o == window) {
        std::printf("%.6f\n", NowMs());
        std::fflush(stdout);
        std::_Exit(0);  // the measurement ends here; no tear-down to time
      }
      return false;
    }
  } filter;
  filter.window = window;
  qApp->installEventFilter(&filter);
  window->show();
  return QApplication::exec();
}

int Startup(const char* self, int runs) {
  std::vector<double> real, minimal, text;
  for (int i = 0; i < runs; ++i) {  // in turn, so that all see the same machine
    real.push_back(SpawnAndTime(self, "real"));
    minimal.push_back(SpawnAndTime(self, "minimal"));
    text.push_back(SpawnAndTime(self, "minimal-text"));
  }
  Report("startup_real_ms", Median(real), "ms");
  Report("startup_minimal_ms", Median(minimal), "ms");
  Report("startup_minimal_text_ms", Median(text), "ms");
  return 0;
}

// The prompt is due on its tick of the start-up walk, 200 ms apart; the
// margin is for the first tick's own work and the event loop's start.
constexpr double kTickMs = 200;
constexpr double kPromptMarginMs = 20;

// The prompt's last line (its block ends with an empty line).
QString PromptLastLine() {
  const vorquat::testing::Lines& block = Block(PromptState());
  return QString::fromStdString(block.size() >= 2 ? block[block.size() - 2] : block.back());
}

int TimeToPrompt(int runs) {
  const QString last_line = PromptLastLine();
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer clock;
    clock.start();
    auto window = std::make_unique<Tpk4v_vorquat_f1>();  // FormCreate runs here
    window->show();
    auto* transcript = window->findChild<QPlainTextEdit*>(QStringLiteral("meShowUser"));
    const bool prompted = QTest::qWaitFor(
        [&] {
          return window->session().bState == PromptState() &&
                 transcript->document()->lastBlock().previous().text() == last_line;
        },
        10000);
    Require(prompted, "no prompt");
    times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  Report("time_to_prompt_ms", Median(times), "ms");
  Report("time_to_prompt_target_ms", vorquat::testing::TicksToPrompt() * kTickMs + kPromptMarginMs,
         "ms");
  return 0;
}

// One block-printing tick (state 10's twelve lines) and the repaint it causes.
double TickCostUs(std::size_t lines) {
  auto window = std::make_unique<Tpk4v_vorquat_f1>();
  TimerOf(window.get())->stop();
  window->show();
  Require(QTest::qWaitForWindowExposed(window.get()), "the window was not shown");
  vorquat::Session& session = window->session();
  // Fill through the real append path, a block a tick.
  const int filler = FillingState();
  Require(filler >= 0, "no state in the paths table prints on every tick");
  for (std::size_t filled = 0; filled < lines; filled += Block(filler).size()) {
    session.bState = static_cast<std::uint8_t>(filler);
    TickNow(window.get());
  }
  QCoreApplication::processEvents();
  std::vector<double> samples;
  for (int i = 0; i < 200; ++i) {
    session.bState = static_cast<std::uint8_t>(filler);
    const double start = NowMs();
    TickNow(window.get());
    QCoreApplication::processEvents();  // the repaint that the append asks for
    samples.push_back((NowMs() - start) * 1000);
  }
  return Median(samples);
}

int TickCost() {
  const double at0 = TickCostUs(0);
  const double at100k = TickCostUs(100'000);
  const double at1m = TickCostUs(1'000'000);
  Report("tick_us_at_0_lines", at0, "us");
  Report("tick_us_at_100k_lines", at100k, "us");
  Report("tick_us_at_1m_lines", at1m, "us");
  return 0;
}

// CPU used while waiting: in state 3 or 7 of the real window, or a bare
// window with one focused field (its caret blinks) and no timer.
int Idle(const std::string& kind, int seconds) {
  std::unique_ptr<QWidget> holder;
  const bool real = kind == "state3" || kind == "state7";
  QWidget* window = MakeWindow(real ? "real" : kind, holder);
  window->show();
  window->activateWindow();
  Require(QTest::qWaitForWindowActive(window), "the window was not activated");
  if (real) {
    WaitForState(window, PromptState());
    QTest::qWait(300);  // the prompt's tick is over
    if (kind == "state7") {
      QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("w"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      WaitForState(window, QuestionState());
      QTest::qWait(300);
    }
  }
  const double cpu_before = CpuNs();
  const double wall_before = NowMs();
  QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
  QApplication::exec();
  const double cpu_ms = (CpuNs() - cpu_before) / 1e6;
  const double wall_ms = NowMs() - wall_before;
  std::string name = "idle_" + kind + "_percent";
  std::replace(name.begin(), name.end(), '-', '_');
  Report(name.c_str(), 100 * cpu_ms / wall_ms, "% of a core");
  return 0;
}

// The peak resident memory, in KiB. A window at rest has freed little of
// what it ever held, so its peak lies between what is resident now and
// twice that; a virtual size read in its place is many times as large, and
// stops the run here.
double PeakResident() {
  // What is resident first: the peak, read after, is never below it.
  const long now = ResidentKb();
  const long peak = PeakResidentKb();
  if (now <= 0 || peak < now || peak > 2 * now) {
    std::fprintf(stderr,
                 "window_bench: a peak of %ld KiB with %ld KiB resident is no resident peak\n",
                 peak, now);
    std::exit(1);
  }
  return static_cast<double>(peak);
}

int Memory(bool perLine) {
  std::unique_ptr<QWidget> holder;
  QWidget* window = MakeWindow("real", holder);
  window->show();
  WaitForState(window, PromptState());
  QTest::qWait(300);
  Report("peak_rss_at_prompt_kb", PeakResident(), "KiB");
  if (!perLine) return 0;

  // Resident bytes a transcript line adds, through the real append path.
  TimerOf(window)->stop();
  vorquat::Session& session = Real(window)->session();
  auto* transcript = window->findChild<QPlainTextEdit*>(QStringLiteral("meShowUser"));
  const long before = ResidentKb();
  const int blocks_before = transcript->document()->blockCount();
  const int filler = FillingState();
  Require(filler >= 0, "no state in the paths table prints on every tick");
  while (transcript->document()->blockCount() - blocks_before < 1'000'000) {
    session.bState = static_cast<std::uint8_t>(filler);
    TickNow(window);
  }
  QCoreApplication::processEvents();
  const long after = ResidentKb();
  const int added = transcript->document()->blockCount() - blocks_before;
  Report("rss_bytes_per_line", 1024.0 * static_cast<double>(after - before) / added, "bytes");
  // Its lines, as the player reads them.
  double characters = 0;
  for (const std::string& line : Block(filler)) characters += static_cast<double>(line.size());
  Report("text_bytes_per_line", characters / static_cast<double>(Block(filler).size()), "bytes");
  return 0;
}

int MemoryPeer(const std::string& kind) {
  std::unique_ptr<QWidget> holder;
  QWidget* window = MakeWindow(kind, holder);
  window->show();
  Require(QTest::qWaitForWindowExposed(window), "the window was not shown");
  QTest::qWait(1500);  // as long as the real window takes to its prompt
  Report(kind == "minimal" ? "peak_rss_minimal_kb" : "peak_rss_minimal_text_kb", PeakResident(),
         "KiB");
  return 0;
}

// A megabyte pasted into the field at the prompt: the longest gap between
// two ticks around it.
int Paste() {
  auto window = std::make_unique<Tpk4v_vorquat_f1>();
  window->show();
  window->activateWindow();
  Require(QTest::qWaitForWindowActive(window.get()), "the window was not activated");
  WaitForState(window.get(), PromptState());
  std::vector<double> ticks;
  QObject::connect(TimerOf(window.get()), &QTimer::timeout, [&] { ticks.push_back(NowMs()); });
  QTest::qWait(600);
  QGuiApplication::clipboard()->setText(QString(1 << 20, u'w'));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::qWait(1000);
  double longest = 0;
  for (std::size_t i = 1; i < ticks.size(); ++i)
    longest = std::max(longest, ticks[i] - ticks[i - 1]);
  Report("paste_longest_tick_gap_ms", longest, "ms");
  return 0;
}

// The real timer's pace while the game waits at the prompt: the median gap
// between two ticks and the one farthest from the 200 ms asked for.
int Pace(int ticks) {
  auto window = std::make_unique<Tpk4v_vorquat_f1>();
  window->show();
  WaitForState(window.get(), PromptState());
  std::vector<double> at;
  QObject::connect(TimerOf(window.get()), &QTimer::timeout, [&] { at.push_back(NowMs()); });
  while (at.size() <= static_cast<std::size_t>(ticks)) QTest::qWait(50);
  std::vector<double> gaps;
  double farthest = 0;
  for (std::size_t i = 1; i < at.size(); ++i) {
    gaps.push_back(at[i] - at[i - 1]);
    farthest = std::max(farthest, std::abs(gaps.back() - 200));
  }
  Report("tick_gap_median_ms", Median(gaps), "ms");
  Report("tick_gap_farthest_from_200_ms", farthest, "ms");
  return 0;
}

constexpr const char* kUsage =
    "usage: window_bench FIGURE [ARGS], one line \"name<TAB>value<TAB>unit\" a figure:\n"
    "  startup [runs]       start-up to first paint, the window and its peers (10 runs)\n"
    "  prompt [runs]        time from FormCreate to the prompt, and its target (5 runs)\n"
    "  tick                 a block tick with repaint at 0, 100k and 1M lines\n"
    "  idle KIND [seconds]  idle CPU: state3, state7, bare-field or bare-timer (60 s)\n"
    "  memory [lines]       peak resident memory at the prompt; with lines, bytes a line\n"
    "  memory-peer KIND     peak resident memory of minimal or minimal-text\n"
    "  paste                the longest gap between ticks around a 1 MiB paste\n"
    "  pace [ticks]         the real timer's gaps at the prompt (50 ticks)\n";

}  // namespace

int main(int argc, char* argv[]) {
  // The arguments first: listing the figures needs no display.
  const std::string command = argc > 1 ? argv[1] : "";
  const std::string arg = argc > 2 ? argv[2] : "";
  const std::vector<std::string> known = {"startup-child", "startup",     "prompt", "tick", "idle",
                                          "memory",        "memory-peer", "paste",  "pace"};
  if (command.empty() || command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (std::find(known.begin(), known.end(), command) == known.end()) {
    std::fprintf(stderr, "window_bench: no figure \"%s\"\n%s", command.c_str(), kUsage);
    return 2;
  }
  QApplication app(argc, argv);
  if (command == "startup-child") return StartupChild(arg);
  if (command == "startup") return Startup(argv[0], arg.empty() ? 10 : std::stoi(arg));
  if (command == "prompt") return TimeToPrompt(arg.empty() ? 5 : std::stoi(arg));
  if (command == "tick") return TickCost();
  if (command == "idle") return Idle(arg, argc > 3 ? std::stoi(argv[3]) : 60);
  if (command == "memory") return Memory(arg == "lines");
  if (command == "memory-peer") return MemoryPeer(arg.empty() ? "minimal" : arg);
  if (command == "paste") return Paste();
  return Pace(arg.empty() ? 50 : std::stoi(arg));
}
