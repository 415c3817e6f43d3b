// What the player reads, held as text that a reviewer reads: a few scripted
// games played through the flow, tick by tick (tests/flow/golden/*.txt), and
// the table of today's paths for developers (docs/paths.md).
//
//   flow_golden check SOURCE_DIR   fails, naming the first difference, when a
//                                  committed file differs from the flow
//   flow_golden write SOURCE_DIR   writes them anew, for review as a diff
//
// `cmake --build --preset test --target update_golden` runs the second. While
// the flow and the paths table disagree both stop with 77 ("skipped"):
// flow_tests' PathsTable.FlowFollowsIt says where.

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "blocks.h"
#include "paths_check.h"
#include "recording_window.h"
#include "session.h"

namespace {

using namespace vorquat;
using namespace vorquat::testing;

// Plays scripted games against the real Session and turns what happens into text that main either
// writes to disk or compares with the files there. Each Script drives a fresh Game, which ticks
// its Session against a RecordingWindow and notes only what differs between the snapshots taken
// before and after a tick. Outputs gathers those transcripts and the page PathsPage builds from
// Paths(). It makes every text in memory before main opens the first file, so both modes work from
// the same texts.
constexpr const char* kRegenerate = "cmake --build --preset test --target update_golden";

// One game: the flow and a window that remembers, and the text written so far.
class Game {
 public:
  Game() {
    // The window must know the session before StartSession runs: start-up turns the field off, and
    // that call may report an entry back to the session.
    window_.Attach(session_);
    session_.StartSession();
    Note("start-up");
    // With no earlier snapshot, Show prints the panel, the field and the slots in full, so later
    // ticks need to record only changes.
    Show();
  }

  // Ticks until the flow waits for the player: a tick that changes nothing.
  void Play() {
    // The count of ticks runs on over the whole game, waiting tick included. Start-up runs states
    // 0, 12, 11, 17, 10 and 3 on ticks 1 to 6; tick 7 changes nothing and is noted as "tick 7:
    // waits". The limit of 100 ends a flow that never settles, and the line after the loop makes
    // that visible in the file.
    for (int i = 0; i < 100; ++i) {
      const Snapshot before = Take();
      session_.Timer1Timer();
      ++ticks_;
      const Snapshot after = Take();
      if (after == before) {
        out_ << "tick " << ticks_ << ": waits\n";
        return;
      }
      out_ << "tick " << ticks_ << ":\n";
      // The transcript only grows, so its length before the tick is the index of the first line
      // the tick added.
      for (std::size_t line = before.lines; line < window_.transcript.size(); ++line) {
        const std::string& text = window_.transcript[line];
        // An empty line is written as a bare bar, which keeps trailing spaces out of the files.
        out_ << "  |" << (text.empty() ? "" : " ") << text << "\n";
      }
      Show(&before);
    }
    out_ << "(still going after 100 ticks)\n";
  }
  void Enter(const std::string& text) {
    window_.Enter(text);
    Note("the player enters \"" + text + "\"");
  }
  void Click(std::uint8_t slot) {
    // The slot must be 0 to 2: Session::Click ignores a higher one, but the caption lookup here
    // indexes the slots directly.
    Note("the player clicks " + window_.buttons[slot].caption);
    session_.Click(slot);
  }
  std::string Text() const { return out_.str(); }

