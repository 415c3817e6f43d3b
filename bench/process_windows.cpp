#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>

#include <cstdlib>
#include <string>

#include "process.h"

namespace vorquat::bench {

namespace {
double HundredsOfNs(const FILETIME& t) {
  return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                             t.dwLowDateTime);
}

PROCESS_MEMORY_COUNTERS Memory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) counters = {};
  return counters;
}
}  // namespace

double CpuNs() {
  // Kernel and user time of all the process's threads, in 100 ns units but
  // counted in whole clock ticks (under Wine the kernel's, of 10 ms): an
  // idle minute is known to some ten milliseconds.
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  return (HundredsOfNs(kernel) + HundredsOfNs(user)) * 100;
}

long PeakResidentKb() { return static_cast<long>(Memory().PeakWorkingSetSize / 1024); }
long ResidentKb() { return static_cast<long>(Memory().WorkingSetSize / 1024); }

double SpawnAndTime(const char*, const char* kind) {
  // This very executable, wherever and however it was started.
  wchar_t self[MAX_PATH];
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return -1;
  std::wstring command = L"\"" + std::wstring(self) + L"\" startup-child ";
  for (const char* c = kind; *c; ++c) command += static_cast<wchar_t>(*c);

  // The child's standard output is a pipe whose writing end alone it inherits.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return -1;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};

  const double start = NowMs();
  const BOOL started = CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &child);
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    return -1;
  }
  char buffer[64] = {};
  DWORD n = 0;
  const BOOL read = ReadFile(read_end, buffer, sizeof buffer - 1, &n, nullptr);
  CloseHandle(read_end);
  WaitForSingleObject(child.hProcess, INFINITE);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  return read && n > 0 ? std::atof(buffer) - start : -1;
}

}  // namespace vorquat::bench
