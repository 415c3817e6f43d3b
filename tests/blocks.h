#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "session.h"

// The game's paths as the tests know them: which states the game has, what
// kind each is and where each goes on each answer, written out here
// independently of the flow so that a test (PathsTable.FlowFollowsIt)
// compares the flow against it. Each state's description and block are the
// flow's own (Session::States()); what the player reads of them is held in
// the golden transcripts (tests/flow/golden). Every test that needs a state's
// block, the set of states or a route takes it from here.
namespace vorquat::testing {

using Lines = std::vector<std::string>;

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
  std::map<On, int> next;        // where it goes on each answer
  std::string description = {};  // the flow's: its line in sState, as the status panel shows it
  Lines block = {};              // the flow's: what it prints, as the player reads it
};

// The paths: one row per state, in the order a player first meets them.
// A row is the state, its kind and where it goes on each answer.
// clang-format off
inline const std::vector<StateRow>& Table() {
  static const std::vector<StateRow> rows = {
      {0,  Kind::kPassing,  {{On::kTick, 12}}},
      {12, Kind::kOnEntry,  {{On::kTick, 11}}},
      {11, Kind::kPassing,  {{On::kTick, 17}}},
      {17, Kind::kPassing,  {{On::kTick, 10}}},
      {10, Kind::kPassing,  {{On::kTick, 3}}},
      {3,  Kind::kPrompt,   {{On::kWon, 6}, {On::kLost, 6}, {On::kGoOn, 6}}},
      {6,  Kind::kOutcome,  {{On::kWon, 7}, {On::kLost, 7}, {On::kGoOn, 10}}},
      {7,  Kind::kQuestion, {{On::kYes, 11}, {On::kNo, 12}}},
  };
  return rows;
}
// clang-format on

// The state's row in the flow, or nullptr when the flow has no such state.
inline const StateInfo* FlowStateOf(int state) {
  return state >= 0 && state <= 255 ? Session::StateOf(static_cast<std::uint8_t>(state)) : nullptr;
}

// The table's rows with each state's description and block from the flow
// (left empty for a state the flow does not have).
inline const std::vector<StateRow>& Paths() {
  static const std::vector<StateRow> rows = [] {
    std::vector<StateRow> all = Table();
    for (StateRow& row : all) {
      if (const StateInfo* flow = FlowStateOf(row.state)) {
        row.description = flow->description;
        row.block.assign(flow->block.begin(), flow->block.end());
      }
    }
    return all;
  }();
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

// The states without a handler: the rest of 0 to kStatesAllowed, and the
// first two past them that have no row either (18 and 255 while the table
// ends at 17).
inline std::vector<int> StatesWithoutHandler() {
  std::vector<int> states;
  for (int n = 0; n <= kStatesAllowed; ++n) {
    if (!RowOf(n)) states.push_back(n);
  }
  for (int n : {kStatesAllowed + 1, 255}) {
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
