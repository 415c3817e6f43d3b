#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, for ctest (the build's
# CMAKE_CROSSCOMPILING_EMULATOR). Wine keeps the host's QT_* variables from
# Windows programs and hands WINEQT_* ones on as QT_*, so the tests' QT_*
# settings travel that way.
set -euo pipefail
# Started from a pipe, a Windows program under Wine has no console, and Qt
# then sends its messages and QtTest its log to the debugger alone; this
# keeps them on the standard streams, where ctest reads them.
export QT_FORCE_STDERR_LOGGING=${QT_FORCE_STDERR_LOGGING:-1}
for name in $(compgen -e); do
  case $name in QT_*) export "WINE$name=${!name}" ;; esac
done
exec wine "$@"
