# Sourced by on_desktop.sh and on_wayland.sh.
#
# wait_for_event PID COMMAND...: runs COMMAND every 50 ms until it succeeds
# (0) or the process PID, which is to bring the event about, has died (1).
# It waits for the event, not for a time: the 60 s are only an outer bound
# for a stuck machine.
wait_for_event() {
  local pid=$1
  shift
  for _ in $(seq 1200); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
