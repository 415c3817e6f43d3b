#include "session.h"

#include <iterator>
#include <string>

namespace vorquat {
namespace {

// Each state prints one fixed block; every element is one whole transcript
// line, leading spaces included, and "" is an empty line.
// clang-format off
constexpr std::array<std::string_view, 8> kState0Block = {
    "(Entered DoState0Things)",
    "Deal with SOME OF 10-239",
    "Some of in OnFormCreate,",
    "or elsewhere. The \"Welcome\" is an addition.",
    "Welcome to Vorquat!",
    "-------",
    "(\"Start Session\" done)",
    "",
};

constexpr std::array<std::string_view, 6> kState12Block = {
    "(Entered DoState12Things)",
    "DealWith240-359- create a",
    "a NEW setup, along the way to",
    "game restart.",
    "CODE EQUIV to 240-359 MUST GO HERE!",
    "",
};

constexpr std::array<std::string_view, 5> kState11Block = {
    "(Entered DoState11Things)",
    "Will one day start game, do 360-369.",
    "New game, using same setup as before,",
    "unless the setup has just been scrambled.",
    "",
};

constexpr std::array<std::string_view, 4> kState17Block = {
    "(Entered DoState17Things 370-376)",
    "===== New Round! Hunt the Vorquat =====",
    "== May a keen nose be ever with you ==",
    "",
};

constexpr std::array<std::string_view, 12> kState10Block = {
    "(Entered DoState10Things)",
    "Will one day start game, do 380-489.",
    "New ROUND, using same setup as before,",
    "unless the setup has just been scrambled.",
    "* Nota bene: This, in final version, will",
    "leave values in siF_inished. Until it is",
    "doing that, state 10 goes to state 3,",
    "which lets developer fill siF_inished.",
    "LEAVE state 3 IN final... for debugging,",
    "etc... but \"turn the code off\" in \"working\"",
    "Vorquat.",
    "",
};

constexpr std::array<std::string_view, 12> kState3Block = {
    "(Entered DoState3Things)",
    "... which FOR NOW fakes",
    "things that will have happened before 490",
    "490, during State10",
    "This fills siF_inished with",
    "-1,0, or 1, which stand for",
    " lost, do another round, won respectively.",
    "+++++++++++++++++",
    "Enter W, L or G for simulate \"Won\",",
    "  simulate \"Lost\" or simulate \"Go on,",
    "  do another round\".",
    "",
};

constexpr std::array<std::string_view, 2> kState6Block = {
    "(Entered DoState6Things)",
    "(Dealing with EARLY STAGES of 490-620)",
};

constexpr std::array<std::string_view, 5> kState7Block = {
    "(Entered DoState7Things)",
    "LATER stages of one path through 490-620",
    "About to start new game. Decide:",
    "Same setup as before? Use buttons",
    "",
};

// clang-format on

// Only a to z change: the entry is the player's raw text, and no locale or
// Unicode case mapping may turn some other character into W, L or G.
void UpperCaseAsciiLetters(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

}  // namespace

// The flow's states, one row each: its number, its description, its block,
// where it goes on each answer and its handler. Adding, taking out,
// re-routing or renumbering a state is an edit of this table and of its
// handler; the paths table of the tests (tests/blocks.h) then needs its row.
struct Flow {
  // clang-format off
  static constexpr StateInfo kStates[] = {
      {0, "GettingStarted-Session. Do whatever of 10-239 has not been put elsewhere",
       kState0Block, {.tick = 12}, &Session::DoState0Things},
      {3, "Prep for 490-fake parts of S10 which will be done by that when done.",
       kState3Block, {.won = 6, .lost = 6, .go_on = 6}, &Session::DoState3Things},
      {6, "DealWithBranchForWinLoseContinue-490-EARLY bits of things to 620",
       kState6Block, {.won = 7, .lost = 7, .go_on = 10}, &Session::DoState6Things},
      {7, "Do LATER bits of one path through 590-620",
       kState7Block, {.yes = 11, .no = 12}, &Session::DoState7Things},
      {10, "DealWith380-489(GOTO 380 as good as GOTO 390)",
       kState10Block, {.tick = 3}, &Session::DoState10Things},
      {11, "DealWith360-369",
       kState11Block, {.tick = 17}, &Session::DoState11Things},
      {12, "DealWith240-359",
       kState12Block, {.tick = 11}, &Session::DoState12Things},
      {17, "DealWith370-376",
       kState17Block, {.tick = 10}, &Session::DoState17Things},
  };
  // clang-format on

