# The benchmarks' table, for Linux (script/bench) and for the Windows build
# under Wine (bench/wine.sh): its rows, each target once with its reason, the
# printer, and the check of what was printed. Sourced by script/bench.
#
#   bench_medians <SAMPLES >RESULTS   the median of each figure's samples
#   bench_table linux|windows         prints the table of $results
#   bench_check linux|windows TABLE   fails unless TABLE is whole and agrees
#                                     with $results and $samples
#
# Figures are lines "name<TAB>value<TAB>unit", as bench/window_bench.cpp and
# the flow's benchmark print them; $samples holds every line the runs
# printed, $results one line a figure. $smoke set: no verdicts.

# One row a line: where;kind;figures;unit;Linux target;Windows target;label
#   where    linux, windows or both
#   kind     ratio    "A / B unit = Rx", R judged against the target
#            context  the same, shown beside the ratio above it, not judged
#            figure   "A unit", judged against the target (a number, or the
#                     name of a figure the benchmark computes)
#            report   "A / B / ... unit", shown, not judged
# The targets are upper bounds. Where Linux's and Windows' differ, the reason
# says why.
bench_rows() {
  # What a player waits for. The peer draws one line of text: the first text
  # any window draws loads and shapes the fonts, which the game cannot avoid.
  # Under Wine both figures carry Wine's own process start (some 0.8 s
  # against 35 ms for the peer on Linux), so what the game adds is a smaller
  # share of the ratio: the same share of the peer, held to 1.10x there.
  echo 'both;ratio;startup_real_ms startup_minimal_text_ms;ms;1.15;1.10;start-up to first paint, window / minimal window with one line of text'
  echo 'both;context;startup_real_ms startup_minimal_ms;ms;;;window / empty minimal window'
  # The game's own walk to the prompt: its ticks from the paths, 200 ms
  # apart, plus 20 ms for the first tick and the event loop's start; the
  # benchmark computes it, so a state added on that walk moves it.
  echo 'both;figure;time_to_prompt_ms;ms;time_to_prompt_target_ms;time_to_prompt_target_ms;time from FormCreate to the prompt'
  echo 'linux;report;tick_us_at_0_lines tick_us_at_100k_lines tick_us_at_1m_lines;us;;;block tick with repaint, at 0 / 100k / 1M lines'
  # A tick must not cost more as the transcript grows; the margin is for the
  # three sizes measured one after the other on a shared machine.
  echo 'linux;ratio;tick_us_at_1m_lines tick_us_at_0_lines;us;1.5;;block tick with repaint at 1M lines / at 0 lines'
  # The flow's share of a tick must vanish beside the window's (milliseconds):
  # a microsecond at most. The flow has no code of its own for any system,
  # so it is measured on Linux alone.
  echo 'linux;figure;flow_BM_TickThroughGames_ns;ns;1000;;flow tick, whole games, do-nothing window'
  echo 'linux;figure;flow_BM_WaitingTick_ns;ns;1000;;flow tick, waiting in state 3'
  # Waiting for the player costs what any window with the game's fixed
  # 200 ms tick costs. On Linux the figure is a tenth of a percent of a core,
  # taken side by side on a shared machine, and moves by a fifth from run to
  # run: 1.25x. Windows counts CPU in clock ticks (10 ms under Wine), one
  # tick some 2 % of a two-minute idle figure, each of the two figures off
  # by up to one: 1.10x is as tight as that can judge.
  echo 'both;ratio;idle_state3_percent idle_bare_timer_percent;%;1.25;1.10;idle CPU in state 3 / bare window with a focused field and an empty 200 ms timer'
  echo 'both;context;idle_state3_percent idle_bare_field_percent;%;;;state 3 / the bare window without the timer'
  # At the question no caret blinks: only the tick is left, a twentieth of
  # a percent of a core at most.
  echo 'linux;figure;idle_state7_percent;% of a core;0.05;;idle CPU in state 7'
  # What the game's controls, document and text add to a window that draws
  # text. Under Wine both figures carry Wine's own DLLs and mappings (some
  # 200 MiB against 30 MiB), so the same addition is a smaller share: 1.10x.
  echo 'both;ratio;peak_rss_at_prompt_kb peak_rss_minimal_text_kb;KiB;1.2;1.10;peak resident memory at the prompt / minimal window with one line of text'
  echo 'both;context;peak_rss_at_prompt_kb peak_rss_minimal_kb;KiB;;;at the prompt / empty minimal window'
  echo 'linux;report;rss_bytes_per_line text_bytes_per_line;bytes;;;resident / text bytes per transcript line at 1M lines (one run)'
  echo 'linux;report;tick_gap_median_ms tick_gap_farthest_from_200_ms;ms;;;gap between ticks at the prompt, median / farthest from 200 ms'
  # A pasted megabyte may cost the timer one tick, never two.
  echo 'linux;figure;paste_longest_tick_gap_ms;ms;400;;longest gap between ticks around a 1 MiB paste'
}

