#include "session.h"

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

void Session::FillSState() {
  for (std::uint8_t n = 0; n <= kStatesAllowed; ++n) {
    sState[n] = "State " + std::to_string(n) + " not assigned yet";
  }
  sState[0] = "GettingStarted-Session. Do whatever of 10-239 has not been put elsewhere";
  sState[3] = "Prep for 490-fake parts of S10 which will be done by that when done.";
  sState[6] = "DealWithBranchForWinLoseContinue-490-EARLY bits of things to 620";
  sState[7] = "Do LATER bits of one path through 590-620";
  sState[10] = "DealWith380-489(GOTO 380 as good as GOTO 390)";
  sState[11] = "DealWith360-369";
  sState[12] = "DealWith240-359";
  sState[17] = "DealWith370-376";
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
  switch (bState) {
    case 0: DoState0Things(); break;
    case 3: DoState3Things(); break;
    case 6: DoState6Things(); break;
    case 7: DoState7Things(); break;
    case 10: DoState10Things(); break;
    case 11: DoState11Things(); break;
    case 12: DoState12Things(); break;
    case 17: DoState17Things(); break;
    default: window_.ShowMessage(kUnprogrammedStateMessage); break;
  }
}

bool Session::TakeFirstVisit() {
  const bool was_raised = boFirstVisitToStatesHandler;
  boFirstVisitToStatesHandler = false;
  return was_raised;
}

template <std::size_t N>
void Session::Append(const std::array<std::string_view, N>& block) {
  for (std::string_view line : block) window_.AppendTranscriptLine(line);
}

void Session::DoState0Things() {
  Append(kState0Block);
  MakeState(12);
}

void Session::DoState12Things() {
  if (!TakeFirstVisit()) return;
  Append(kState12Block);
  MakeState(11);
}

void Session::DoState11Things() {
  Append(kState11Block);
  MakeState(17);
}

void Session::DoState17Things() {
  Append(kState17Block);
  MakeState(10);
}

void Session::DoState10Things() {
  Append(kState10Block);
  MakeState(3);
}

void Session::DoState3Things() {
  if (TakeFirstVisit()) {
    window_.SetInputEnabled(true);
    window_.FocusInput();
    Append(kState3Block);
  }
  if (!boInputReceived) return;
  boInputReceived = false;
  UpperCaseAsciiLetters(sUserEntered);
  if (sUserEntered == "W") {
    siF_inished = 1;
    MakeState(6);
  } else if (sUserEntered == "L") {
    siF_inished = -1;
    MakeState(6);
  } else if (sUserEntered == "G") {
    siF_inished = 0;
    MakeState(6);
  }
  // Anything else, the empty entry included, is consumed without a word.
}

void Session::DoState6Things() {
  if (!TakeFirstVisit()) return;
  Append(kState6Block);
  if (siF_inished == 0) {
    window_.AppendTranscriptLine("You decided to go on.");
    window_.AppendTranscriptLine("");
    MakeState(10);
  } else if (siF_inished < 0) {
    window_.AppendTranscriptLine("You lost.");
    window_.AppendTranscriptLine("");
    MakeState(7);
  } else {
    window_.AppendTranscriptLine("You won.");
    window_.AppendTranscriptLine("");
    MakeState(7);
  }
}

void Session::DoState7Things() {
  if (TakeFirstVisit()) {
    Append(kState7Block);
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
    MakeState(11);
  }
  if (boBu2Clicked) {  // No: a new setup; checked even after Yes
    boBu2Clicked = false;
    window_.ButtonsOff();
    MakeState(12);
  }
}

}  // namespace vorquat
