# The Windows build's figures under Wine: sourced by script/bench, which
# defines medians, value, ratio and verdict and sets repeats and smoke.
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
wine_figure() {
  local prefix
  prefix=$(mktemp -d "$wine_dir/prefix.XXXXXX")
  cp -a "$wine_dir/base/." "$prefix"
  WINEPREFIX=$prefix tests/window/on_desktop.sh bash -c '
    wineserver --persistent
    wine cmd /c exit >/dev/null 2>&1
    status=0
    wine "$@" || status=$?
    wineserver --kill
    exit "$status"' wine_figure "$@" 2>>"$wine_dir/log"
  rm -rf "$prefix"
}

wine_bench() {
  # Windows counts CPU time in clock ticks (10 ms under Wine): an idle window
  # uses some 300 ms a minute, so each idle run lasts two minutes.
  local exe=$1 runs=${BENCH_RUNS:-10} idle=${BENCH_IDLE_SECONDS:-120}
  wine_dir=$(mktemp -d "${TMPDIR:-/tmp}/pk4v-vorquat-wine-bench.XXXXXX")
  results=$wine_dir/results
  trap 'rm -rf "$wine_dir"' EXIT
  export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
  wine_base_prefix "$wine_dir/base"

  local load_start
  load_start=$(cut -d' ' -f1 /proc/loadavg)
  echo "bench: start-up, time to prompt, memory (Wine)" >&2
  wine_figure "$exe" startup "$runs" >>"$results"
  wine_figure "$exe" prompt $((runs < 5 ? runs : 5)) >>"$results"
  for _ in $(seq "$repeats"); do
    wine_figure "$exe" memory-peer minimal
    wine_figure "$exe" memory-peer minimal-text
    wine_figure "$exe" memory
  done | medians >>"$results"
  echo "bench: idle CPU, ${idle} s x ${repeats} runs (Wine)" >&2
  for _ in $(seq "$repeats"); do
    wine_figure "$exe" idle state3 "$idle" &
    wine_figure "$exe" idle bare-field "$idle" &
    wine_figure "$exe" idle bare-timer "$idle" &
    wait
  done | medians >>"$results"
  local load_end name
  load_end=$(cut -d' ' -f1 /proc/loadavg)
  for name in startup_real_ms startup_minimal_ms startup_minimal_text_ms time_to_prompt_ms \
    peak_rss_at_prompt_kb peak_rss_minimal_kb peak_rss_minimal_text_kb \
    idle_state3_percent idle_bare_field_percent idle_bare_timer_percent; do
    [ -n "$(value "$name")" ] && continue
    echo "bench: no figure $name came out; what the runs wrote on their errors:" >&2
    tail -n 40 "$wine_dir/log" >&2
    return 1
  done

  local startup_ratio startup_empty_ratio memory_ratio memory_empty_ratio idle_ratio idle_field_ratio
  startup_ratio=$(ratio "$(value startup_real_ms)" "$(value startup_minimal_text_ms)")
  startup_empty_ratio=$(ratio "$(value startup_real_ms)" "$(value startup_minimal_ms)")
  memory_ratio=$(ratio "$(value peak_rss_at_prompt_kb)" "$(value peak_rss_minimal_text_kb)")
  memory_empty_ratio=$(ratio "$(value peak_rss_at_prompt_kb)" "$(value peak_rss_minimal_kb)")
  idle_ratio=$(ratio "$(value idle_state3_percent)" "$(value idle_bare_timer_percent)")
  idle_field_ratio=$(ratio "$(value idle_state3_percent)" "$(value idle_bare_field_percent)")
  local prompt_target
  prompt_target=$(value time_to_prompt_target_ms)
  local os_name wine_version
  os_name=$(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-unknown}")
  wine_version=$(wine --version 2>/dev/null || echo "Wine, version unknown")
  printf 'Taken on %s: the Windows build under %s on %s, %s cores; load average %s at the start, %s at the end.\n\n' \
    "$(date +%F)" "$wine_version" "$os_name" "$(nproc)" "$load_start" "$load_end"
  printf '| figure | measured | target | |\n|---|---|---|---|\n'
  row() { printf '| %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4"; }
  row "start-up to first paint, window / minimal window with one line of text" "$(value startup_real_ms) / $(value startup_minimal_text_ms) ms = ${startup_ratio}x" "<= 1.10x" "$(verdict "$startup_ratio" 1.10)"
  row "  context: window / empty minimal window" "$(value startup_real_ms) / $(value startup_minimal_ms) ms = ${startup_empty_ratio}x" "" ""
  row "time from FormCreate to the prompt" "$(value time_to_prompt_ms) ms" "<= ${prompt_target} ms" "$(verdict "$(value time_to_prompt_ms)" "$prompt_target")"
  row "peak working set at the prompt / minimal window with one line of text" "$(value peak_rss_at_prompt_kb) / $(value peak_rss_minimal_text_kb) KiB = ${memory_ratio}x" "<= 1.10x" "$(verdict "$memory_ratio" 1.10)"
  row "  context: at the prompt / empty minimal window" "$(value peak_rss_at_prompt_kb) / $(value peak_rss_minimal_kb) KiB = ${memory_empty_ratio}x" "" ""
  row "idle CPU in state 3 / bare window with a focused field and an empty 200 ms timer" "$(value idle_state3_percent) / $(value idle_bare_timer_percent) % = ${idle_ratio}x" "<= 1.05x" "$(verdict "$idle_ratio" 1.05)"
  row "  context: state 3 / the bare window without the timer" "$(value idle_state3_percent) / $(value idle_bare_field_percent) % = ${idle_field_ratio}x" "" ""
}
