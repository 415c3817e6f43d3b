/*
 * Reads this process's CPU time and memory from /proc, and times a child's start-up as the clock
 * reading it prints into a pipe less one taken just before the spawn.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "process.h"

namespace vorquat::bench {

double CpuNs() {
  // The scheduler's own account, to the nanosecond, thread by thread.
  double total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream stat(task.path() / "schedstat");
    double on_cpu = 0;
    // The first field is time on the CPU in ns; a thread gone since the listing fails the read and
    // adds nothing.
    if (stat >> on_cpu) total += on_cpu;
  }
  return total;
}

namespace {
long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // Matches only at the line's start; stol skips the padding and stops at the unit, so "VmRSS:
    // 2048 kB" gives 2048.
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  }
  return -1;
}
}  // namespace

long PeakResidentKb() { return StatusKb("VmHWM:"); }
long ResidentKb() { return StatusKb("VmRSS:"); }

double SpawnAndTime(const char* self, const char* kind) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* argv[] = {const_cast<char*>(self), const_cast<char*>("startup-child"),
                  const_cast<char*>(kind), nullptr};
  pid_t pid = 0;
  const double start = NowMs();
  if (posix_spawn(&pid, self, &actions, nullptr, argv, environ) != 0) return -1;
  // Were this copy left open, read would block forever on a child that exits without printing.
  close(out[1]);
  char buffer[64] = {};
  // The last byte stays zero, ending the string for atof.
  const ssize_t n = read(out[0], buffer, sizeof buffer - 1);
  close(out[0]);
  waitpid(pid, nullptr, 0);
  posix_spawn_file_actions_destroy(&actions);
  return n > 0 ? std::atof(buffer) - start : -1;
}

}  // namespace vorquat::bench
