// Ten million ticks of random play (fewer by default; see below) with a
// window that does nothing, checking that the flow's own memory stays flat.
//
// VORQUAT_SOAK_TICKS sets the number of ticks; script/test --soak runs the
// full ten million.

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "null_window.h"
#include "paths_check.h"
#include "session.h"

namespace {

std::atomic<std::size_t> live_bytes{0};

// What the allocator really set aside for p: glibc's malloc_usable_size,
// _msize in Windows' C runtime (both declared in malloc.h).
std::size_t AllocatedSize(void* p) {
#ifdef _WIN32
  return _msize(p);
#else
  return malloc_usable_size(p);
#endif
}

}  // namespace

// Every allocation of the process is counted, so live_bytes is what the
// session holds plus the fixed pool of entries below.
void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  live_bytes += AllocatedSize(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  live_bytes -= AllocatedSize(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

int main() {
  const char* env = std::getenv("VORQUAT_SOAK_TICKS");
  const long long ticks = env ? std::atoll(env) : 1'000'000;
  if (ticks < 100) {
    std::fprintf(stderr, "soak: VORQUAT_SOAK_TICKS must be at least 100\n");
    return 2;
  }

  // The soak counts the games that the question ends; while the flow and the
  // paths table disagree it cannot tell a game from a flow stuck in a state
  // without its handler, so it is skipped (flow_tests says where).
  if (const std::string why = vorquat::testing::PathsSkipReason(); !why.empty()) {
    std::printf("soak: skipped: %s\n", why.c_str());
    return 77;
  }
  const int question = vorquat::testing::QuestionState();

  const std::vector<std::string> entries = {
      "w", "L", "g", "", " w", "x", std::string(64 * 1024, 'g')};
  vorquat::testing::NullWindow window;
  vorquat::Session session(window);
  session.StartSession();

  std::mt19937 random(20261220);
  std::uniform_int_distribution<int> act(0, 9);
  std::uniform_int_distribution<std::size_t> entry(0, entries.size() - 1);

  const long long sample_every = ticks / 20;
  std::size_t warm_up_peak = 0;  // the highest sample of the first quarter
  std::size_t later_peak = 0;
  long long rounds = 0;
  for (long long tick = 1; tick <= ticks; ++tick) {
    switch (act(random)) {
      case 0: session.Enter(entries[entry(random)]); break;
      case 1: session.Click(0); break;
      case 2: session.Click(2); break;
      default: break;
    }
    const std::uint8_t before = session.bState;
    session.Timer1Timer();
    if (before == question && session.bState != question) ++rounds;
    if (tick % sample_every == 0) {
      const std::size_t now = live_bytes.load();
      std::size_t& peak = tick <= ticks / 4 ? warm_up_peak : later_peak;
      if (now > peak) peak = now;
    }
  }

  std::printf("soak: %lld ticks, %lld games ended, live heap %zu bytes early, %zu late\n", ticks,
              rounds, warm_up_peak, later_peak);
  if (session.bState > vorquat::kStatesAllowed) {
    std::printf("soak: left the states (%d)\n", session.bState);
    return 1;
  }
  if (rounds == 0 || later_peak > warm_up_peak) {
    std::printf("soak: FAILED: %s\n", rounds == 0 ? "no game ended" : "the heap grew");
    return 1;
  }
  return 0;
}