  static constexpr std::size_t kCount = std::size(kStates);

  // The index of `state`'s row, or kCount. Indexes, not pointers: the
  // sanitizers' build cannot compare pointers at compile time.
  static constexpr std::size_t IndexOf(std::uint8_t state) {
    for (std::size_t i = 0; i < kCount; ++i) {
      if (kStates[i].state == state) return i;
    }
    return kCount;
  }
  static const StateInfo* Find(std::uint8_t state) {
    const std::size_t i = IndexOf(state);
    return i < kCount ? &kStates[i] : nullptr;
  }
  // A route goes nowhere or to a state of the table.
  static constexpr bool Leads(std::uint8_t to) { return to == kNoRoute || IndexOf(to) < kCount; }
  // The checks below give the number of the first row that breaks their
  // rule, or -1, so that the compiler's note names the state.
  static constexpr int FirstPastTheLimit() {
    for (const StateInfo& row : kStates) {
      if (row.state > kStatesAllowed) return row.state;
    }
    return -1;
  }
  static constexpr int FirstUsedTwice() {
    for (std::size_t i = 0; i < kCount; ++i) {
      if (IndexOf(kStates[i].state) != i) return kStates[i].state;
    }
    return -1;
  }
  static constexpr int FirstWithoutABlock() {
    for (const StateInfo& row : kStates) {
      if (row.block.empty()) return row.state;
    }
    return -1;
  }
  static constexpr int FirstRoutingToNoRow() {
    for (const StateInfo& row : kStates) {
      const Routes& r = row.next;
      for (const std::uint8_t to : {r.tick, r.won, r.lost, r.go_on, r.yes, r.no}) {
        if (!Leads(to)) return row.state;
      }
    }
    return -1;
  }
  // (A row without its handler is caught by -Wmissing-field-initializers, and
  // would show the un-programmed-state message: a member pointer is not
  // compared at compile time in every build.)
};

// A mistake in the table fails the build, never a player's run; the note
// under each message names the state whose row is wrong.
static_assert(Flow::kStates[0].state == 0,
              "Flow::kStates (flow/session.cpp): state 0, the start, must be its first row");
static_assert(Flow::FirstPastTheLimit() < 0,
              "Flow::kStates (flow/session.cpp) has a state above kStatesAllowed: raise "
              "kStatesAllowed (flow/session.h) to add it");
static_assert(Flow::FirstUsedTwice() < 0,
              "Flow::kStates (flow/session.cpp) has two rows with the same state number");
static_assert(Flow::FirstWithoutABlock() < 0,
              "Flow::kStates (flow/session.cpp) has a row without a block");
static_assert(Flow::FirstRoutingToNoRow() < 0,
              "a row of Flow::kStates (flow/session.cpp) routes to a state that has no row: "
              "route it to a state of the table (taking a state out or renumbering it, every "
              "route to it changes)");

std::span<const StateInfo> Session::States() { return Flow::kStates; }

const StateInfo* Session::StateOf(std::uint8_t state) { return Flow::Find(state); }

void Session::StartSession() {
  FillSState();
  MakeState(0);
  boInputReceived = false;
  // Going from the first 0 to 0 raises no flag: state 0 is entered all the same.
  boFirstVisitToStatesHandler = true;
  window_.SetInputEnabled(false);
  window_.ButtonsOff();
  boBu0Clicked = false;
  boBu1Clicked = false;
  boBu2Clicked = false;
}

void Session::Enter(std::string_view text) {
  boInputReceived = true;
  sUserEntered = text;
}

void Session::Click(std::uint8_t slot) {
  switch (slot) {
    case 0: boBu0Clicked = true; break;
    case 1: boBu1Clicked = true; break;
    case 2: boBu2Clicked = true; break;
    default: break;
  }
}

void Session::FillSState() {
  for (std::uint8_t n = 0; n <= kStatesAllowed; ++n) {
    sState[n] = "State " + std::to_string(n) + " not assigned yet";
  }
  for (const StateInfo& row : Flow::kStates) sState[row.state] = std::string(row.description);
}

void Session::MakeState(std::uint8_t bNewState) {
  if (bState != bNewState) boFirstVisitToStatesHandler = true;
  bState = bNewState;
  window_.ShowStateNumber(std::to_string(bState));
  // No caller passes a number past the table; should one ever do, it shows
  // with an empty description rather than reading outside the table.
  const std::string_view description =
      bNewState <= kStatesAllowed ? std::string_view(sState[bNewState]) : std::string_view();
  window_.ShowStateDescription("STATE: " + std::string(description));
}

void Session::Timer1Timer() {
  if (const StateInfo* row = Flow::Find(bState); row && row->handler) {
    (this->*row->handler)(*row);
  } else {
    window_.ShowMessage(kUnprogrammedStateMessage);
  }
}

bool Session::TakeFirstVisit() {
  const bool was_raised = boFirstVisitToStatesHandler;
  boFirstVisitToStatesHandler = false;
  return was_raised;
}

void Session::Append(std::span<const std::string_view> block) {
  for (std::string_view line : block) window_.AppendTranscriptLine(line);
}

void Session::DoState0Things(const StateInfo& s) {
  Append(s.block);
  MakeState(s.next.tick);
}

void Session::DoState12Things(const StateInfo& s) {
  if (!TakeFirstVisit()) return;
  Append(s.block);
  MakeState(s.next.tick);
}

void Session::DoState11Things(const StateInfo& s) {
  Append(s.block);
  MakeState(s.next.tick);
}

void Session::DoState17Things(const StateInfo& s) {
  Append(s.block);
  MakeState(s.next.tick);
}

void Session::DoState10Things(const StateInfo& s) {
  Append(s.block);
  MakeState(s.next.tick);
}

void Session::DoState3Things(const StateInfo& s) {
  if (TakeFirstVisit()) {
    window_.SetInputEnabled(true);
    window_.FocusInput();
    Append(s.block);
  }
  if (!boInputReceived) return;
  boInputReceived = false;
  UpperCaseAsciiLetters(sUserEntered);
  if (sUserEntered == "W") {
    siF_inished = 1;
    MakeState(s.next.won);
  } else if (sUserEntered == "L") {
    siF_inished = -1;
    MakeState(s.next.lost);
  } else if (sUserEntered == "G") {
    siF_inished = 0;
    MakeState(s.next.go_on);
  }
  // Anything else, the empty entry included, is consumed without a word.
}

void Session::DoState6Things(const StateInfo& s) {
  if (!TakeFirstVisit()) return;
  Append(s.block);
  if (siF_inished == 0) {
    window_.AppendTranscriptLine("You decided to go on.");
    window_.AppendTranscriptLine("");
    MakeState(s.next.go_on);
  } else if (siF_inished < 0) {
    window_.AppendTranscriptLine("You lost.");
    window_.AppendTranscriptLine("");
    MakeState(s.next.lost);
  } else {
    window_.AppendTranscriptLine("You won.");
    window_.AppendTranscriptLine("");
    MakeState(s.next.won);
  }
}

void Session::DoState7Things(const StateInfo& s) {
  if (TakeFirstVisit()) {
    Append(s.block);
    window_.SetInputEnabled(false);
    window_.SetButton(0, true, "Yes");
    window_.SetButton(2, true, "No");
    // Clicks made before the question was asked do not count.
    boBu0Clicked = false;
    boBu2Clicked = false;
  }
  if (boBu0Clicked) {  // Yes: the same setup
    boBu0Clicked = false;
    window_.ButtonsOff();
    MakeState(s.next.yes);
  }
  if (boBu2Clicked) {  // No: a new setup; checked even after Yes
    boBu2Clicked = false;
    window_.ButtonsOff();
    MakeState(s.next.no);
  }
}

}  // namespace vorquat
