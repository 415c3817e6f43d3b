// Random play against a reference model of the game flow.
//
// The model below is written from the rules of the game, not from the flow's
// code: which state follows which, when a state prints its block, and how the
// latches are raised and lowered. Seeded random runs drive the flow (through
// RecordingWindow) and the model with the same player actions and compare the
// two after every step. A failing run is shrunk to the shortest sequence of
// actions that still fails, and printed with its seed.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "blocks.h"
#include "paths_check.h"
#include "recording_window.h"
#include "session.h"

namespace vorquat::testing {
namespace {

// Entries a player might finish, the valid ones in both cases included.
const std::vector<std::string>& EntryPool() {
  static const std::vector<std::string> pool = {
      // clang-format off
      "w", "W", "l", "L", "g", "G", "", " w", "w ", "x", "ww", "gl",
      "\xEF\xBD\x97",                      // fullwidth w
      "\xE1\xBA\x85",                      // w with diaeresis
      "\xC4\xB1",                          // dotless i
      "\xC3\x9F",                          // sharp s
      "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",  // right-to-left text
      "\t", "\x01", "`", "{", "@", "[",    // the neighbours of a-z and A-Z
      std::string(64 * 1024, 'w'),
      // clang-format on
  };
  return pool;
}

enum class Act { kTick, kType, kEnter, kTabAway, kFocusField, kYes, kSlot1, kNo };

struct Action {
  Act act;
  std::size_t entry = 0;  // into EntryPool(), for kType
};

std::string Describe(const Action& a) {
  switch (a.act) {
    case Act::kTick: return "tick";
    case Act::kType: {
      const std::string& text = EntryPool()[a.entry];
      return "type \"" +
             (text.size() > 16
                  ? text.substr(0, 16) + "...(" + std::to_string(text.size()) + " bytes)"
                  : text) +
             "\"";
    }
    case Act::kEnter: return "enter";
    case Act::kTabAway: return "tab away";
    case Act::kFocusField: return "click field";
    case Act::kYes: return "click slot 0";
    case Act::kSlot1: return "click slot 1";
    case Act::kNo: return "click slot 2";
  }
  return "?";
}

// The reference model: the session and the part of the window it touches.
// Where each state goes, and what it prints, is the paths table's; how each
// kind of state treats the flag, the field, the latches and the buttons is
// written out here.
class Model {
 public:
  Model() {
    Show(0);  // start-up: state 0, flag raised by start-up itself
    first_visit = true;
  }

  // --- the rules ---
  void Tick() {
    static const std::map<std::string, On> kEntries = {
        {"W", On::kWon}, {"L", On::kLost}, {"G", On::kGoOn}};
    const StateRow* row = RowOf(state);
    if (!row) {
      ++messages;
      return;
    }
    const auto go = [&](On on) { Go(row->next.at(on)); };
    switch (row->kind) {
      case Kind::kPassing:
        Print(row->block);
        go(On::kTick);  // leaves the flag as it found it
        return;
      case Kind::kOnEntry:
        if (!TakeFlag()) return;
        Print(row->block);
        go(On::kTick);
        return;
      case Kind::kOutcome:
        if (!TakeFlag()) return;
        Print(row->block);
        Print({OutcomeLine(outcome), ""});
        go(outcome == 0 ? On::kGoOn : outcome < 0 ? On::kLost : On::kWon);
        return;
      case Kind::kPrompt:
        if (TakeFlag()) {
          field_enabled = true;
          field_focused = true;
          Print(row->block);
        }
        if (input_latch) {
          input_latch = false;
          for (char& c : entered) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
          }
          if (const auto it = kEntries.find(entered); it != kEntries.end()) {
            outcome = it->second == On::kWon ? 1 : it->second == On::kLost ? -1 : 0;
            go(it->second);
          }
        }
        return;
      case Kind::kQuestion:
        if (TakeFlag()) {
          Print(row->block);
          if (field_focused) FinishEntry();  // disabling the focused field finishes it
          field_focused = false;
          field_enabled = false;
          slots = {Slot{true, "Yes"}, Slot{false, "---"}, Slot{true, "No"}};
          yes_latch = no_latch = false;
        }
        if (yes_latch) {
          yes_latch = false;
          AllSlotsOff();
          go(On::kYes);
        }
        if (no_latch) {
          no_latch = false;
          AllSlotsOff();
          go(On::kNo);
        }
        return;
    }
  }

