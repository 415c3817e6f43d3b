// Whether a screen reader runs, as the window reads it from Windows: the
// flag itself, both ways, never only whether Windows answered. (Read wrong,
// every block would be held while Qt's accessibility sleeps, for nobody.)
#include <windows.h>

#include <cstdio>

#include "held_blocks.h"

int main() {
  BOOL was = FALSE;
  SystemParametersInfoW(SPI_GETSCREENREADER, 0, &was, 0);
  int failures = 0;
  for (const BOOL runs : {FALSE, TRUE, FALSE}) {
    // For this session only, not saved: the other tests on this desktop
    // share the flag.
    if (!SystemParametersInfoW(SPI_SETSCREENREADER, runs, nullptr, SPIF_SENDCHANGE)) {
      std::printf("FAIL  Windows did not take the screen-reader flag %d\n", runs);
      return 1;
    }
    const bool read = HeldBlocks::SystemScreenReaderRuns();
    std::printf("%s  the flag %s, SystemScreenReaderRuns() says %s\n",
                read == (runs != FALSE) ? "PASS" : "FAIL", runs ? "set" : "clear",
                read ? "true" : "false");
    failures += read != (runs != FALSE);
  }
  SystemParametersInfoW(SPI_SETSCREENREADER, was, nullptr, SPIF_SENDCHANGE);
  return failures ? 1 : 0;
}
