// The game flow's own tick, with a window that does nothing.

#include <benchmark/benchmark.h>

#include "blocks.h"
#include "null_window.h"
#include "session.h"

namespace {

// A whole game, 0 to the prompt, W, Yes and round again, a tick at a time:
// the mean of every kind of tick the flow has.
void BM_TickThroughGames(benchmark::State& state) {
  vorquat::testing::NullWindow window;
  vorquat::Session session(window);
  session.StartSession();
  const std::string entry = "w";
  const int prompt = vorquat::testing::PromptState();
  const int question = vorquat::testing::QuestionState();
  for (auto _ : state) {
    if (session.bState == prompt) {
      session.Enter(entry);
    } else if (session.bState == question) {
      session.Click(0);
    }
    session.Timer1Timer();
  }
}
BENCHMARK(BM_TickThroughGames);

// The tick of a state that waits: what the flow costs while the player thinks.
void BM_WaitingTick(benchmark::State& state) {
  vorquat::testing::NullWindow window;
  vorquat::Session session(window);
  session.StartSession();
  session.MakeState(static_cast<std::uint8_t>(vorquat::testing::PromptState()));
  session.boFirstVisitToStatesHandler = false;
  for (auto _ : state) session.Timer1Timer();
}
BENCHMARK(BM_WaitingTick);

}  // namespace

BENCHMARK_MAIN();