 private:
  // Everything of the window that counts as a change. Play takes two equal snapshots to mean the
  // flow is waiting, so a new kind of window output must be added here and in Show, or a tick that
  // changes only that would end Play early.
  struct Snapshot {
    std::size_t lines;
    std::string number, description;
    bool enabled, focused;
    std::array<RecordingWindow::Slot, 3> buttons;
    std::size_t messages;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot Take() const {
    return {window_.transcript.size(), window_.state_number,  window_.state_description,
            window_.input_enabled,     window_.input_focused, window_.buttons,
            window_.messages.size()};
  }
  void Note(const std::string& what) { out_ << "-- " << what << "\n"; }
  // The status panel and the controls, where they changed.
  void Show(const Snapshot* before = nullptr) {
    const Snapshot now = Take();
    if (!before || now.number != before->number || now.description != before->description) {
      out_ << "  status panel: " << now.number << ", \"" << now.description << "\"\n";
    }
    if (!before || now.enabled != before->enabled || now.focused != before->focused) {
      out_ << "  input field: " << (now.enabled ? "on" : "off") << (now.focused ? ", focused" : "")
           << "\n";
    }
    if (!before || now.buttons != before->buttons) {
      out_ << "  answer slots:";
      for (const auto& slot : now.buttons) {
        out_ << " [" << slot.caption << (slot.enabled ? "" : " (off)") << "]";
      }
      out_ << "\n";
    }
    // Starts at the count held in the earlier snapshot, so a message is written once, under the
    // tick that showed it.
    for (std::size_t m = before ? before->messages : 0; m < window_.messages.size(); ++m) {
      out_ << "  message: \"" << window_.messages[m] << "\"\n";
    }
  }

