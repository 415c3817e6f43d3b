#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// The game's paths as the tests know them: which states have a handler, what
// each prints, what it is called on the status panel and where it goes on
// each answer. Written out independently of the game flow, so that a test
// compares the flow against this table; every test that needs a state's
// block, the set of states or a route takes it from here.
namespace vorquat::testing {

using Lines = std::vector<std::string>;

// Splits a raw block into transcript lines; the trailing newline of the raw
// literal ends the last line, so "a\n\n" is the line "a" then an empty line.
inline Lines LinesOf(std::string_view raw) {
  Lines lines;
  std::string line;
  std::istringstream in{std::string(raw)};
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

inline Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// What a state's handler does on its tick.
enum class Kind {
  kPassing,   // prints its block on every tick and goes on
  kOnEntry,   // prints its block and goes on only when just entered (first-visit flag)
  kPrompt,    // on entry turns the field on, focuses it and prints its block; then
              // goes on when an entry reads W, L or G
  kOutcome,   // on entry prints its block and the outcome's line, and goes on by the outcome
  kQuestion,  // on entry prints its block, turns the field off and Yes and No on; then
              // goes on by the button clicked
};

// What moves a state on: its own tick, or an answer.
enum class On {
  kTick,  // kPassing and kOnEntry states
  kWon,   // the entry W, and then the outcome won
  kLost,  // L, lost
  kGoOn,  // G, go on
  kYes,   // the question's Yes
  kNo,    // and No
};

struct StateRow {
  int state;
  Kind kind;
  std::string description;  // its line in the state table, as the status panel shows it
  Lines block;              // what it prints, as the player reads it
  std::map<On, int> next;   // where it goes on each answer
};

// One row per state with a handler, in the order a player first meets them.
inline const std::vector<StateRow>& Paths() {
  static const std::vector<StateRow> rows = {
      {0,
       Kind::kPassing,
       "GettingStarted-Session. Do whatever of 10-239 has not been put elsewhere",
       LinesOf(R"((Entered DoState0Things)
Deal with SOME OF 10-239
Some of in OnFormCreate,
or elsewhere. The "Welcome" is an addition.
Welcome to Vorquat!
-------
("Start Session" done)

)"),
       {{On::kTick, 12}}},
      {12,
       Kind::kOnEntry,
       "DealWith240-359",
       LinesOf(R"((Entered DoState12Things)
DealWith240-359- create a
a NEW setup, along the way to
game restart.
CODE EQUIV to 240-359 MUST GO HERE!

)"),
       {{On::kTick, 11}}},
      {11,
       Kind::kPassing,
       "DealWith360-369",
       LinesOf(R"((Entered DoState11Things)
Will one day start game, do 360-369.
New game, using same setup as before,
unless the setup has just been scrambled.

)"),
       {{On::kTick, 17}}},
      {17,
       Kind::kPassing,
       "DealWith370-376",
       LinesOf(R"((Entered DoState17Things 370-376)
===== New Round! Hunt the Vorquat =====
== May a keen nose be ever with you ==

)"),
       {{On::kTick, 10}}},
      {10,
       Kind::kPassing,
       "DealWith380-489(GOTO 380 as good as GOTO 390)",
       LinesOf(R"((Entered DoState10Things)
Will one day start game, do 380-489.
New ROUND, using same setup as before,
unless the setup has just been scrambled.
* Nota bene: This, in final version, will
leave values in siF_inished. Until it is
doing that, state 10 goes to state 3,
which lets developer fill siF_inished.
LEAVE state 3 IN final... for debugging,
etc... but "turn the code off" in "working"
Vorquat.

)"),
       {{On::kTick, 3}}},
      {3,
       Kind::kPrompt,
       "Prep for 490-fake parts of S10 which will be done by that when done.",
       LinesOf(R"((Entered DoState3Things)
... which FOR NOW fakes
things that will have happened before 490
490, during State10
This fills siF_inished with
-1,0, or 1, which stand for
 lost, do another round, won respectively.
+++++++++++++++++
Enter W, L or G for simulate "Won",
  simulate "Lost" or simulate "Go on,
  do another round".

)"),
       {{On::kWon, 6}, {On::kLost, 6}, {On::kGoOn, 6}}},
      {6,
       Kind::kOutcome,
       "DealWithBranchForWinLoseContinue-490-EARLY bits of things to 620",
       LinesOf(R"((Entered DoState6Things)
(Dealing with EARLY STAGES of 490-620)
)"),
       {{On::kWon, 7}, {On::kLost, 7}, {On::kGoOn, 10}}},
      {7,
       Kind::kQuestion,
       "Do LATER bits of one path through 590-620",
       LinesOf(R"((Entered DoState7Things)
LATER stages of one path through 490-620
About to start new game. Decide:
Same setup as before? Use buttons

)"),
       {{On::kYes, 11}, {On::kNo, 12}}},
  };
  return rows;
}

// The row of a state, or nothing for a state without a handler.
inline const StateRow* RowOf(int state) {
  for (const StateRow& row : Paths()) {
    if (row.state == state) return &row;
  }
  return nullptr;
}

// Every state's block, by state.
inline const std::map<int, Lines>& Blocks() {
  static const std::map<int, Lines> blocks = [] {
    std::map<int, Lines> all;
    for (const StateRow& row : Paths()) all[row.state] = row.block;
    return all;
  }();
  return blocks;
}

inline const Lines& Block(int state) { return Blocks().at(state); }

// The states without a handler: the rest of 0 to 17, and the first two
// past them that have no row either (18 and 255 while the table ends at 17).
inline std::vector<int> StatesWithoutHandler() {
  std::vector<int> states;
  for (int n = 0; n <= 17; ++n) {
    if (!RowOf(n)) states.push_back(n);
  }
  for (int n : {18, 255}) {
    while (RowOf(n)) ++n;
    states.push_back(n);
  }
  return states;
}

// A state without a handler, for the tests that set one from outside.
inline int AnUnprogrammedState() { return StatesWithoutHandler().front(); }

// What the status panel says of state n, rows or not.
inline std::string DescriptionOf(int state) {
  const StateRow* row = RowOf(state);
  return row ? row->description : "State " + std::to_string(state) + " not assigned yet";
}

// The first state of a kind (the prompt, the outcome, the question).
inline int StateOfKind(Kind kind) {
  for (const StateRow& row : Paths()) {
    if (row.kind == kind) return row.state;
  }
  return -1;
}
inline int PromptState() { return StateOfKind(Kind::kPrompt); }
inline int QuestionState() { return StateOfKind(Kind::kQuestion); }

// Where `state` goes on `on` (-1: nowhere).
inline int Next(int state, On on) {
  const StateRow* row = RowOf(state);
  if (!row) return -1;
  const auto it = row->next.find(on);
  return it == row->next.end() ? -1 : it->second;
}

// The states the flow enters, one a tick, once `from` is answered with `on`
// (kTick for a state that goes on by itself), up to the next state that
// waits for the player: the prompt or the question. The outcome state goes
// on by the answer that led to it. Empty if the table leads nowhere.
inline std::vector<int> Route(int from, On on) {
  std::vector<int> route;
  int state = Next(from, on);
  while (state >= 0 && route.size() < 64) {
    route.push_back(state);
    const StateRow* row = RowOf(state);
    if (!row || row->kind == Kind::kPrompt || row->kind == Kind::kQuestion) return route;
    state = Next(state, row->kind == Kind::kOutcome ? on : On::kTick);
  }
  return {};
}

// The ticks from `from`, answered with `on`, until the route's last state
// has run its first tick (the prompt printed, the question asked).
inline int TicksAfter(int from, On on) { return static_cast<int>(Route(from, on).size()) + 1; }

// Start-up: the states the first ticks run, state 0 first, to the prompt.
inline std::vector<int> StartUpWalk() {
  std::vector<int> walk = {0};
  const std::vector<int> rest = Route(0, On::kTick);
  walk.insert(walk.end(), rest.begin(), rest.end());
  return walk;
}
// The tick on which the prompt is printed.
inline int TicksToPrompt() { return static_cast<int>(StartUpWalk().size()); }

// The line the outcome state adds after its block, by outcome.
inline std::string OutcomeLine(int outcome) {
  return outcome == 0 ? "You decided to go on." : outcome < 0 ? "You lost." : "You won.";
}

// The lines the states of a route print, in order, the outcome state's with
// the line of `outcome` (1 won, -1 lost, 0 go on) and an empty line.
inline Lines BlocksOf(const std::vector<int>& states, int outcome = 0) {
  Lines all;
  for (int state : states) {
    all = Concat({all, Block(state)});
    if (RowOf(state)->kind == Kind::kOutcome) all = Concat({all, {OutcomeLine(outcome), ""}});
  }
  return all;
}

// The states in which the field may be on: the prompt's and every state
// that the flow reaches from it before the question turns the field off.
inline std::set<int> FieldOnStates() {
  std::set<int> on;
  std::vector<int> open = {PromptState()};
  while (!open.empty()) {
    const int state = open.back();
    open.pop_back();
    const StateRow* row = RowOf(state);
    if (!row || row->kind == Kind::kQuestion || !on.insert(state).second) continue;
    for (const auto& [answer, next] : row->next) open.push_back(next);
  }
  return on;
}

}  // namespace vorquat::testing
