#!/usr/bin/env bash
# paths_agree.sh PATHS_JSON COMMAND...: runs a test of the real program,
# unless the flow and the paths table (tests/blocks.h) disagree: then the
# program cannot do what the tests expect, flow_tests' PathsTable.FlowFollowsIt
# already says why, and this test is skipped (exit 77) rather than failing
# for the same reason.
set -euo pipefail
status=0
"$1" >/dev/null || status=$?
[ "$status" -eq 0 ] || exit "$status"
shift
exec "$@"
