#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "blocks.h"
#include "flow/recording_window.h"
#include "session.h"

// Compares the flow with the paths table in tests/blocks.h, state by state,
// and says, for each difference, which step of a change is missing: of a
// state added, re-routed or taken out.
// Every other test takes its states, blocks and routes from the table, so
// while the two disagree they are skipped, and this says why, once.
namespace vorquat::testing {

namespace paths_check {

// The flow in `state`, just entered or not, after `prepare` has latched an
// answer, run for one tick.
struct Probe {
  explicit Probe(int state, bool first_visit = true) {
    window.Attach(session);
    session.FillSState();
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

// What the table says about where `row` goes on `on`, against the flow.
inline void CheckNext(const StateRow& row, On on, int went, std::vector<std::string>& problems) {
  const int expected = Next(row.state, on);
  if (went == expected) return;
  const std::string n = std::to_string(row.state);
  if (!RowOf(went)) {
    Probe there(went);
    there.Tick();
    // The "has a handler but no row" problem of that state says it all.
    if (there.Handled()) return;
  }
  problems.push_back("state " + n + " goes to state " + std::to_string(went) + " " + Name(on) +
                     ", but its row in the paths table (tests/blocks.h) says " +
                     std::to_string(expected) + ": route DoState" + n + "Things's MakeState (" +
                     "flow/session.cpp) and the row's next to the same state");
}

}  // namespace paths_check

// Every difference between the flow and the paths table; empty when they agree.
inline const std::vector<std::string>& PathsProblems() {
  static const std::vector<std::string> problems = [] {
    using paths_check::Probe;
    std::vector<std::string> found;
    // Every state has its place in the flow's state table, sState.
    for (const StateRow& row : Paths()) {
      if (row.state < 0 || row.state > kStatesAllowed) {
        found.push_back("state " + std::to_string(row.state) + "'s row in the paths table " +
                        "(tests/blocks.h) is past the highest state, kStatesAllowed = " +
                        std::to_string(kStatesAllowed) + ": raise kStatesAllowed " +
                        "(flow/session.h) to " + std::to_string(row.state) + " or more");
      }
    }
    if (!found.empty()) return found;
    try {
      RecordingWindow window;
      Session session{window};
      session.FillSState();
    } catch (const std::out_of_range& error) {
      found.push_back(std::string("FillSState (flow/session.cpp) fails: ") + error.what());
      return found;
    }
    // The table itself: every route ends at a state with a row.
    for (const StateRow& row : Paths()) {
      for (const auto& [on, next] : row.next) {
        if (!RowOf(next)) {
          const std::string from = std::to_string(row.state);
          const std::string to = std::to_string(next);
          found.push_back("state " + from + "'s row in the paths table (tests/blocks.h) goes " +
                          "to state " + to + " " + paths_check::Name(on) + ", which has no " +
                          "row: adding state " + to + ", add its row; taking it out, route " +
                          "this next of state " + from + "'s row where DoState" + from +
                          "Things's MakeState (flow/session.cpp) now goes");
        }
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

    for (int state = 0; state <= 255; ++state) {
      const std::string n = std::to_string(state);
      const StateRow* row = RowOf(state);
      Probe first(state);
      const Lines printed = first.Tick();
      if (!row) {
        if (first.Handled()) {
          found.push_back("state " + n + " has a handler but no row in the paths table " +
                          "(tests/blocks.h): add its row, or, taking the state out, remove " +
                          "\"case " + n + ":\" from Timer1Timer's switch (flow/session.cpp)");
        } else if (state <= kStatesAllowed &&
                   first.session.sState[static_cast<std::size_t>(state)] != DescriptionOf(state)) {
          found.push_back("state " + n + " has no row in the paths table (tests/blocks.h), " +
                          "but FillSState (flow/session.cpp) describes it as \"" +
                          first.session.sState[static_cast<std::size_t>(state)] +
                          "\": taking the state out, remove its line \"sState[" + n +
                          "] = ...\" from FillSState");
        }
        continue;
      }
      if (!first.Handled() && !reached.count(state)) {
        found.push_back("state " + n + " has a row in the paths table (tests/blocks.h) but no " +
                        "handler, and no state goes to it: taking the state out, remove its " +
                        "row; adding it, add \"case " + n + ": DoState" + n + "Things(); " +
                        "break;\" to Timer1Timer's switch (flow/session.cpp) and route the " +
                        "state before it into it");
        continue;
      }
      if (!first.Handled()) {
        found.push_back("state " + n + " has a row in the paths table but no handler: add " +
                        "\"case " + n + ": DoState" + n + "Things(); break;\" to Timer1Timer's " +
                        "switch (flow/session.cpp)");
        continue;
      }
      if (state <= kStatesAllowed &&
          first.session.sState[static_cast<std::size_t>(state)] != row->description) {
        found.push_back("state " + n + "'s description in FillSState (flow/session.cpp) is \"" +
                        first.session.sState[static_cast<std::size_t>(state)] +
                        "\", its row in the paths table (tests/blocks.h) says \"" +
                        row->description + "\": make the two the same");
        continue;
      }
      const Lines outcome_block =
          Concat({row->block, {OutcomeLine(first.session.siF_inished), ""}});
      if (printed != (row->kind == Kind::kOutcome ? outcome_block : row->block)) {
        found.push_back("state " + n + " prints other lines than its block in the paths table " +
                        "(tests/blocks.h): its kState" + n + "Block (flow/session.cpp) or the row");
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
            (on == On::kYes ? answered.session.boBu0Clicked : answered.session.boBu2Clicked) = true;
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
                        "it into it, in its MakeState (flow/session.cpp) and in its row's next " +
                        "(tests/blocks.h); taking it out, remove state " + n + "'s row from " +
                        "the paths table (tests/blocks.h)");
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
