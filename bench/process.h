// What the window's benchmark asks of the system about a process: its CPU
// time, its peak and present memory, and the start of a child that prints
// the moment it painted. One file a system: process_posix.cpp reads Linux's
// /proc and spawns with posix_spawn; process_windows.cpp asks Windows'
// process API.
#pragma once

#include <chrono>

namespace vorquat::bench {

// A monotonic clock that a parent and its child read alike.
inline double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// CPU time of every thread of this process (ns).
double CpuNs();

// The most memory this process has had resident (Linux's VmHWM; Windows'
// peak working set), and what it has resident now, in KiB.
long PeakResidentKb();
long ResidentKb();

// Starts this program as "startup-child KIND", which prints NowMs() at its
// first paint on its standard output; returns that moment less the one just
// before the start, in ms, or -1 when the child could not be started or
// printed nothing.
double SpawnAndTime(const char* self, const char* kind);

}  // namespace vorquat::bench
