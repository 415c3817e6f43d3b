#!/usr/bin/env bash
# The benchmarks' table check (bench/table.sh) on a fixture of figures: a
# whole table passes, and each fault a printer or a benchmark can make fails
# it with a message that names the fault.
set -euo pipefail
. "$(dirname "$0")/../../bench/table.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The Linux figures of one run, each the median of three samples.
fixture() {
  cat <<'FIGURES'
startup_real_ms	70.16	ms
startup_minimal_ms	48.91	ms
startup_minimal_text_ms	56.43	ms
time_to_prompt_ms	1208	ms
time_to_prompt_target_ms	1220	ms
tick_us_at_0_lines	1998	us
tick_us_at_100k_lines	1950	us
tick_us_at_1m_lines	2315	us
flow_BM_TickThroughGames_ns	61.2	ns
flow_BM_WaitingTick_ns	3.97	ns
idle_state3_percent	0.1321	% of a core
idle_state7_percent	0.0306	% of a core
idle_bare_field_percent	0.1342	% of a core
idle_bare_timer_percent	0.2247	% of a core
peak_rss_at_prompt_kb	32260	KiB
peak_rss_minimal_kb	26720	KiB
peak_rss_minimal_text_kb	30450	KiB
rss_bytes_per_line	700.4	bytes
text_bytes_per_line	32.25	bytes
tick_gap_median_ms	202.4	ms
tick_gap_farthest_from_200_ms	11.71	ms
paste_longest_tick_gap_ms	293.8	ms
FIGURES
}

# case NAME SMOKE EXPECTED EDIT: the fixture's table, EDIT run on it (a
# function of the files $samples, $results and $table, after the figures
# and before or after printing, as it says), then checked. EXPECTED is
# "pass" or a part of the message the check must fail with.
check_case() {
  local name=$1 expected=$2 edit=$3 out status=0
  samples=$work/samples results=$work/results table=$work/table
  fixture | awk -F'\t' -v OFS='\t' '{ print; print $1, $2 * 0.9, $3; print $1, $2 * 1.1, $3 }' >"$samples"
  bench_medians <"$samples" >"$results"
  [ "$edit" = none ] || "$edit" figures
  bench_table linux >"$table"
  [ "$edit" = none ] || "$edit" table
  out=$(bench_check linux "$table" 2>&1) || status=$?
  if [ "$expected" = pass ]; then
    [ "$status" -eq 0 ] && return
    echo "FAIL $name: the check failed a whole table:"$'\n'"$out"
  else
    [ "$status" -ne 0 ] && grep -qF -- "$expected" <<<"$out" && return
    echo "FAIL $name: expected the check to fail with \"$expected\", it said (status $status):"$'\n'"$out"
  fi
  return 1
}
# Each case in a shell of its own, since an edit may redefine a function.
failures=0
run() { (check_case "$@") || failures=$((failures + 1)); }

none() { :; }
figure_missing() { [ "$1" = figures ] && sed -i '/^idle_bare_field_percent/d' "$results"; }
figure_nan() { [ "$1" = figures ] && sed -i 's/^\(startup_minimal_ms\t\)[^\t]*/\1-nan/' "$results"; }
figure_empty() { [ "$1" = figures ] && sed -i 's/^\(time_to_prompt_ms\t\)[^\t]*/\1/' "$results"; }
# The idle ratio printed against the peer the row does not show.
# An idle window's CPU time in a run too short for the clock's ticks.
peer_of_nothing() { [ "$1" = figures ] && sed -i 's/^\(idle_bare_field_percent\t\)[^\t]*/\10/' "$results" "$samples"; }
ratio_left_out() { [ "$1" = table ] && sed -i 's/0.1321 \/ 0.2247 % = 0.588x/0.1321 \/ 0.2247 % = ?x/' "$table"; }
ratio_wrong() { [ "$1" = table ] && sed -i 's/0.1321 \/ 0.2247 % = 0.588x/0.1321 \/ 0.2247 % = 0.984x/' "$table"; }
verdict_wrong() { [ "$1" = table ] && sed -i '/^| idle CPU in state 7 /s/met |$/MISSED |/' "$table"; }
row_dropped() { [ "$1" = table ] && sed -i '/^| longest gap between ticks/d' "$table"; }
row_twice() { [ "$1" = table ] && sed -i '/^| flow tick, waiting/p' "$table"; }
# The idle row reading the other peer's figure: the timer peer's own figure
# is then shown nowhere.
peer_wrong() {
  [ "$1" = figures ] || return 0
  eval "$(declare -f bench_rows | sed 's/idle_state3_percent idle_bare_timer_percent;/idle_state3_percent idle_bare_field_percent;/')"
}
# The medians taking the smallest sample of three.
median_wrong() { [ "$1" = figures ] && bench_medians() { sort -t$'\t' -k1,1 -k2,2g | awk -F'\t' '!seen[$1]++'; } && bench_medians <"$samples" >"$results"; }
smoke_judges() {
  [ "$1" = figures ] && smoke=
  [ "$1" = table ] && smoke=1
  return 0
}

smoke= run "a whole table" pass none
smoke=1 run "a whole smoke run's table" pass none
smoke= run "a missing figure" 'is not two figures and their ratio' figure_missing
smoke= run "a figure not a number" '"70.16 / -nan ms = ?x" is not two figures and their ratio' figure_nan
smoke= run "an empty figure" '"time from FormCreate to the prompt": " ms" is not a figure' figure_empty
smoke= run "a ratio not of its figures" '0.984x is not 0.1321 / 0.2247' ratio_wrong
smoke=1 run "no ratio to a figure of nothing" pass peer_of_nothing
smoke= run "a ratio left out" 'no ratio given, but 0.1321 / 0.2247 has one' ratio_left_out
smoke= run "a verdict not of its figure" 'says "MISSED", but 0.0306 against 0.05 is met' verdict_wrong
smoke= run "a row left out" 'is there 0 times' row_dropped
smoke= run "a row twice" 'is there 2 times' row_twice
smoke= run "a ratio against the wrong peer" 'idle_bare_timer_percent (0.2247 % of a core) is shown in no row' peer_wrong
smoke= run "a figure not its samples' median" 'idle_state3_percent (0.11889) is not the median' median_wrong
# A smoke run's verdicts are "not judged"; one that judges is a fault.
smoke=1 run "a smoke run that judges" 'a smoke run judges nothing' smoke_judges

[ "$failures" -eq 0 ] || { echo "$failures of the table check's cases failed"; exit 1; }
echo "the table check: every case as expected"
