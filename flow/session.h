#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "window_ops.h"

namespace vorquat {

inline constexpr std::string_view kPrgmName = "pk4v_vorquat";
inline constexpr std::string_view kVers = "17 Nov 18-2240";
// The highest state number: states run from 0 to 17, eighteen in all.
inline constexpr std::uint8_t kStatesAllowed = 17;

inline constexpr std::string_view kUnprogrammedStateMessage =
    "An un-programmed State was entered.18b17a";

// A fixed-size array indexed from 1 to N, as the game's tables are.
template <typename T, std::size_t N>
class OneBasedArray {
 public:
  static constexpr std::size_t kFirst = 1;
  static constexpr std::size_t kLast = N;

  T& operator[](std::size_t index) { return values_.at(index - 1); }
  const T& operator[](std::size_t index) const { return values_.at(index - 1); }

 private:
  std::array<T, N> values_{};
};

// The state-description table, one entry for each state from 0 to
// kStatesAllowed. The flow's own states are held inside it when the flow is
// built (flow/session.cpp); any other index past it would write over
// whatever follows the table, so it throws, and the message says which limit
// to raise.
class StateTable {
 public:
  static constexpr std::size_t kSize = std::size_t{kStatesAllowed} + 1;

  std::string& operator[](std::size_t state) { return values_[Checked(state)]; }
  const std::string& operator[](std::size_t state) const { return values_[Checked(state)]; }
  static constexpr std::size_t size() { return kSize; }
  auto begin() { return values_.begin(); }
  auto end() { return values_.end(); }
  auto begin() const { return values_.begin(); }
  auto end() const { return values_.end(); }

 private:
  static std::size_t Checked(std::size_t state) {
    if (state >= kSize) {
      throw std::out_of_range(
          "state " + std::to_string(state) + " is past the highest state, kStatesAllowed = " +
          std::to_string(kStatesAllowed) + ": raise kStatesAllowed (flow/session.h) to add it");
    }
    return state;
  }
  std::array<std::string, kSize> values_{};
};

class Session;

// Where a state goes on each answer; kNoRoute where it has none. A state
// that goes on by itself uses `tick`.
inline constexpr std::uint8_t kNoRoute = 255;
struct Routes {
  std::uint8_t tick = kNoRoute;
  std::uint8_t won = kNoRoute;    // the entry W, and then the outcome won
  std::uint8_t lost = kNoRoute;   // L, lost
  std::uint8_t go_on = kNoRoute;  // G, go on
  std::uint8_t yes = kNoRoute;    // the question's Yes
  std::uint8_t no = kNoRoute;     // and No
};

// One state of the flow: everything about it is written once, in its row of
// the flow's table (flow/session.cpp), and read from there by FillSState,
// Timer1Timer and the tests.
struct StateInfo {
  std::uint8_t state;
  std::string_view description;             // its line in sState
  std::span<const std::string_view> block;  // what it prints, a line an element
  Routes next;
  void (Session::*handler)(const StateInfo&);  // its DoStateNThings
};

// The session of one window: its fields, the state switch and the tick.
//
// The window owns one Session for its whole life and reports the player's
// actions through Enter and Click, which only raise latches; everything that
// changes the flow happens in Timer1Timer, once per timer period.
class Session {
 public:
  explicit Session(WindowOps& window) : window_(window) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Every state with a handler, state 0 first.
  static std::span<const StateInfo> States();
  // The row of `state`, or nullptr for a state without a handler.
  static const StateInfo* StateOf(std::uint8_t state);

  // The flow's share of the window's start-up: describes the states, goes to
  // state 0 with its first-visit flag raised, turns the field and the answer
  // slots off, and lowers every latch.
  void StartSession();
  // The player finished an entry (Enter, or the field lost the focus).
  void Enter(std::string_view text);
  // The player clicked answer slot 0, 1 or 2; a slot above 2 is ignored.
  void Click(std::uint8_t slot);

  // Fills the state-description table sState.
  void FillSState();
  // Switches to bNewState and shows it; raises the first-visit flag only when
  // the state really changes. Runs no handler.
  void MakeState(std::uint8_t bNewState);
  // One timer tick: runs the handler of the current state, exactly one.
  void Timer1Timer();

  // Session fields. Zero, false or empty until start-up fills them.
  std::uint8_t bState = 0;
  std::uint8_t bTermsDone = 0;  // reserved for the game; nothing uses it yet
  std::uint8_t bAns = 0;        // reserved for the game
  bool boInputReceived = false;
  bool boFirstVisitToStatesHandler = false;
  bool boBu0Clicked = false;
  bool boBu1Clicked = false;  // slot 1 is never turned on; no state reads this
  bool boBu2Clicked = false;
  std::uint8_t bNextTerm = 0;  // reserved for the game
  std::string sNextOpIs;       // reserved for the game
  std::string sUserEntered;
  StateTable sState{};
  std::int8_t siF_inished = 0;                     // 1 won, -1 lost, 0 the round goes on
  OneBasedArray<std::uint8_t, 20> bL_ocationOf{};  // reserved
  OneBasedArray<std::uint8_t, 20> bM_emoryOfWhereThingsWere{};  // reserved

 private:
  // The flow's table of states (flow/session.cpp) names the handlers.
  friend struct Flow;
  void DoState0Things(const StateInfo& s);
  void DoState3Things(const StateInfo& s);
  void DoState6Things(const StateInfo& s);
  void DoState7Things(const StateInfo& s);
  void DoState10Things(const StateInfo& s);
  void DoState11Things(const StateInfo& s);
  void DoState12Things(const StateInfo& s);
  void DoState17Things(const StateInfo& s);

  // Lowers the first-visit flag and says whether it was raised.
  bool TakeFirstVisit();
  void Append(std::span<const std::string_view> block);

  WindowOps& window_;
};

}  // namespace vorquat