# The rows of PLATFORM, with its own target: kind;figures;unit;target;label.
bench_rows_of() {
  bench_rows | awk -F';' -v p="$1" -v OFS=';' '$1 == "both" || $1 == p {
    print $2, $3, $4, (p == "windows" ? $6 : $5), $7 }'
}

# Lines "name<TAB>value<TAB>unit" in, one line a name out, with the median
# value (the lower of the two middle ones of an even count).
bench_medians() {
  sort -t$'\t' -k1,1 -k2,2g | awk -F'\t' '
    $1 != name { flush(); name = $1; n = 0 }
    { row[++n] = $0 }
    function flush() { if (n) print row[int((n + 1) / 2)] }
    END { flush() }'
}

# The figure NAME of the results.
value() { awk -F'\t' -v k="$1" '$1 == k { print $2; exit }' "$results"; }
# A / B to three figures, or "?" when either is not a number.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    num = "^-?[0-9]+(\\.[0-9]+)?(e[-+][0-9]+)?$"
    if (a !~ num || b !~ num || b + 0 == 0) print "?"; else printf "%.3g\n", a / b }'
}
# met when VALUE <= TARGET; nothing to judge in a smoke run.
verdict() {
  if [ -n "${smoke:-}" ]; then echo "not judged"; return; fi
  awk -v v="$1" -v t="$2" 'BEGIN { print (v != "?" && v + 0 <= t + 0) ? "met" : "MISSED" }'
}

bench_table() {
  local kind figures unit target label name cell values
  printf '| figure | measured | target | |\n|---|---|---|---|\n'
  while IFS=';' read -r kind figures unit target label; do
    values=()
    for name in $figures; do values+=("$(value "$name")"); done
    case $kind in
      ratio | context)
        local r
        r=$(ratio "${values[0]}" "${values[1]}")
        cell="${values[0]} / ${values[1]} $unit = ${r}x"
        if [ "$kind" = ratio ]; then
          printf '| %s | %s | <= %sx | %s |\n' "$label" "$cell" "$target" "$(verdict "$r" "$target")"
        else
          printf '|   context: %s | %s |  |  |\n' "$label" "$cell"
        fi
        ;;
      figure)
        # A target that names a figure is the benchmark's own.
        case $target in [a-z]*) target=$(value "$target") ;; esac
        printf '| %s | %s %s | <= %s %s | %s |\n' "$label" "${values[0]}" "$unit" "$target" "$unit" \
          "$(verdict "${values[0]}" "$target")"
        ;;
      report)
        cell=${values[0]}
        for name in "${values[@]:1}"; do cell+=" / $name"; done
        printf '| %s | %s %s | report |  |\n' "$label" "$cell" "$unit"
        ;;
    esac
  done < <(bench_rows_of "$1")
}