  // Declared before session_, which keeps a reference to it: members are built in this order and
  // destroyed in reverse, so the window outlives the session.
  RecordingWindow window_;
  Session session_{window_};
  std::ostringstream out_;
  int ticks_ = 0;
};

struct Script {
  std::string file;
  std::string what;
  std::function<void(Game&)> play;
};

const std::vector<Script>& Scripts() {
  // Between them the scripts take both ways out of the question and the way round it: Yes goes
  // from 7 to 11, No from 7 to 12, and G from 6 back to 10. Entries come in both lower and upper
  // case.
  static const std::vector<Script> scripts = {
      {"won_same_setup.txt", "a won round, then Yes: the same setup",
       [](Game& g) {
         g.Play();
         g.Enter("w");
         g.Play();
         g.Click(0);
         g.Play();
       }},
      {"lost_new_setup.txt", "a lost round, then No: a new setup",
       [](Game& g) {
         g.Play();
         g.Enter("L");
         g.Play();
         g.Click(2);
         g.Play();
       }},
      {"go_on.txt", "an entry that is not an answer, then G: another round",
       [](Game& g) {
         g.Play();
         g.Enter("x");
         g.Play();
         g.Enter("g");
         g.Play();
       }},
  };
  return scripts;
}

std::string Transcript(const Script& script) {
  // A new game for each script, so ticks count from 1 and nothing carries over from another
  // script.
  Game game;
  script.play(game);
  return "# " + script.what +
         ".\n# Written by flow_golden (tests/flow/golden.cpp): " + kRegenerate + "\n" + game.Text();
}

std::string KindText(Kind kind) {
  switch (kind) {
    case Kind::kPassing: return "passing: prints its block and goes on, every tick";
    case Kind::kOnEntry: return "on entry: prints its block and goes on when just entered";
    case Kind::kPrompt: return "prompt: turns the field on, prints its block, waits for W, L or G";
    case Kind::kOutcome: return "outcome: prints its block and the outcome, goes on by it";
    case Kind::kQuestion: return "question: prints its block, turns Yes and No on, waits for one";
  }
  // Reached only by a value outside the enum. The switch has no default, so compilers that check
  // enum switches can point out a kind added without its text.
  return "?";
}

std::string OnText(On on) {
  switch (on) {
    case On::kTick: return "next tick";
    case On::kWon: return "won (W)";
    case On::kLost: return "lost (L)";
    case On::kGoOn: return "go on (G)";
    case On::kYes: return "Yes";
    case On::kNo: return "No";
  }
  return "?";
}

// Markdown's table cells: a | would end the cell.
std::string Cell(const std::string& text) {
  std::string out;
  // For example, "a|b" becomes "a\|b". Only descriptions need this, as the other cells hold
  // numbers and fixed texts without a bar.
  for (const char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
  return out;
}

std::string PathsPage() {
  std::string out =
      "# The paths\n\n"
      "The game's states today, as the flow runs them: each state's description (what the "
      "status panel shows after \"STATE: \"), its kind and where it goes on each answer. "
      "Written from the flow ([flow/session.cpp](../flow/session.cpp)) and the paths table "
      "([tests/blocks.h](../tests/blocks.h)) by `" +
      std::string(kRegenerate) +
      "`; the test `flow_golden` fails while this page differs from them. "
      "What each state prints is in the golden transcripts "
      "([tests/flow/golden](../tests/flow/golden)).\n\n"
      "| State | Description | Kind | Goes to |\n|---|---|---|---|\n";
  for (const StateRow& row : Paths()) {
    std::string to;
    // The map is ordered by On, so answers follow the enum's order; state 3 gives "won (W): 6,
    // lost (L): 6, go on (G): 6".
    for (const auto& [on, next] : row.next) {
      to += (to.empty() ? "" : ", ") + OnText(on) + ": " + std::to_string(next);
    }
    out += "| " + std::to_string(row.state) + " | " + Cell(row.description) + " | " +
           KindText(row.kind) + " | " + to + " |\n";
  }
  out += "\nEvery other state up to " + std::to_string(kStatesAllowed) +
         " is described as \"State N not assigned yet\"; a tick in one shows the message \"" +
         std::string(kUnprogrammedStateMessage) + "\".\n\n```mermaid\nflowchart TD\n";
  for (const StateRow& row : Paths()) {
    for (const auto& [on, next] : row.next) {
      out += "  s" + std::to_string(row.state) + "([" + std::to_string(row.state) + "]) -->";
      // The label is quoted because its text can hold parentheses, which Mermaid would otherwise
      // read as syntax. State 0 gives "s0([0]) --> s12([12])", and the first answer of state 3
      // gives "s3([3]) -->|"won (W)"| s6([6])".
      if (on != On::kTick) out += "|\"" + OnText(on) + "\"|";
      out += " s" + std::to_string(next) + "([" + std::to_string(next) + "])\n";
    }
  }
  return out + "```\n";
}

struct Output {
  std::string path;  // from the source directory
  std::string text;
};

std::vector<Output> Outputs() {
  std::vector<Output> all;
  for (const Script& script : Scripts()) {
    all.push_back({"tests/flow/golden/" + script.file, Transcript(script)});
  }
  all.push_back({"docs/paths.md", PathsPage()});
  return all;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong number of arguments leaves the mode empty, which ends in the usage text before argv[2]
  // is read.
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode != "check" && mode != "write") {
    std::fprintf(stderr, "usage: flow_golden check|write SOURCE_DIR\n");
    return 2;
  }
  // Comes before Outputs, so neither mode touches a file while the two tables disagree.
  if (const std::string why = PathsSkipReason(); !why.empty()) {
    std::printf("flow_golden: skipped: %s\n", why.c_str());
    return 77;
  }
  const std::string root = argv[2];
  int differ = 0;
  for (const Output& output : Outputs()) {
    const std::string path = root + "/" + output.path;
    if (mode == "write") {
      // Binary mode here and in the read below keeps line ends as they are, so the comparison is
      // byte for byte on every platform. The temporary stream closes at the end of this statement.
      std::ofstream(path, std::ios::binary) << output.text;
      std::printf("flow_golden: wrote %s\n", output.path.c_str());
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string committed{std::istreambuf_iterator<char>(in), {}};
    if (committed == output.text) continue;
    // Checking goes on after a difference, so one run reports each file that differs, with its
    // first differing line.
    ++differ;
    const std::vector<std::string> want = LinesOf(output.text), have = LinesOf(committed);
    std::size_t line = 0;
    while (line < want.size() && line < have.size() && want[line] == have[line]) ++line;
    // The index counts from 0 and the printed number from 1. When one text stops first, its side
    // shows that it ended.
    std::printf(
        "flow_golden: %s differs from the flow at line %zu:\n  committed: %s\n  flow:      %s\n",
        output.path.c_str(), line + 1, line < have.size() ? have[line].c_str() : "(the file ends)",
        line < want.size() ? want[line].c_str() : "(the flow's ends)");
  }
  // Stays 0 in write mode, which therefore returns 0.
  if (differ) {
    std::printf(
        "flow_golden: if the flow's change is meant, run `%s` and review the change with "
        "`git diff`\n",
        kRegenerate);
    return 1;
  }
  return 0;
}
