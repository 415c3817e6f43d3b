// Prints the game's paths (tests/blocks.h) as JSON, for the tests written in
// Python: each state's block, the outcome state and its lines, and the route
// of each step of the screen-reader tests' game, state by state.
//
// While the flow and the table disagree it prints nothing and exits with 77,
// the tests' code for "skipped" (paths_agree.sh passes it on): flow_tests'
// PathsTable.FlowFollowsIt says where the two differ.

#include <cstdio>
#include <string>
#include <vector>

#include "blocks.h"
#include "paths_check.h"

namespace {

using namespace vorquat::testing;

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string List(const std::vector<int>& states) {
  std::string out = "[";
  for (std::size_t i = 0; i < states.size(); ++i)
    out += (i ? ", " : "") + std::to_string(states[i]);
  return out + "]";
}

}  // namespace

int main() {
  if (const std::string why = PathsSkipReason(); !why.empty()) {
    std::fprintf(stderr, "skipped: %s\n", why.c_str());
    return 77;
  }
  std::string out = "{\n  \"blocks\": {";
  for (std::size_t i = 0; i < Paths().size(); ++i) {
    const StateRow& row = Paths()[i];
    out += std::string(i ? ",\n    " : "\n    ") + Quoted(std::to_string(row.state)) + ": [";
    for (std::size_t j = 0; j < row.block.size(); ++j)
      out += (j ? ", " : "") + Quoted(row.block[j]);
    out += "]";
  }
  const int prompt = PromptState();
  const int question = QuestionState();
  out += "\n  },\n  \"outcome_state\": " + std::to_string(StateOfKind(Kind::kOutcome)) + ",\n";
  out += "  \"outcome_lines\": {\"won\": " + Quoted(OutcomeLine(1)) +
         ", \"lost\": " + Quoted(OutcomeLine(-1)) + ", \"go_on\": " + Quoted(OutcomeLine(0)) +
         "},\n";
  out += "  \"routes\": {\n    \"start\": " + List(StartUpWalk()) + ",\n";
  out += "    \"w\": " + List(Route(prompt, On::kWon)) + ",\n";
  out += "    \"l\": " + List(Route(prompt, On::kLost)) + ",\n";
  out += "    \"g\": " + List(Route(prompt, On::kGoOn)) + ",\n";
  out += "    \"yes\": " + List(Route(question, On::kYes)) + ",\n";
  out += "    \"no\": " + List(Route(question, On::kNo)) + "\n  }\n}\n";
  std::fputs(out.c_str(), stdout);
  return 0;
}
