# The Windows build's figures under Wine: sourced by script/bench, after
# bench/table.sh (the table and its check), with repeats and smoke set.
#
#   wine_bench WINDOW_BENCH.EXE   prints the table
#
# Each measurement runs in a Wine prefix of its own, with its wineserver kept
# running throughout, on an X server of its own (Xvfb, with openbox): a
# Windows machine that has started, where nothing else runs. Side by side in
# one prefix, the windows would take Windows' one foreground from each other,
# and only the active one's caret would blink.

# A prefix to copy for each measurement, made once.
wine_base_prefix() {
  WINEPREFIX=$1 tests/windows/prefix.sh "$1"
}

# Runs wine EXE ARGS... on a desktop of its own, in a copy of the base
# prefix, with Wine's services started before anything is timed.
# Its figures are added to the samples; a measurement that fails stops the
# run with what the runs wrote on their errors.
wine_figure() {
  local prefix status=0
  prefix=$(mktemp -d "$wine_dir/prefix.XXXXXX")
  cp -a "$wine_dir/base/." "$prefix"
  WINEPREFIX=$prefix tests/window/on_desktop.sh bash -c '
    wineserver --persistent
    wine cmd /c exit >/dev/null 2>&1
    status=0
    wine "$@" || status=$?
    wineserver --kill
    exit "$status"' wine_figure "$@" >>"$samples" 2>>"$wine_dir/log" || status=$?
  rm -rf "$prefix"
  if [ "$status" -ne 0 ]; then
    echo "bench: wine $* failed; what the runs wrote on their errors:" >&2
    tail -n 40 "$wine_dir/log" >&2
    return 1
  fi
}

wine_bench() {
  # Windows counts CPU time in clock ticks (10 ms under Wine): an idle window
  # uses some 300 ms a minute, so each idle run lasts two minutes.
  local exe=$1 runs=${BENCH_RUNS:-10} idle=${BENCH_IDLE_SECONDS:-120}
  wine_dir=$(mktemp -d "${TMPDIR:-/tmp}/pk4v-vorquat-wine-bench.XXXXXX")
  results=$wine_dir/results samples=$wine_dir/samples
  : >"$samples"
  trap 'rm -rf "$wine_dir"' EXIT
  export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
  wine_base_prefix "$wine_dir/base"

  local load_start
  load_start=$(cut -d' ' -f1 /proc/loadavg)
  echo "bench: start-up, time to prompt, memory (Wine)" >&2
  wine_figure "$exe" startup "$runs"
  wine_figure "$exe" prompt $((runs < 5 ? runs : 5))
  for _ in $(seq "$repeats"); do
    wine_figure "$exe" memory-peer minimal
    wine_figure "$exe" memory-peer minimal-text
    wine_figure "$exe" memory
  done
  echo "bench: idle CPU, ${idle} s x ${repeats} runs (Wine)" >&2
  local kind pid pids
  for _ in $(seq "$repeats"); do
    pids=()
    for kind in state3 bare-field bare-timer; do
      wine_figure "$exe" idle "$kind" "$idle" &
      pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid"; done
  done
  local load_end os_name wine_version
  load_end=$(cut -d' ' -f1 /proc/loadavg)
  bench_medians <"$samples" >"$results"
  os_name=$(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-unknown}")
  wine_version=$(wine --version 2>/dev/null || echo "Wine, version unknown")
  printf 'Taken on %s: the Windows build under %s on %s, %s cores; load average %s at the start, %s at the end.\n\n' \
    "$(date +%F)" "$wine_version" "$os_name" "$(nproc)" "$load_start" "$load_end"
  bench_table windows | tee "$wine_dir/table"
  bench_check windows "$wine_dir/table"
}
