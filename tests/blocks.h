#pragma once

#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// The transcript blocks as a player reads them, written out independently of
// the game flow, so that a test compares the flow against this text.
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

// The blocks as a player reads them, written out independently of the flow.
inline const std::map<int, Lines>& Blocks() {
  static const std::map<int, Lines> blocks = {
      {0, LinesOf(R"((Entered DoState0Things)
Deal with SOME OF 10-239
Some of in OnFormCreate,
or elsewhere. The "Welcome" is an addition.
Welcome to Vorquat!
-------
("Start Session" done)

)")},
      {12, LinesOf(R"((Entered DoState12Things)
DealWith240-359- create a
a NEW setup, along the way to
game restart.
CODE EQUIV to 240-359 MUST GO HERE!

)")},
      {11, LinesOf(R"((Entered DoState11Things)
Will one day start game, do 360-369.
New game, using same setup as before,
unless the setup has just been scrambled.

)")},
      {17, LinesOf(R"((Entered DoState17Things 370-376)
===== New Round! Hunt the Vorquat =====
== May a keen nose be ever with you ==

)")},
      {10, LinesOf(R"((Entered DoState10Things)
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

)")},
      {3, LinesOf(R"((Entered DoState3Things)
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

)")},
      {6, LinesOf(R"((Entered DoState6Things)
(Dealing with EARLY STAGES of 490-620)
)")},
      {7, LinesOf(R"((Entered DoState7Things)
LATER stages of one path through 490-620
About to start new game. Decide:
Same setup as before? Use buttons

)")},
  };
  return blocks;
}

inline const Lines& Block(int state) { return Blocks().at(state); }

// The line state 6 adds after its block, by outcome.
inline std::string OutcomeLine(int outcome) {
  return outcome == 0 ? "You decided to go on." : outcome < 0 ? "You lost." : "You won.";
}

}  // namespace vorquat::testing
