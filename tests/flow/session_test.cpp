/*
 * Drives the flow one tick at a time and compares each step with expectations looked up in a paths
 * table, so a renumbered state moves its expectations along with it. It also searches the flow's
 * source text and printed blocks for names that no longer fit a state. Clicks and finished entries
 * raise latches in the session, and a later tick acts on them, so the tests raise first, then
 * tick, then check. Results are read from the session's public fields and from what the recording
 * window kept.
 */
#include "session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "blocks.h"
#include "paths_check.h"
#include "recording_window.h"

namespace vorquat::testing {
namespace {

// The flow against the paths table, state by state: what a change of the
// paths still lacks. While this fails, every test that takes its paths from
// the table is skipped rather than failing for the same reason.
TEST(PathsTable, FlowFollowsIt) {
  // Each problem becomes its own non-fatal failure, so one run lists them all; an empty list
  // passes.
  for (const std::string& problem : PathsProblems()) ADD_FAILURE() << problem;
}

// What a state taken out or renumbered leaves in the flow's source that the
// compilers accept: its DoStateNThings (defined, declared) and its
// kStateNBlock, named for a state the flow no longer has.
TEST(PathsTable, NothingIsLeftOfAStateTakenOut) {
  // The macro has to expand to a string literal, because it is joined to the file name at compile
  // time. The key is the name shown in failures, the value the path that is opened.
  const std::map<std::string, std::string> files = {
      {"flow/session.cpp", VORQUAT_FLOW_SOURCE_DIR "/session.cpp"},
      {"flow/session.h", VORQUAT_FLOW_SOURCE_DIR "/session.h"},
  };
  // DoState3Things splits into DoState, 3 and Things: group 1 later tells a block from a method,
  // and group 2 gives the number. The word boundaries keep longer identifiers from matching.
  const std::regex names(R"(\b(DoState|kState)([0-9]+)(Things|Block)\b)");
  // An escaped quote does not end the match, so "a\"b" is taken as one literal.
  const std::regex quoted(R"("([^"\\]|\\.)*")");
  for (const auto& [shown, path] : files) {
    std::ifstream in(path);
    // The skip returns from the whole test, so one unreadable file also ends the search of the
    // files after it.
    if (!in) GTEST_SKIP() << "the flow's source is not at " << path;
    // Kept per file: a name is reported at its first line in session.cpp and once more in
    // session.h, since both places need the change.
    std::set<std::string> reported;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      // Names in the blocks' text ("(Entered DoState3Things)") are not code.
      line = std::regex_replace(line, quoted, "\"\"");
      // The match iterators point into line, so line must not be changed until this loop is done.
      for (auto it = std::sregex_iterator(line.begin(), line.end(), names);
           it != std::sregex_iterator(); ++it) {
        const int state = std::stoi((*it)[2]);
        // The order of the two conditions matters: a name goes into the set only when the flow has
        // no such state, and a failed insert means it was already reported for this file.
        if (FlowStateOf(state) || !reported.insert(it->str()).second) continue;
        ADD_FAILURE() << shown << ":" << number << " still has " << it->str()
                      << ", but the flow (Flow::kStates, flow/session.cpp) has no state " << state
                      << ": taking the state out, remove " << it->str() << " ("
                      << ((*it)[1] == "kState"
                              ? "the block, in flow/session.cpp"
                              : "its definition in flow/session.cpp and its declaration in "
                                "flow/session.h")
                      << "); renumbering it, rename it for its new number";
      }
    }
  }
}

// A block's first line says, to whoever develops the game, which handler
// printed it: "(Entered DoState3Things)", or with more after the name.
TEST(PathsTable, EachBlockNamesItsOwnState) {
  // Walks the flow's own states rather than the paths table, so this check still runs while the
  // two disagree.
  for (const StateInfo& flow : Session::States()) {
    const std::string n = std::to_string(flow.state);
    // Relies on every state having a block with at least one line.
    const std::string first(flow.block.front());
    const std::string name = "(Entered DoState" + n + "Things";
    // The size check guards the index after it. For state 3, "(Entered DoState3Things)" and
    // "(Entered DoState3Things again)" pass, while a line that ends right after the name, or runs
    // on with another letter, fails.
    const bool names_it = first.starts_with(name) && first.size() > name.size() &&
                          (first[name.size()] == ')' || first[name.size()] == ' ');
    EXPECT_TRUE(names_it) << "state " << n << "'s block (flow/session.cpp) begins \"" << first
                          << "\": renumbering a state, make its block's first line name its "
                          << "new number, \"" << name << ")\"";
  }
}

// Gives each test a fresh session wired to a fresh recording window, not yet started, so that a
// test can look at the untouched fields or call StartUp itself.
class FlowTest : public ::testing::Test {
 protected:
  // The session gets its window by reference; this is the opposite link, which the window follows
  // when an entry is finished. Without it FinishEntry would go through a null pointer.
  FlowTest() { window.Attach(session); }
  void SetUp() override {
    // A skip raised in SetUp keeps the test body from running, so derived fixtures inherit the
    // rule without repeating it.
    if (const std::string why = PathsSkipReason(); !why.empty()) GTEST_SKIP() << why;
  }

  void StartUp() { session.StartSession(); }

  // Ticks until the prompt has been printed.
  void ReachPrompt() {
    // Clears the transcript and the call list afterwards, so tests see only what follows the
    // prompt. The displays, the field's state and the messages are left as they are.
    StartUp();
    for (int i = 0; i < TicksToPrompt(); ++i) session.Timer1Timer();
    window.transcript.clear();
    window.calls.clear();
  }

  // Runs one tick and returns the transcript lines it appended.
  Lines Tick() { return Ticks(1); }
  // Runs `count` ticks and returns the transcript lines they appended.
  Lines Ticks(std::size_t count) {
    // Kept as an index, not an iterator, because appending lines may reallocate the transcript.
    const std::size_t before = window.transcript.size();
    for (std::size_t i = 0; i < count; ++i) session.Timer1Timer();
    return Lines(window.transcript.begin() + static_cast<std::ptrdiff_t>(before),
                 window.transcript.end());
  }

  // Must be declared before session, whose initializer takes a reference to it; members are
  // constructed in declaration order.
  RecordingWindow window;
  Session session{window};
};

TEST_F(FlowTest, FieldsStartZeroFalseOrEmpty) {
  EXPECT_EQ(session.bState, 0);
  EXPECT_EQ(session.bTermsDone, 0);
  EXPECT_EQ(session.bAns, 0);
  EXPECT_FALSE(session.boInputReceived);
  // The flag is still down here because StartSession has not run.
  EXPECT_FALSE(session.boFirstVisitToStatesHandler);
  EXPECT_FALSE(session.boBu0Clicked || session.boBu1Clicked || session.boBu2Clicked);
  EXPECT_EQ(session.bNextTerm, 0);
  EXPECT_TRUE(session.sNextOpIs.empty());
  EXPECT_TRUE(session.sUserEntered.empty());
  for (const std::string& description : session.sState) EXPECT_TRUE(description.empty());
  EXPECT_EQ(session.siF_inished, 0);
  // Both tables are used from index 1 to 20; the checks below show that 0 and 21 throw.
  for (std::size_t i = 1; i <= 20; ++i) {
    EXPECT_EQ(session.bL_ocationOf[i], 0);
    EXPECT_EQ(session.bM_emoryOfWhereThingsWere[i], 0);
  }
  EXPECT_THROW(session.bL_ocationOf[0], std::out_of_range);
  EXPECT_THROW(session.bL_ocationOf[21], std::out_of_range);
}

TEST_F(FlowTest, FillSStateDescribesEveryState) {
  session.FillSState();
  // The upper bound is inclusive: the table has an entry for state kStatesAllowed itself, so it
  // holds one more than that number.
  for (int n = 0; n <= kStatesAllowed; ++n) {
    EXPECT_EQ(session.sState[static_cast<std::size_t>(n)], DescriptionOf(n)) << "state " << n;
  }
}

TEST_F(FlowTest, MakeStateShowsTheStateAndRaisesTheFlagOnlyOnAChange) {
  session.FillSState();
  session.MakeState(0);  // start-up: 0 to 0 is no change
  EXPECT_FALSE(session.boFirstVisitToStatesHandler);
  EXPECT_EQ(window.state_number, "0");

  // Two states of the table besides 0 (the prompt and the question are
  // always there), each shown with its own description.
  const auto first = static_cast<std::uint8_t>(PromptState());
  const auto second = static_cast<std::uint8_t>(QuestionState());
  const auto shows = [this](std::uint8_t state) {
    EXPECT_EQ(window.state_number, std::to_string(state));
    EXPECT_EQ(window.state_description, "STATE: " + DescriptionOf(state));
  };
  session.MakeState(first);
  EXPECT_TRUE(session.boFirstVisitToStatesHandler);
  shows(first);

  // Repeating the same state must leave the flag alone whether it was down or up, yet still
  // rewrite both displays. The "stale" text proves they were written again rather than left over
  // from before.
  for (bool flag : {false, true}) {
    session.boFirstVisitToStatesHandler = flag;
    window.state_number = window.state_description = "stale";
    session.MakeState(first);
    EXPECT_EQ(session.boFirstVisitToStatesHandler, flag);
    shows(first);
  }

  // Lowered first, so that finding it raised below can only come from the change of state.
  session.boFirstVisitToStatesHandler = false;
  session.MakeState(second);
  EXPECT_EQ(session.bState, second);
  EXPECT_TRUE(session.boFirstVisitToStatesHandler);
  shows(second);

  session.MakeState(200);  // past the table: shown, nothing read outside it
  EXPECT_EQ(window.state_number, "200");
  EXPECT_EQ(window.state_description, "STATE: ");
}

// A state past the table fails with the limit to raise, instead of writing
// past the table's end.
TEST(StateTable, AStatePastTheTableThrowsNamingTheLimit) {
  // Built by hand instead of through FlowTest, so this runs even while the paths disagree.
  RecordingWindow window;
  Session session{window};
  EXPECT_NO_THROW(session.sState[kStatesAllowed] = "the last");
  // Tries the first index past the end and 255, the largest number a std::uint8_t state can hold.
  for (const std::size_t past : {std::size_t{kStatesAllowed} + 1, std::size_t{255}}) {
    try {
      session.sState[past] = "past the table";
      ADD_FAILURE() << "state " << past << " was written";
    } catch (const std::out_of_range& error) {
      const std::string what = error.what();
      // The trailing space pins the whole number: without it, a search for "state 25" would also
      // be satisfied by "state 255".
      EXPECT_NE(what.find("state " + std::to_string(past) + " "), std::string::npos) << what;
      EXPECT_NE(what.find("kStatesAllowed = " + std::to_string(kStatesAllowed)), std::string::npos)
          << what;
      EXPECT_NE(what.find("(flow/session.h)"), std::string::npos) << what;
    }
  }
  // The failed writes must not have touched the last valid entry.
  EXPECT_EQ(session.sState[kStatesAllowed], "the last");
}

// The window's verbs only raise latches: each click its own slot's, an
// entry the input latch with its text; a slot past 2 raises none.
TEST_F(FlowTest, ClicksAndEntriesOnlyRaiseTheirLatches) {
  session.StartSession();
  // Bundles the three latches so that one comparison shows both that the right one rose and that
  // the others stayed down.
  struct Raised {
    bool bu0, bu1, bu2;
    bool operator==(const Raised&) const = default;
  };
  const auto raised = [this] {
    return Raised{session.boBu0Clicked, session.boBu1Clicked, session.boBu2Clicked};
  };
  for (const auto& [slot, expected] : {std::pair<std::uint8_t, Raised>{0, {true, false, false}},
                                       {1, {false, true, false}},
                                       {2, {false, false, true}},
                                       {3, {false, false, false}}}) {
    // Lowers the latch left by the previous slot, so each click is judged alone.
    session.StartSession();
    session.Click(slot);
    EXPECT_TRUE(raised() == expected) << "slot " << int{slot};
    EXPECT_FALSE(session.boInputReceived) << "slot " << int{slot};
  }
  // The text is latched exactly as given, spaces and case included; upper-casing happens only when
  // the prompt's tick consumes it.
  session.Enter(" w ");
  EXPECT_TRUE(session.boInputReceived);
  EXPECT_EQ(session.sUserEntered, " w ");
  EXPECT_EQ(session.bState, 0);
  EXPECT_TRUE(window.transcript.empty()) << "nothing happens before the tick";
  session.StartSession();  // start-up lowers them all again
  EXPECT_FALSE(session.boInputReceived || session.boBu0Clicked || session.boBu1Clicked ||
               session.boBu2Clicked);
}

TEST_F(FlowTest, StartUpWalksToThePrompt) {
  StartUp();
  EXPECT_EQ(window.state_number, "0");
  EXPECT_EQ(window.state_description, "STATE: " + DescriptionOf(0));

  // The walk ends with the prompt itself, so its last tick is the one that prints the prompt and
  // enables the field.
  const std::vector<int> walk = StartUpWalk();
  for (std::size_t i = 0; i < walk.size(); ++i) {
    EXPECT_EQ(session.bState, walk[i]) << "before tick " << i + 1;
    EXPECT_EQ(Tick(), Block(walk[i])) << "tick " << i + 1;
    // The field may become enabled only on the last tick. In a walk of four states, ticks 1 to 3
    // must leave it disabled.
    EXPECT_FALSE(window.input_enabled && i + 1 < walk.size()) << "tick " << i + 1;
  }
  EXPECT_EQ(window.transcript, BlocksOf(walk));
  const int prompt = PromptState();
  EXPECT_EQ(session.bState, prompt);
  EXPECT_EQ(window.state_number, std::to_string(prompt));
  EXPECT_EQ(window.state_description, "STATE: " + DescriptionOf(prompt));
  EXPECT_TRUE(window.input_enabled);
  EXPECT_TRUE(window.input_focused);
  EXPECT_FALSE(session.boFirstVisitToStatesHandler);
  for (const auto& slot : window.buttons) EXPECT_EQ(slot, (RecordingWindow::Slot{false, "---"}));
  EXPECT_TRUE(window.messages.empty());

  // The field is enabled and focused before the prompt is printed.
  const auto printed = static_cast<std::ptrdiff_t>(Block(prompt).size());
  // Each printed line records one "append" call, so the prompt's calls are its line count plus the
  // two for the field. With a block of 4 lines, the last 6 calls are taken and the first two must
  // be the field's.
  const std::vector<std::string> last(window.calls.end() - printed - 2, window.calls.end());
  EXPECT_EQ(last[0], "enable input");
  EXPECT_EQ(last[1], "focus input");

  EXPECT_TRUE(Tick().empty()) << "the prompt waits without an entry";
  EXPECT_EQ(session.bState, prompt);
}

// One tick from a prepared state: every row of the paths table, and the
// waits that the first-visit flag and the latches cause.
struct PathCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  std::string name;
  std::uint8_t from;
  bool first_visit;
  std::optional<std::string> entry;  // latched entry text, if any
  std::int8_t outcome;
  bool yes;
  bool no;
  std::uint8_t to;
  Lines appended;
  // Equals outcome except at the prompt, where a recognised entry overwrites it.
  std::int8_t outcome_after;
};

// Inherits the skip from FlowTest, but the cases are built when the tests are registered, before
// any SetUp has run.
class PathTest : public FlowTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathTest, OneTick) {
  const PathCase& c = GetParam();
  session.FillSState();
  // MakeState raises the flag when the state changes, so the case's own flag value has to be
  // written after it.
  session.MakeState(c.from);
  session.boFirstVisitToStatesHandler = c.first_visit;
  // Goes through the window without checking focus, so an entry can be latched although the field
  // was never enabled here.
  if (c.entry) window.Enter(*c.entry);
  session.siF_inished = c.outcome;
  if (c.yes) session.Click(0);
  if (c.no) session.Click(2);

