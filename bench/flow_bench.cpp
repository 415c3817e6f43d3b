// The game flow's own tick, with a window that does nothing.
//
// Each benchmark also checks that it measures what it says: the whole games
// must go round (a game that stalls in one state measures that state's
// waiting tick instead), and the waiting tick must stay waiting. A run that
// does not fails the program, so script/bench stops there.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "blocks.h"
#include "null_window.h"
#include "session.h"

namespace {

bool measured_wrong = false;

void Fail(benchmark::State& state, const char* benchmark, const std::string& why) {
  measured_wrong = true;
  std::fprintf(stderr, "flow_bench: %s: %s\n", benchmark, why.c_str());
  state.SkipWithError(why.c_str());
}

// A round of the game is some twenty ticks; a thousand in one state with
// every answer given at once is a game that no longer moves.
constexpr long kStalledTicks = 1000;

// A whole game, 0 to the prompt, W, Yes and round again, a tick at a time:
// the mean of every kind of tick the flow has.
void BM_TickThroughGames(benchmark::State& state) {
  vorquat::testing::NullWindow window;
  vorquat::Session session(window);
  session.StartSession();
  const std::string entry = "w";
  const int prompt = vorquat::testing::PromptState();
  const int question = vorquat::testing::QuestionState();
  long rounds = 0, ticks_here = 0, longest_here = 0;
  int stalled_in = -1;
  for (auto _ : state) {
    const int before = session.bState;
    if (before == prompt) {
      session.Enter(entry);
    } else if (before == question) {
      session.Click(0);
    }
    session.Timer1Timer();
    if (session.bState == before) {
      if (++ticks_here > longest_here) longest_here = ticks_here;
      if (longest_here == kStalledTicks) stalled_in = before;
    } else {
      ticks_here = 0;
      if (session.bState == prompt) ++rounds;
    }
  }
  state.counters["rounds"] = static_cast<double>(rounds);
  state.counters["longest_in_a_state"] = static_cast<double>(longest_here);
  if (stalled_in >= 0)
    Fail(state, "BM_TickThroughGames",
         "the game stalled in state " + std::to_string(stalled_in) + " for " +
             std::to_string(kStalledTicks) + " ticks");
}
BENCHMARK(BM_TickThroughGames);

// The tick of a state that waits: what the flow costs while the player thinks.
void BM_WaitingTick(benchmark::State& state) {
  vorquat::testing::NullWindow window;
  vorquat::Session session(window);
  session.StartSession();
  const int prompt = vorquat::testing::PromptState();
  session.MakeState(static_cast<std::uint8_t>(prompt));
  session.boFirstVisitToStatesHandler = false;
  for (auto _ : state) session.Timer1Timer();
  if (session.bState != prompt)
    Fail(state, "BM_WaitingTick",
         "the prompt did not wait: the flow went on to state " + std::to_string(session.bState));
}
BENCHMARK(BM_WaitingTick);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return measured_wrong ? 1 : 0;
}