  // --- the player ---
  void Apply(const Action& a) {
    switch (a.act) {
      case Act::kTick: Tick(); break;
      case Act::kType:
        if (field_focused) field_text += EntryPool()[a.entry];
        break;
      case Act::kEnter:
        if (field_focused) FinishEntry();
        break;
      case Act::kTabAway:
        if (field_focused) FinishEntry();
        field_focused = false;
        break;
      case Act::kFocusField:
        if (field_enabled) field_focused = true;
        break;
      case Act::kYes: Click(0); break;
      case Act::kSlot1: Click(1); break;
      case Act::kNo: Click(2); break;
    }
  }

  using Slot = RecordingWindow::Slot;
  int state = 0;
  bool first_visit = false;
  bool input_latch = false;
  std::string entered;
  bool yes_latch = false;
  bool slot1_latch = false;
  bool no_latch = false;
  std::int8_t outcome = 0;
  Lines transcript;
  std::string number;
  std::string description;
  bool field_enabled = false;
  bool field_focused = false;
  std::string field_text;
  std::array<Slot, 3> slots = {Slot{false, "---"}, Slot{false, "---"}, Slot{false, "---"}};
  std::size_t messages = 0;

 private:
  bool TakeFlag() { return std::exchange(first_visit, false); }
  void Go(int next) {
    if (next != state) first_visit = true;
    Show(next);
  }
  void Show(int next) {
    state = next;
    number = std::to_string(next);
    description = "STATE: " + DescriptionOf(next);
  }
  void Print(const Lines& lines) {
    transcript.insert(transcript.end(), lines.begin(), lines.end());
  }
  void FinishEntry() {
    input_latch = true;
    entered = std::exchange(field_text, "");
  }
  void AllSlotsOff() { slots = {Slot{false, "---"}, Slot{false, "---"}, Slot{false, "---"}}; }
  void Click(std::size_t slot) {
    if (!slots[slot].enabled) return;  // a disabled button takes no click
    if (field_focused) FinishEntry();  // pressing a button takes the focus
    field_focused = false;
    (slot == 0 ? yes_latch : slot == 1 ? slot1_latch : no_latch) = true;
  }
};

// The flow, its fake window and the same player actions.
class Subject {
 public:
  Subject() {
    window.Attach(session);
    session.StartSession();
  }

  void Apply(const Action& a) {
    switch (a.act) {
      case Act::kTick: session.Timer1Timer(); break;
      case Act::kType:
        if (window.input_focused) window.Type(EntryPool()[a.entry]);
        break;
      case Act::kEnter:
        if (window.input_focused) window.FinishEntry();
        break;
      case Act::kTabAway:
        if (window.input_focused) window.FinishEntry();
        window.input_focused = false;
        break;
      case Act::kFocusField:
        if (window.input_enabled) window.input_focused = true;
        break;
      case Act::kYes: Click(0); break;
      case Act::kSlot1: Click(1); break;
      case Act::kNo: Click(2); break;
    }
  }

  RecordingWindow window;
  Session session{window};

 private:
  void Click(std::uint8_t slot) {
    if (!window.buttons[slot].enabled) return;
    if (window.input_focused) window.FinishEntry();
    window.input_focused = false;
    session.Click(slot);
  }
};

// The first difference between flow and model, or nothing.
std::optional<std::string> Difference(const Subject& s, const Model& m) {
  std::ostringstream out;
  const auto check = [&out](bool same, const char* what) {
    if (!same && out.tellp() == 0) out << what << " differs";
  };
  check(s.session.bState == m.state, "state");
  check(s.session.boFirstVisitToStatesHandler == m.first_visit, "first-visit flag");
  check(s.session.boInputReceived == m.input_latch, "input latch");
  check(s.session.boBu0Clicked == m.yes_latch, "slot 0 latch");
  check(s.session.boBu1Clicked == m.slot1_latch, "slot 1 latch");
  check(s.session.boBu2Clicked == m.no_latch, "slot 2 latch");
  check(s.session.siF_inished == m.outcome, "outcome");
  check(!m.input_latch || s.session.sUserEntered == m.entered, "latched entry");
  check(s.window.transcript == m.transcript, "transcript");
  check(s.window.state_number == m.number, "state number display");
  check(s.window.state_description == m.description, "state description display");
  check(s.window.input_enabled == m.field_enabled, "input field enabled");
  check(s.window.input_focused == m.field_focused, "input field focus");
  check(s.window.input_text == m.field_text, "input field text");
  check(s.window.buttons == m.slots, "answer slots");
  check(s.window.messages.size() == m.messages, "messages");
  if (out.tellp() == 0) return std::nullopt;
  return out.str();
}

std::optional<std::string> Play(const std::vector<Action>& actions) {
  Subject subject;
  Model model;
  if (auto d = Difference(subject, model)) return "at start-up: " + *d;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    subject.Apply(actions[i]);
    model.Apply(actions[i]);
    if (auto d = Difference(subject, model)) {
      return "after step " + std::to_string(i + 1) + " (" + Describe(actions[i]) + "): " + *d;
    }
  }
  return std::nullopt;
}

