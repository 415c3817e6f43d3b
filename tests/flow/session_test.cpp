#include "session.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "blocks.h"
#include "recording_window.h"

namespace vorquat::testing {
namespace {

class FlowTest : public ::testing::Test {
 protected:
  FlowTest() { window.Attach(session); }

  void StartUp() { testing::StartUp(session, window); }

  // Ticks until state 3 has printed its prompt (the sixth tick).
  void ReachPrompt() {
    StartUp();
    for (int i = 0; i < 6; ++i) session.Timer1Timer();
    window.transcript.clear();
    window.calls.clear();
  }

  // Runs one tick and returns the transcript lines it appended.
  Lines Tick() {
    const std::size_t before = window.transcript.size();
    session.Timer1Timer();
    return Lines(window.transcript.begin() + static_cast<std::ptrdiff_t>(before),
                 window.transcript.end());
  }

  RecordingWindow window;
  Session session{window};
};

TEST_F(FlowTest, FieldsStartZeroFalseOrEmpty) {
  EXPECT_EQ(session.bState, 0);
  EXPECT_EQ(session.bTermsDone, 0);
  EXPECT_EQ(session.bAns, 0);
  EXPECT_FALSE(session.boInputReceived);
  EXPECT_FALSE(session.boFirstVisitToStatesHandler);
  EXPECT_FALSE(session.boBu0Clicked || session.boBu1Clicked || session.boBu2Clicked);
  EXPECT_EQ(session.bNextTerm, 0);
  EXPECT_TRUE(session.sNextOpIs.empty());
  EXPECT_TRUE(session.sUserEntered.empty());
  for (const std::string& description : session.sState) EXPECT_TRUE(description.empty());
  EXPECT_EQ(session.siF_inished, 0);
  for (std::size_t i = 1; i <= 20; ++i) {
    EXPECT_EQ(session.bL_ocationOf[i], 0);
    EXPECT_EQ(session.bM_emoryOfWhereThingsWere[i], 0);
  }
  EXPECT_THROW(session.bL_ocationOf[0], std::out_of_range);
  EXPECT_THROW(session.bL_ocationOf[21], std::out_of_range);
}

TEST_F(FlowTest, FillSStateDescribesEveryState) {
  session.FillSState();
  const std::map<int, std::string> assigned = {
      {0, "GettingStarted-Session. Do whatever of 10-239 has not been put elsewhere"},
      {3, "Prep for 490-fake parts of S10 which will be done by that when done."},
      {6, "DealWithBranchForWinLoseContinue-490-EARLY bits of things to 620"},
      {7, "Do LATER bits of one path through 590-620"},
      {10, "DealWith380-489(GOTO 380 as good as GOTO 390)"},
      {11, "DealWith360-369"},
      {12, "DealWith240-359"},
      {17, "DealWith370-376"},
  };
  for (int n = 0; n <= kStatesAllowed; ++n) {
    const auto it = assigned.find(n);
    const std::string expected =
        it != assigned.end() ? it->second : "State " + std::to_string(n) + " not assigned yet";
    EXPECT_EQ(session.sState[static_cast<std::size_t>(n)], expected) << "state " << n;
  }
}

TEST_F(FlowTest, MakeStateShowsTheStateAndRaisesTheFlagOnlyOnAChange) {
  session.FillSState();
  session.MakeState(0);  // start-up: 0 to 0 is no change
  EXPECT_FALSE(session.boFirstVisitToStatesHandler);
  EXPECT_EQ(window.state_number, "0");

  session.MakeState(17);
  EXPECT_TRUE(session.boFirstVisitToStatesHandler);
  EXPECT_EQ(window.state_number, "17");
  EXPECT_EQ(window.state_description, "STATE: DealWith370-376");

  for (bool flag : {false, true}) {
    session.boFirstVisitToStatesHandler = flag;
    window.state_number = window.state_description = "stale";
    session.MakeState(17);
    EXPECT_EQ(session.boFirstVisitToStatesHandler, flag);
    EXPECT_EQ(window.state_number, "17");
    EXPECT_EQ(window.state_description, "STATE: DealWith370-376");
  }

  session.boFirstVisitToStatesHandler = false;
  session.MakeState(11);
  session.MakeState(12);
  EXPECT_EQ(session.bState, 12);
  EXPECT_TRUE(session.boFirstVisitToStatesHandler);
  EXPECT_EQ(window.state_number, "12");
  EXPECT_EQ(window.state_description, "STATE: DealWith240-359");

  session.MakeState(200);  // past the table: shown, nothing read outside it
  EXPECT_EQ(window.state_number, "200");
  EXPECT_EQ(window.state_description, "STATE: ");
}

TEST_F(FlowTest, StartUpWalksToThePromptOnTheSixthTick) {
  StartUp();
  EXPECT_EQ(window.state_number, "0");
  EXPECT_EQ(window.state_description,
            "STATE: GettingStarted-Session. Do whatever of 10-239 has not been put elsewhere");

  const std::vector<int> walk = {0, 12, 11, 17, 10, 3};
  for (std::size_t i = 0; i < walk.size(); ++i) {
    EXPECT_EQ(session.bState, walk[i]) << "before tick " << i + 1;
    EXPECT_EQ(Tick(), Block(walk[i])) << "tick " << i + 1;
    EXPECT_FALSE(window.input_enabled && i < 5);
  }
  EXPECT_EQ(window.transcript,
            Concat({Block(0), Block(12), Block(11), Block(17), Block(10), Block(3)}));
  EXPECT_EQ(session.bState, 3);
  EXPECT_EQ(window.state_number, "3");
  EXPECT_EQ(window.state_description,
            "STATE: Prep for 490-fake parts of S10 which will be done by that when done.");
  EXPECT_TRUE(window.input_enabled);
  EXPECT_TRUE(window.input_focused);
  EXPECT_FALSE(session.boFirstVisitToStatesHandler);
  for (const auto& slot : window.buttons) EXPECT_EQ(slot, (RecordingWindow::Slot{false, "---"}));
  EXPECT_TRUE(window.messages.empty());

  // The field is enabled and focused before the prompt is printed.
  const std::vector<std::string> last(window.calls.end() - 14, window.calls.end());
  EXPECT_EQ(last[0], "enable input");
  EXPECT_EQ(last[1], "focus input");

  EXPECT_TRUE(Tick().empty()) << "state 3 waits without an entry";
  EXPECT_EQ(session.bState, 3);
}

// One tick from a prepared state: every row of the paths table, and the
// waits that the first-visit flag and the latches cause.
struct PathCase {
  const char* name;
  std::uint8_t from;
  bool first_visit;
  std::optional<std::string> entry;  // latched entry text, if any
  std::int8_t outcome;
  bool yes;
  bool no;
  std::uint8_t to;
  Lines appended;
  std::int8_t outcome_after;
};

class PathTest : public FlowTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathTest, OneTick) {
  const PathCase& c = GetParam();
  session.FillSState();
  session.MakeState(c.from);
  session.boFirstVisitToStatesHandler = c.first_visit;
  if (c.entry) window.Enter(*c.entry);
  session.siF_inished = c.outcome;
  session.boBu0Clicked = c.yes;
  session.boBu2Clicked = c.no;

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

Lines WithOutcome(const char* line) { return Concat({Block(6), {line, ""}}); }

INSTANTIATE_TEST_SUITE_P(
    Paths, PathTest,
    ::testing::Values(
        PathCase{"From0", 0, false, {}, 0, false, false, 12, Block(0), 0},
        PathCase{"From12", 12, true, {}, 0, false, false, 11, Block(12), 0},
        PathCase{"From12FlagLoweredWaits", 12, false, {}, 0, false, false, 12, {}, 0},
        PathCase{"From11", 11, false, {}, 0, false, false, 17, Block(11), 0},
        PathCase{"From17", 17, false, {}, 0, false, false, 10, Block(17), 0},
        PathCase{"From10", 10, false, {}, 0, false, false, 3, Block(10), 0},
        PathCase{"From3UpperW", 3, false, "W", 0, false, false, 6, {}, 1},
        PathCase{"From3LowerL", 3, false, "l", 0, false, false, 6, {}, -1},
        PathCase{"From3LowerG", 3, false, "g", 5, false, false, 6, {}, 0},
        PathCase{"From3FirstVisitConsumesW", 3, true, "w", 0, false, false, 6, Block(3), 1},
        PathCase{"From6Outcome0",
                 6,
                 true,
                 {},
                 0,
                 false,
                 false,
                 10,
                 WithOutcome("You decided to go on."),
                 0},
        PathCase{
            "From6OutcomeLost", 6, true, {}, -1, false, false, 7, WithOutcome("You lost."), -1},
        PathCase{"From6OutcomeWon", 6, true, {}, 1, false, false, 7, WithOutcome("You won."), 1},
        PathCase{"From6FlagLoweredWaits", 6, false, {}, 1, false, false, 6, {}, 1},
        PathCase{"From7Yes", 7, false, {}, 1, true, false, 11, {}, 1},
        PathCase{"From7No", 7, false, {}, 1, false, true, 12, {}, 1},
        PathCase{"From7YesAndNoEndsInNo", 7, false, {}, 1, true, true, 12, {}, 1},
        PathCase{"From7EarlierClicksDoNotCount", 7, true, {}, 1, true, true, 7, Block(7), 1}),
    [](const auto& info) { return std::string(info.param.name); });

// What state 3 makes of one or more entries finished before its tick.
struct EntryCase {
  const char* name;
  std::vector<std::string> entries;
  std::uint8_t to;
  std::int8_t outcome;  // from 9, which no entry sets
  std::string upper_cased;
};

class EntryTest : public FlowTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryTest, AtThePrompt) {
  const EntryCase& c = GetParam();
  ReachPrompt();
  session.siF_inished = 9;
  for (const std::string& entry : c.entries) window.Enter(entry);
  EXPECT_TRUE(Tick().empty());
  EXPECT_EQ(session.bState, c.to);
  EXPECT_EQ(session.siF_inished, c.outcome);
  EXPECT_EQ(session.sUserEntered, c.upper_cased);
  EXPECT_FALSE(session.boInputReceived);
  EXPECT_TRUE(window.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryTest,
    ::testing::Values(EntryCase{"LowerW", {"w"}, 6, 1, "W"}, EntryCase{"UpperL", {"L"}, 6, -1, "L"},
                      EntryCase{"LowerG", {"g"}, 6, 0, "G"}, EntryCase{"Empty", {""}, 3, 9, ""},
                      EntryCase{"LeadingSpace", {" w"}, 3, 9, " W"},
                      EntryCase{"TrailingSpace", {"w "}, 3, 9, "W "},
                      EntryCase{"Doubled", {"ww"}, 3, 9, "WW"},
                      EntryCase{"OtherLetter", {"x"}, 3, 9, "X"},
                      EntryCase{"FullWidthW", {"\xEF\xBD\x97"}, 3, 9, "\xEF\xBD\x97"},
                      EntryCase{"DottlessI", {"\xC4\xB1"}, 3, 9, "\xC4\xB1"},
                      EntryCase{"SharpSAndMixed", {"a\xC3\x9F-z"}, 3, 9, "A\xC3\x9F-Z"},
                      EntryCase{"LaterOfTwoWins", {"x", "g"}, 6, 0, "G"},
                      EntryCase{"LaterOfTwoIgnored", {"w", "x"}, 3, 9, "X"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlowTest, IgnoredEntryKeepsStateThreeWaitingForTheNext) {
  ReachPrompt();
  window.Enter("q");
  EXPECT_TRUE(Tick().empty());
  EXPECT_TRUE(Tick().empty());
  window.Enter("l");
  Tick();
  EXPECT_EQ(Tick(), WithOutcome("You lost."));
  EXPECT_EQ(session.bState, 7);
}

TEST_F(FlowTest, WonRoundAsksAboutTheSetupAndYesKeepsIt) {
  ReachPrompt();
  window.Enter("w");
  Tick();
  EXPECT_EQ(Tick(), WithOutcome("You won."));
  EXPECT_TRUE(window.input_enabled) << "still enabled until state 7";

  // State 7 disables the focused field, which finishes an empty entry.
  EXPECT_EQ(Tick(), Block(7));
  EXPECT_FALSE(window.input_enabled);
  EXPECT_TRUE(session.boInputReceived);
  EXPECT_EQ(session.sUserEntered, "");
  using Slot = RecordingWindow::Slot;
  EXPECT_EQ(window.buttons, (std::array<Slot, 3>{Slot{true, "Yes"}, {false, "---"}, {true, "No"}}));

  EXPECT_TRUE(Tick().empty()) << "state 7 waits for a button";
  session.boBu0Clicked = true;
  EXPECT_TRUE(Tick().empty());
  EXPECT_EQ(session.bState, 11);
  EXPECT_EQ(window.buttons,
            (std::array<Slot, 3>{Slot{false, "---"}, {false, "---"}, {false, "---"}}));

  EXPECT_EQ(Tick(), Block(11));
  EXPECT_EQ(Tick(), Block(17));
  EXPECT_EQ(Tick(), Block(10));
  // The empty entry latched by state 7 is consumed and ignored by the prompt's tick.
  EXPECT_EQ(Tick(), Block(3));
  EXPECT_EQ(session.bState, 3);
  EXPECT_FALSE(session.boInputReceived);
  EXPECT_TRUE(window.input_enabled && window.input_focused);
}

TEST_F(FlowTest, LostRoundAndNoMakesANewSetup) {
  ReachPrompt();
  window.Enter("L");
  Tick();
  Tick();
  Tick();
  session.boBu2Clicked = true;
  Tick();
  EXPECT_EQ(session.bState, 12);
  EXPECT_TRUE(session.boFirstVisitToStatesHandler);
  Lines rest;
  for (int i = 0; i < 5; ++i) {
    const Lines appended = Tick();
    rest.insert(rest.end(), appended.begin(), appended.end());
  }
  EXPECT_EQ(rest, Concat({Block(12), Block(11), Block(17), Block(10), Block(3)}));
}

TEST_F(FlowTest, GoOnRoundKeepsTheFieldAndConsumesAnEntryLatchedOnTheWay) {
  ReachPrompt();
  window.Enter("G");
  Tick();
  EXPECT_EQ(Tick(), WithOutcome("You decided to go on."));
  EXPECT_TRUE(window.input_enabled);
  window.Enter("w");  // finished while the flow is in state 10
  EXPECT_EQ(Tick(), Block(10));
  EXPECT_EQ(Tick(), Block(3));
  EXPECT_EQ(session.bState, 6) << "the latched entry is acted on right after the prompt";
  EXPECT_EQ(session.siF_inished, 1);
}

TEST_F(FlowTest, TextTypedAfterTheLastEntryIsFinishedByStateSeven) {
  ReachPrompt();
  window.Enter("w");
  Tick();
  window.Type("g");  // typed, not finished, while the flow is in state 6
  Tick();
  Tick();  // state 7 disables the field: "g" is latched
  EXPECT_EQ(session.sUserEntered, "g");
  EXPECT_TRUE(window.input_text.empty());
  session.boBu0Clicked = true;
  for (int i = 0; i < 4; ++i) Tick();  // 7, 11, 17, 10
  EXPECT_EQ(Tick(), Block(3));
  EXPECT_EQ(session.bState, 6);
  EXPECT_EQ(session.siF_inished, 0);
  EXPECT_EQ(Tick(), WithOutcome("You decided to go on."));
  EXPECT_EQ(Tick(), Block(10));
  EXPECT_EQ(Tick(), Block(3));
}

class UnprogrammedStateTest : public FlowTest, public ::testing::WithParamInterface<int> {};

TEST_P(UnprogrammedStateTest, EveryTickShowsTheMessageAndChangesNothing) {
  ReachPrompt();
  const auto state = static_cast<std::uint8_t>(GetParam());
  session.bState = state;
  session.boFirstVisitToStatesHandler = true;
  window.Enter("w");
  session.boBu0Clicked = true;
  const std::string number = window.state_number;
  const std::string description = window.state_description;

  for (std::size_t tick = 1; tick <= 3; ++tick) {
    EXPECT_TRUE(Tick().empty());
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
  EXPECT_TRUE(window.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(StatesWithoutHandler, UnprogrammedStateTest,
                         ::testing::Values(1, 2, 4, 5, 8, 9, 13, 14, 15, 16, 18, 255));

}  // namespace
}  // namespace vorquat::testing