  EXPECT_EQ(Tick(), c.appended);
  EXPECT_EQ(session.bState, c.to);
  EXPECT_EQ(window.state_number, std::to_string(c.to));
  EXPECT_EQ(session.siF_inished, c.outcome_after);
  if (c.entry) {
    EXPECT_FALSE(session.boInputReceived) << "state 3 consumes every entry";
  }
  EXPECT_FALSE(session.boBu0Clicked || session.boBu2Clicked);
  EXPECT_TRUE(window.messages.empty());
}

// An outcome state prints its block, then one line for the outcome, then an empty line.
Lines WithOutcome(const char* line) {
  return Concat({Block(StateOfKind(Kind::kOutcome)), {line, ""}});
}

// The rows, from the paths table: each state's ways out, by its kind.
std::vector<PathCase> PathCases() {
  std::vector<PathCase> cases;
  const auto name = [](const StateRow& row, const char* what) {
    return "From" + std::to_string(row.state) + what;
  };
  const auto to = [](const StateRow& row, On on) {
    return static_cast<std::uint8_t>(Next(row.state, on));
  };
  for (const StateRow& row : Paths()) {
    const auto from = static_cast<std::uint8_t>(row.state);
    switch (row.kind) {
      // Run with the flag down, which shows that a passing state prints and moves on without
      // waiting for it.
      case Kind::kPassing:  // the flag is left as it was
        cases.push_back(
            {name(row, ""), from, false, {}, 0, false, false, to(row, On::kTick), row.block, 0});
        break;
      case Kind::kOnEntry:
        cases.push_back(
            {name(row, ""), from, true, {}, 0, false, false, to(row, On::kTick), row.block, 0});
        cases.push_back(
            {name(row, "FlagLoweredWaits"), from, false, {}, 0, false, false, from, {}, 0});
        break;
      // With the flag down the block is not printed again, so the first three cases expect no
      // lines. LowerG starts from outcome 5 to show that 0 is really written and not just left
      // over. FirstVisitConsumesW prints and acts on the entry in the same tick.
      case Kind::kPrompt:
        cases.push_back(
            {name(row, "UpperW"), from, false, "W", 0, false, false, to(row, On::kWon), {}, 1});
        cases.push_back(
            {name(row, "LowerL"), from, false, "l", 0, false, false, to(row, On::kLost), {}, -1});
        cases.push_back(
            {name(row, "LowerG"), from, false, "g", 5, false, false, to(row, On::kGoOn), {}, 0});
        cases.push_back({name(row, "FirstVisitConsumesW"), from, true, "w", 0, false, false,
                         to(row, On::kWon), row.block, 1});
        break;
      // The outcome picks both the printed line and the way out: 0 goes on, -1 is lost, 1 is won.
      // It is read but not reset.
      case Kind::kOutcome:
        cases.push_back({name(row, "Outcome0"),
                         from,
                         true,
                         {},
                         0,
                         false,
                         false,
                         to(row, On::kGoOn),
                         WithOutcome("You decided to go on."),
                         0});
        cases.push_back({name(row, "OutcomeLost"),
                         from,
                         true,
                         {},
                         -1,
                         false,
                         false,
                         to(row, On::kLost),
                         WithOutcome("You lost."),
                         -1});
        cases.push_back({name(row, "OutcomeWon"),
                         from,
                         true,
                         {},
                         1,
                         false,
                         false,
                         to(row, On::kWon),
                         WithOutcome("You won."),
                         1});
        cases.push_back(
            {name(row, "FlagLoweredWaits"), from, false, {}, 1, false, false, from, {}, 1});
        break;
      case Kind::kQuestion:
        cases.push_back(
            {name(row, "Yes"), from, false, {}, 1, true, false, to(row, On::kYes), {}, 1});
        cases.push_back(
            {name(row, "No"), from, false, {}, 1, false, true, to(row, On::kNo), {}, 1});
        // The two latches are handled one after the other, No second, so its change of state is
        // the one that remains.
        cases.push_back({name(row, "YesAndNoEndsInNo"),
                         from,
                         false,
                         {},
                         1,
                         true,
                         true,
                         to(row, On::kNo),
                         {},
                         1});
        // On a first visit the question lowers both latches after printing, so clicks made before
        // it was shown are dropped and the state stays.
        cases.push_back({name(row, "EarlierClicksDoNotCount"),
                         from,
                         true,
                         {},
                         1,
                         true,
                         true,
                         from,
                         row.block,
                         1});
        break;
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Paths, PathTest, ::testing::ValuesIn(PathCases()),
                         [](const auto& info) { return info.param.name; });

// What state 3 makes of one or more entries finished before its tick.
struct EntryCase {
  const char* name;
  std::vector<std::string> entries;
  int to;
  std::int8_t outcome;  // from 9, which no entry sets
  std::string upper_cased;
};

// Where the prompt goes on an entry.
int After(On on) { return Next(PromptState(), on); }

// Checks how the prompt reads an entry: what it recognises, what it ignores and what text it
// leaves behind.
class EntryTest : public FlowTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryTest, AtThePrompt) {
  const EntryCase& c = GetParam();
  ReachPrompt();
  // A marker value: 1, -1 or 0 afterwards means the entry was recognised, and 9 means it was
  // ignored.
  session.siF_inished = 9;
  // No tick runs between the entries, so a later one replaces the text of the earlier one under
  // the same latch.
  for (const std::string& entry : c.entries) window.Enter(entry);
  EXPECT_TRUE(Tick().empty());
  EXPECT_EQ(session.bState, c.to);
  EXPECT_EQ(session.siF_inished, c.outcome);
  // The stored text is upper-cased in place even when the entry is then ignored.
  EXPECT_EQ(session.sUserEntered, c.upper_cased);
  EXPECT_FALSE(session.boInputReceived);
  EXPECT_TRUE(window.messages.empty());
}

// Only the letters a to z are raised; other bytes pass through, so in SharpSAndMixed the a and z
// change while the two bytes between a and the hyphen stay. Nothing is trimmed, so a space on
// either side makes the entry unknown. In LaterOfTwoWins "x" is overwritten by "g", giving outcome
// 0.
INSTANTIATE_TEST_SUITE_P(
    Entries, EntryTest,
    ::testing::Values(EntryCase{"LowerW", {"w"}, After(On::kWon), 1, "W"},
                      EntryCase{"UpperL", {"L"}, After(On::kLost), -1, "L"},
                      EntryCase{"LowerG", {"g"}, After(On::kGoOn), 0, "G"},
                      EntryCase{"Empty", {""}, PromptState(), 9, ""},
                      EntryCase{"LeadingSpace", {" w"}, PromptState(), 9, " W"},
                      EntryCase{"TrailingSpace", {"w "}, PromptState(), 9, "W "},
                      EntryCase{"Doubled", {"ww"}, PromptState(), 9, "WW"},
                      EntryCase{"OtherLetter", {"x"}, PromptState(), 9, "X"},
                      EntryCase{"FullWidthW", {"\xEF\xBD\x97"}, PromptState(), 9, "\xEF\xBD\x97"},
                      EntryCase{"DottlessI", {"\xC4\xB1"}, PromptState(), 9, "\xC4\xB1"},
                      EntryCase{"SharpSAndMixed", {"a\xC3\x9F-z"}, PromptState(), 9, "A\xC3\x9F-Z"},
                      EntryCase{"LaterOfTwoWins", {"x", "g"}, After(On::kGoOn), 0, "G"},
                      EntryCase{"LaterOfTwoIgnored", {"w", "x"}, PromptState(), 9, "X"}),
    [](const auto& info) { return std::string(info.param.name); });

// The states of a route but its last, the prompt or the question.
std::vector<int> AllButLast(const std::vector<int>& route) {
  // The route must not be empty. A route of 5, 6, 7 gives 5, 6; the braces pick the iterator-range
  // constructor, as iterators do not convert to int.
  return {route.begin(), route.end() - 1};
}

TEST_F(FlowTest, IgnoredEntryKeepsStateThreeWaitingForTheNext) {
  ReachPrompt();
  window.Enter("q");
  EXPECT_TRUE(Tick().empty());
  // A second empty tick shows that the ignored entry was consumed and is not looked at again.
  EXPECT_TRUE(Tick().empty());
  window.Enter("l");
  const std::vector<int> lost = Route(PromptState(), On::kLost);
  // The first tick consumes the entry at the prompt and prints nothing, and the last state of the
  // route is reached but not yet ticked. A route of three states therefore takes three ticks and
  // prints two blocks.
  EXPECT_EQ(Ticks(lost.size()), BlocksOf(AllButLast(lost), -1));
  EXPECT_EQ(session.bState, lost.back());
}

TEST_F(FlowTest, WonRoundAsksAboutTheSetupAndYesKeepsIt) {
  ReachPrompt();
  window.Enter("w");
  const std::vector<int> won = Route(PromptState(), On::kWon);
  EXPECT_EQ(Ticks(won.size()), BlocksOf(AllButLast(won), 1));
  EXPECT_TRUE(window.input_enabled) << "still enabled until the question";

  // The question disables the focused field, which finishes an empty entry.
  const int question = QuestionState();
  // This is the question's own first tick, which prints its block and switches the field and the
  // buttons.
  EXPECT_EQ(Tick(), Block(question));
  EXPECT_FALSE(window.input_enabled);
  EXPECT_TRUE(session.boInputReceived);
  EXPECT_EQ(session.sUserEntered, "");
  using Slot = RecordingWindow::Slot;
  EXPECT_EQ(window.buttons, (std::array<Slot, 3>{Slot{true, "Yes"}, {false, "---"}, {true, "No"}}));

  EXPECT_TRUE(Tick().empty()) << "the question waits for a button";
  session.Click(0);
  // The tick that acts on the click prints nothing; the next state's block comes with the tick
  // after it.
  EXPECT_TRUE(Tick().empty());
  const std::vector<int> yes = Route(question, On::kYes);
  // A route leaves out the state it starts from, so its front is the state entered directly after
  // the question.
  EXPECT_EQ(session.bState, yes.front());
  EXPECT_EQ(window.buttons,
            (std::array<Slot, 3>{Slot{false, "---"}, {false, "---"}, {false, "---"}}));

  // The empty entry latched by the question is consumed and ignored by the
  // prompt's tick.
  EXPECT_EQ(Ticks(yes.size()), BlocksOf(yes));
  EXPECT_EQ(session.bState, PromptState());
  EXPECT_FALSE(session.boInputReceived);
  EXPECT_TRUE(window.input_enabled && window.input_focused);
}

TEST_F(FlowTest, LostRoundAndNoMakesANewSetup) {
  ReachPrompt();
  window.Enter("L");
  // Must run until the question has been printed, because its first tick would discard a click
  // made earlier.
  Ticks(static_cast<std::size_t>(TicksAfter(PromptState(), On::kLost)));
  session.Click(2);
  Tick();
  const std::vector<int> no = Route(QuestionState(), On::kNo);
  EXPECT_EQ(session.bState, no.front());
  // The flag raised by the change of state is what lets the coming states print.
  EXPECT_TRUE(session.boFirstVisitToStatesHandler);
  EXPECT_EQ(Ticks(no.size()), BlocksOf(no));
}

TEST_F(FlowTest, GoOnRoundKeepsTheFieldAndConsumesAnEntryLatchedOnTheWay) {
  ReachPrompt();
  window.Enter("G");
  const std::vector<int> route = Route(PromptState(), On::kGoOn);
  // Points one past the outcome state, splitting the route into the part up to it and the way
  // back. The route has to contain that state, or the step past the end would be invalid.
  const auto after = std::find(route.begin(), route.end(), StateOfKind(Kind::kOutcome)) + 1;
  const std::vector<int> to_outcome(route.begin(), after), back(after, route.end());
  // The extra tick is the one that consumes the entry at the prompt and prints nothing.
  EXPECT_EQ(Ticks(to_outcome.size() + 1), BlocksOf(to_outcome, 0));
  EXPECT_TRUE(window.input_enabled);
  window.Enter("w");  // finished while the flow is on its way back to the prompt
  // The last of these ticks is the prompt's: it prints the block and, finding the latch already
  // raised, acts on "w" at once.
  EXPECT_EQ(Ticks(back.size()), BlocksOf(back));
  EXPECT_EQ(session.bState, After(On::kWon))
      << "the latched entry is acted on right after the prompt";
  EXPECT_EQ(session.siF_inished, 1);
}

TEST_F(FlowTest, TextTypedAfterTheLastEntryIsFinishedByStateSeven) {
  ReachPrompt();
  window.Enter("w");
  Tick();
  // The tick above has already consumed the "w", which is why one tick is taken off the count
  // below.
  window.Type("g");  // typed, not finished, on the way to the question
  // The question disables the field: "g" is latched.
  Ticks(static_cast<std::size_t>(TicksAfter(PromptState(), On::kWon)) - 1);
  EXPECT_EQ(session.sUserEntered, "g");
  EXPECT_TRUE(window.input_text.empty());
  session.Click(0);
  const std::vector<int> yes = Route(QuestionState(), On::kYes);
  Ticks(yes.size());  // the question, then the way back but the prompt
  // One tick both prints the prompt and consumes the "g" latched back at the question.
  EXPECT_EQ(Tick(), Block(PromptState()));
  EXPECT_EQ(session.bState, After(On::kGoOn));
  EXPECT_EQ(session.siF_inished, 0);
  const std::vector<int> go_on = Route(PromptState(), On::kGoOn);
  // The entry is already consumed and the flow stands on the route's first state, so these ticks
  // print the whole route, its last state included.
  EXPECT_EQ(Ticks(go_on.size()), BlocksOf(go_on, 0));
}

// Runs once for each state number that has no handler.
class UnprogrammedStateTest : public FlowTest, public ::testing::WithParamInterface<int> {};

TEST_P(UnprogrammedStateTest, EveryTickShowsTheMessageAndChangesNothing) {
  ReachPrompt();
  const auto state = static_cast<std::uint8_t>(GetParam());
  // Written directly rather than through MakeState, so the displays keep the prompt's number and
  // text and any rewrite by the tick would show.
  session.bState = state;
  // The flag, the input latch and the Yes latch are all raised, so that a tick which consumed any
  // of them would be noticed.
  session.boFirstVisitToStatesHandler = true;
  window.Enter("w");
  session.Click(0);
  const std::string number = window.state_number;
  const std::string description = window.state_description;

  for (std::size_t tick = 1; tick <= 3; ++tick) {
    EXPECT_TRUE(Tick().empty());
    // Has to stop the test on failure, since back() on an empty vector is undefined.
    ASSERT_EQ(window.messages.size(), tick);
    EXPECT_EQ(window.messages.back(), "An un-programmed State was entered.18b17a");
  }
  EXPECT_EQ(session.bState, state);
  EXPECT_TRUE(session.boFirstVisitToStatesHandler);
  EXPECT_TRUE(session.boInputReceived);
  EXPECT_EQ(session.sUserEntered, "w");
  EXPECT_TRUE(session.boBu0Clicked);
  EXPECT_EQ(window.state_number, number);
  EXPECT_EQ(window.state_description, description);
  EXPECT_TRUE(window.input_enabled);
  // ReachPrompt emptied this list, and the player's own actions are not recorded in it. The state
  // displays are not recorded either, hence the separate comparisons above.
  EXPECT_TRUE(window.calls.empty());
}

// The parameter is the state number itself, so the generated names, such as State9, are distinct
// as long as the list has no repeats.
INSTANTIATE_TEST_SUITE_P(StatesWithoutHandler, UnprogrammedStateTest,
                         ::testing::ValuesIn(StatesWithoutHandler()),
                         [](const auto& info) { return "State" + std::to_string(info.param); });

}  // namespace
}  // namespace vorquat::testing