std::vector<Action> RandomActions(std::uint32_t seed) {
  std::mt19937 random(seed);
  // Ticks most often, so that runs get through many rounds.
  std::discrete_distribution<int> pick({40, 12, 14, 4, 4, 8, 2, 8});
  std::uniform_int_distribution<std::size_t> entry(0, EntryPool().size() - 1);
  std::uniform_int_distribution<int> length(1, 300);
  std::vector<Action> actions(static_cast<std::size_t>(length(random)));
  for (Action& a : actions) a = {static_cast<Act>(pick(random)), entry(random)};
  return actions;
}

// Drops actions one at a time while the run still fails.
std::vector<Action> Shrink(std::vector<Action> actions) {
  for (std::size_t i = actions.size(); i-- > 0;) {
    std::vector<Action> shorter = actions;
    shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(i));
    if (Play(shorter)) actions = std::move(shorter);
  }
  return actions;
}

// While the flow and the paths table disagree, the model (which follows the
// table) cannot agree with the flow either; PathsTable.FlowFollowsIt says why.
#define SKIP_UNLESS_PATHS_AGREE() \
  if (const std::string why = PathsSkipReason(); !why.empty()) GTEST_SKIP() << why

TEST(ModelTest, RandomPlayAgreesWithTheModel) {
  SKIP_UNLESS_PATHS_AGREE();
  constexpr std::uint32_t kRuns = 3000;
  for (std::uint32_t seed = 1; seed <= kRuns; ++seed) {
    const std::vector<Action> actions = RandomActions(seed);
    if (!Play(actions)) continue;
    const std::vector<Action> shortest = Shrink(actions);
    std::ostringstream steps;
    for (const Action& a : shortest) steps << "\n  " << Describe(a);
    FAIL() << "seed " << seed << ": " << *Play(shortest)
           << "\nshortest failing sequence:" << steps.str();
  }
}

// The model is only worth its agreement if it can disagree.
TEST(ModelTest, ModelNoticesABrokenFlow) {
  SKIP_UNLESS_PATHS_AGREE();
  Subject subject;
  Model model;
  for (int i = 0; i < TicksToPrompt(); ++i) {
    subject.Apply({Act::kTick});
    model.Apply({Act::kTick});
  }
  ASSERT_FALSE(Difference(subject, model));
  subject.session.boFirstVisitToStatesHandler = true;  // as if MakeState(prompt) raised it
  subject.Apply({Act::kTick});
  model.Apply({Act::kTick});
  EXPECT_EQ(Difference(subject, model), "transcript differs");  // the prompt, printed twice
}

// Runs that pass through the un-programmed states too: set from outside.
TEST(ModelTest, UnprogrammedStateFromOutside) {
  SKIP_UNLESS_PATHS_AGREE();
  for (const int number : StatesWithoutHandler()) {
    const auto state = static_cast<std::uint8_t>(number);
    Subject subject;
    Model model;
    subject.session.bState = state;
    model.state = state;
    for (int i = 0; i < 5; ++i) {
      subject.Apply({Act::kTick});
      model.Apply({Act::kTick});
    }
    EXPECT_EQ(subject.window.messages.size(), 5u);
    EXPECT_EQ(subject.session.bState, state);
    // The model's state number display was not rewritten either.
    EXPECT_EQ(subject.window.state_number, "0");
    EXPECT_EQ(model.messages, 5u);
  }
}

}  // namespace
}  // namespace vorquat::testing
