#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "blocks.h"
#include "flow/recording_window.h"
#include "session.h"

// Compares the flow with the paths table in tests/blocks.h, state by state,
// and says, for each difference, which step of a change is missing: of a
// state added, taken out, re-routed or renumbered. The flow is changed first
// and the table follows it, so each message says what the table lacks.
// Every other test takes its states, blocks and routes from the table, so
// while the two disagree they are skipped, and this says why, once.
namespace vorquat::testing {

namespace paths_check {

// The flow in `state`, just entered or not, after `prepare` has latched an
// answer, run for one tick.
struct Probe {
  explicit Probe(int state, bool first_visit = true) {
    window.Attach(session);
    session.StartSession();
    session.bState = static_cast<std::uint8_t>(state);
    session.boFirstVisitToStatesHandler = first_visit;
  }
  Lines Tick() {
    const std::size_t before = window.transcript.size();
    session.Timer1Timer();
    return Lines(window.transcript.begin() + static_cast<std::ptrdiff_t>(before),
                 window.transcript.end());
  }
  bool Handled() const { return window.messages.empty(); }
  RecordingWindow window;
  Session session{window};
};

inline std::string Name(On on) {
  switch (on) {
    case On::kTick: return "on its tick";
    case On::kWon: return "on W (won)";
    case On::kLost: return "on L (lost)";
    case On::kGoOn: return "on G (go on)";
    case On::kYes: return "on Yes";
    case On::kNo: return "on No";
  }
  return "?";
}

// Where the flow's table says `state` goes on `on` (-1: nowhere).
inline int FlowNext(int state, On on) {
  const StateInfo* flow = FlowStateOf(state);
  if (!flow) return -1;
  const Routes& r = flow->next;
  const std::uint8_t to = on == On::kTick   ? r.tick
                          : on == On::kWon  ? r.won
                          : on == On::kLost ? r.lost
                          : on == On::kGoOn ? r.go_on
                          : on == On::kYes  ? r.yes
                                            : r.no;
  return to == kNoRoute ? -1 : to;
}

// The routes of the flow's table that lead to `state`: from which state, on what.
inline std::vector<std::pair<int, On>> FlowRoutesTo(int state) {
  std::vector<std::pair<int, On>> routes;
  for (const StateInfo& flow : Session::States()) {
    for (const On on : {On::kTick, On::kWon, On::kLost, On::kGoOn, On::kYes, On::kNo}) {
      if (FlowNext(flow.state, on) == state) routes.emplace_back(flow.state, on);
    }
  }
  return routes;
}

// What the table says about where `row` goes on `on`, against the flow.
inline void CheckNext(const StateRow& row, On on, int went, std::vector<std::string>& problems) {
  const int expected = Next(row.state, on);
  if (went == expected) return;
  const std::string n = std::to_string(row.state);
  const std::string to = std::to_string(went);
  problems.push_back("state " + n + " goes to state " + to + " " + Name(on) +
                     ", but its row in the paths table (tests/blocks.h) says " +
                     std::to_string(expected) + ": re-routing, make that next of the row " + to +
                     " (or, if the row is " + "right, state " + n +
                     "'s route in Flow::kStates, flow/session.cpp)");
}

}  // namespace paths_check

// Every difference between the flow and the paths table; empty when they agree.
inline const std::vector<std::string>& PathsProblems() {
  static const std::vector<std::string> problems = [] {
    using paths_check::Probe;
    std::vector<std::string> found;
    // The flow on its own: every state but 0 is entered by a route.
    for (const StateInfo& flow : Session::States()) {
      if (flow.state != 0 && paths_check::FlowRoutesTo(flow.state).empty()) {
        found.push_back("state " + std::to_string(flow.state) + " is in the flow " +
                        "(Flow::kStates, flow/session.cpp), but no route of the flow goes to " +
                        "it: adding it, route the state before it to it, in that state's " +
                        "row of Flow::kStates");
      }
    }
    if (!found.empty()) return found;
    // The same states on both sides. A state of the flow without a row and a
    // row without a state of the flow, both at once, are a state renumbered.
    bool flow_only = false, table_only = false;
    for (const StateInfo& flow : Session::States()) flow_only |= !RowOf(flow.state);
    for (const StateRow& row : Paths()) table_only |= !FlowStateOf(row.state);
    const bool renumbered = flow_only && table_only;
    for (const StateInfo& flow : Session::States()) {
      if (RowOf(flow.state)) continue;
      const std::string n = std::to_string(flow.state);
      std::string routes;
      for (const auto& [from, on] : paths_check::FlowRoutesTo(flow.state)) {
        routes += (routes.empty() ? "" : ", ") + std::string("state ") + std::to_string(from) +
                  "'s row " + paths_check::Name(on);
      }
      found.push_back("state " + n + " is in the flow (Flow::kStates, flow/session.cpp) but " +
                      "has no row in the paths table (tests/blocks.h): " +
                      (renumbered ? "renumbering a state to " + n + ", renumber its row"
                                  : "add its row {" + n + ", Kind::..., {...}}") +
                      (routes.empty()
                           ? ""
                           : "; and make " + n + " the next of " + routes + ", as in the flow"));
    }
    for (const StateRow& row : Paths()) {
      if (FlowStateOf(row.state)) continue;
      const std::string n = std::to_string(row.state);
      std::string routes;
      for (const StateRow& from : Paths()) {
        for (const auto& [on, next] : from.next) {
          if (next != row.state || !FlowStateOf(from.state)) continue;
          const int flow_next = paths_check::FlowNext(from.state, on);
          routes += (routes.empty() ? "" : ", ") + std::string("state ") +
                    std::to_string(from.state) + "'s " + paths_check::Name(on) + " to " +
                    (flow_next >= 0 ? std::to_string(flow_next) : "nowhere");
        }
      }
      found.push_back("state " + n + " has a row in the paths table (tests/blocks.h), but the " +
                      "flow (Flow::kStates, flow/session.cpp) has no state " + n +
                      (renumbered ? ": renumbering it, renumber its row"
                                  : ": taking the state out, remove its row") +
                      (routes.empty()
                           ? ""
                           : "; and route the rows that led to it as the flow does: " + routes));
    }
    // The table itself: every route ends at a state with a row.
    for (const StateRow& row : Paths()) {
      for (const auto& [on, next] : row.next) {
        if (RowOf(next)) continue;
        const std::string from = std::to_string(row.state);
        const int flow_next = paths_check::FlowNext(row.state, on);
        found.push_back("state " + from + "'s row in the paths table (tests/blocks.h) goes to " +
                        "state " + std::to_string(next) + " " + paths_check::Name(on) +
                        ", which has no row" +
                        (flow_next >= 0 && flow_next != next
                             ? "; the flow goes to state " + std::to_string(flow_next) +
                                   ": make that next of the row " + std::to_string(flow_next)
                             : ""));
      }
    }
    if (!found.empty()) return found;
    if (Route(0, On::kTick).empty() || PromptState() < 0) {
      found.push_back("the paths table (tests/blocks.h) leads from state 0 to no prompt");
      return found;
    }

    // A row that nothing leads to is a state the flow never enters.
    std::set<int> reached = {0};
    for (const StateRow& row : Paths()) {
      for (const auto& [on, next] : row.next) reached.insert(next);
    }

    for (const StateRow& each : Paths()) {
      const StateRow* row = &each;
      const int state = row->state;
      const std::string n = std::to_string(state);
      Probe first(state);
      const Lines printed = first.Tick();
      const Lines outcome_block =
          Concat({row->block, {OutcomeLine(first.session.siF_inished), ""}});
      if (printed != (row->kind == Kind::kOutcome ? outcome_block : row->block)) {
        found.push_back("state " + n + " prints other lines than its block, or prints them " +
                        "at another time than its row's kind (tests/blocks.h) says: its " +
                        "handler (flow/session.cpp) or the row's kind");
        continue;
      }
      std::vector<std::string> next_problems;
      switch (row->kind) {
        case Kind::kPassing:
        case Kind::kOnEntry: {
          paths_check::CheckNext(*row, On::kTick, first.session.bState, next_problems);
          Probe again(state, false);
          const bool acted = !again.Tick().empty() || again.session.bState != state;
          if (acted != (row->kind == Kind::kPassing)) {
            next_problems.push_back("state " + n +
                                    (acted
                                         ? " acts on every tick, but its row's kind is kOnEntry"
                                         : " acts only when just entered (TakeFirstVisit), but its "
                                           "row's kind is kPassing"));
          }
          break;
        }
        case Kind::kPrompt:
          for (const auto& [on, entry] :
               {std::pair{On::kWon, "W"}, {On::kLost, "L"}, {On::kGoOn, "G"}}) {
            Probe answered(state, false);
            answered.window.Enter(entry);
            answered.Tick();
            paths_check::CheckNext(*row, on, answered.session.bState, next_problems);
          }
          break;
        case Kind::kOutcome:
          for (const auto& [on, outcome] :
               {std::pair{On::kWon, 1}, {On::kLost, -1}, {On::kGoOn, 0}}) {
            Probe answered(state);
            answered.session.siF_inished = static_cast<std::int8_t>(outcome);
            answered.Tick();
            paths_check::CheckNext(*row, on, answered.session.bState, next_problems);
          }
          break;
        case Kind::kQuestion:
          for (const On on : {On::kYes, On::kNo}) {
            Probe answered(state, false);
            answered.session.Click(on == On::kYes ? 0 : 2);
            answered.Tick();
            paths_check::CheckNext(*row, on, answered.session.bState, next_problems);
          }
          break;
      }
      found.insert(found.end(), next_problems.begin(), next_problems.end());
    }
    if (!found.empty()) return found;

    for (const StateRow& row : Paths()) {
      if (!reached.count(row.state)) {
        const std::string n = std::to_string(row.state);
        found.push_back("no state goes to state " + n + ": adding it, route the state before " +
                        "it into it, in its Flow::kStates row (flow/session.cpp) and in its " +
                        "row's next (tests/blocks.h)");
      }
    }
    return found;
  }();
  return problems;
}

// Why the tests that rely on the table are skipped, or "" when they are not.
// ctest counts a widget test as skipped when its output holds the first half
// of this (tests/window/CMakeLists.txt, VORQUAT_PATHS_SKIPPED).
inline std::string PathsSkipReason() {
  if (PathsProblems().empty()) return {};
  return "the flow and the paths table disagree; flow_tests' PathsTable.FlowFollowsIt says where";
}

}  // namespace vorquat::testing