# What the printed table must be: every row once, every figure in it a
# number, every ratio the quotient of the two figures beside it, every
# verdict the comparison of its figure with its target, every figure the
# runs produced shown somewhere (a row that reads another's figure leaves
# its own unshown), and each figure the median of its samples. Names each
# fault it finds; fails if there is one.
bench_check() {
  local platform=$1 table=$2 faults=0 kind figures unit target label line count
  local num='-?[0-9]+(\.[0-9]+)?(e[-+][0-9]+)?'
  fault() { echo "bench: $*" >&2; faults=$((faults + 1)); }
  while IFS=';' read -r kind figures unit target label; do
    [ "$kind" = context ] && label="  context: $label"
    count=$(awk -F' \\| ' -v l="| $label" '$1 == l' "$table" | wc -l)
    if [ "$count" -ne 1 ]; then
      fault "the row \"$label\" is there $count times, not once"
      continue
    fi
    line=$(awk -F' \\| ' -v l="| $label" '$1 == l' "$table")
    local cell tcell vcell
    cell=$(awk -F' \\| ' '{ print $2 }' <<<"$line")
    tcell=$(awk -F' \\| ' '{ print $3 }' <<<"$line")
    vcell=$(awk -F' \\| ' '{ sub(/ \|$/, "", $4); print $4 }' <<<"$line")
    local judged=
    case $kind in
      ratio | context)
        if [[ ! $cell =~ ^($num)\ /\ ($num)\ .+\ =\ ($num|\?)x$ ]]; then
          fault "\"$label\": \"$cell\" is not two figures and their ratio"
          continue
        fi
        local a=${BASH_REMATCH[1]} b=${BASH_REMATCH[4]} r=${BASH_REMATCH[7]}
        if [ "$r" = "?" ]; then
          # No ratio to a figure of nothing (an idle window's CPU time, say,
          # in a run too short for the clock's ticks): "?" there, and only there.
          awk -v b="$b" 'BEGIN { exit !(b + 0 == 0) }' ||
            fault "\"$label\": no ratio given, but $a / $b has one"
        else
          # The ratio has three figures, each figure four: within 0.7 %.
          awk -v a="$a" -v b="$b" -v r="$r" 'BEGIN { q = a / b; d = r - q; exit !(d * d <= (0.007 * q) ^ 2) }' ||
            fault "\"$label\": ${r}x is not $a / $b"
        fi
        judged=$r
        ;;
      figure)
        if [[ ! $cell =~ ^($num)\ .+$ ]]; then
          fault "\"$label\": \"$cell\" is not a figure"
          continue
        fi
        judged=${BASH_REMATCH[1]}
        ;;
      report)
        [[ $cell =~ ^$num(\ /\ $num)*\ [^0-9/]+$ ]] && [ "$(grep -o ' / ' <<<"$cell" | wc -l)" -eq "$(($(wc -w <<<"$figures") - 1))" ] ||
          fault "\"$label\": \"$cell\" is not $(wc -w <<<"$figures") figures"
        ;;
    esac
    if [ "$kind" = ratio ] || [ "$kind" = figure ]; then
      if [[ ! $tcell =~ ^\<=\ ($num) ]]; then
        fault "\"$label\": the target \"$tcell\" is not a number"
      elif [ -z "${smoke:-}" ]; then
        local want
        want=$(awk -v v="$judged" -v t="${BASH_REMATCH[1]}" 'BEGIN { print (v != "?" && v + 0 <= t + 0) ? "met" : "MISSED" }')
        [ "$vcell" = "$want" ] || fault "\"$label\": says \"$vcell\", but $judged against ${BASH_REMATCH[1]} is $want"
      elif [ "$vcell" != "not judged" ]; then
        fault "\"$label\": a smoke run judges nothing, but it says \"$vcell\""
      fi
    fi
  done < <(bench_rows_of "$platform")

  # Every figure of the runs is in the table, and is its samples' median:
  # no more of them below it than above it, and the other way round.
  local name figure unit
  while IFS=$'\t' read -r name figure unit; do
    tr ' ' '\n' <"$table" | grep -qxF -- "$figure" || fault "the figure $name ($figure $unit) is shown in no row"
    awk -F'\t' -v k="$name" -v v="$figure" '$1 == k { n++; if ($2 + 0 < v + 0) lo++; if ($2 + 0 > v + 0) hi++ }
      END { exit !(n > 0 && lo * 2 <= n && hi * 2 <= n) }' "$samples" ||
      fault "the figure $name ($figure) is not the median of its samples"
  done <"$results"
  [ "$faults" -eq 0 ] || { echo "bench: the table above has $faults faults" >&2; return 1; }
}
