#!/usr/bin/env bash
# The bench table (scripts/bench-table) on fake benchmark logs: a run without a kept table shows "-"
# beside each row; --record keeps the table with core count, date, commit and load; the next run
# shows the kept figures and marks SLIPPED exactly the rows that held and now fail; a recording of
# some benchmarks keeps the rows of the others; a failed benchmark and a malformed goal line fail.
set -uo pipefail
script="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
kept="$work/last-table.txt"

fail() { echo "FAIL $1"; echo "$2"; failures=$((failures + 1)); }

log() {  # benchmark, exit status, goal lines...
  local b=$1 status=$2
  shift 2
  mkdir -p "$work/logs"
  { echo "some benchmark output"; printf 'goal: %s\n' "$@"; } >"$work/logs/$b.txt"
  echo "$status" >"$work/logs/$b.status"
}

run() {  # name, expected exit status, then arguments of the script; sets $out
  local name=$1 want=$2 status
  shift 2
  out=$("$script" --kept "$kept" --loads "24.1 25.3" "$@" 2>&1)
  status=$?
  if [ "$status" -ne "$want" ]; then
    fail "$name: exit $status, expected $want" "$out"
    return 1
  fi
  return 0
}

expect() {  # name, text the output must hold (fixed string)
  if grep -qF -- "$2" <<<"$out"; then echo "ok   $1"; else fail "$1: output lacks: $2" "$out"; fi
}

row() {  # name, benchmark, measured, pattern (extended regex) the row must match
  local line
  line=$(grep -E "^$2 +$3 " <<<"$out")
  if grep -qE -- "$4" <<<"$line"; then echo "ok   $1"; else fail "$1: row '$2 $3' is '$line', expected /$4/" "$out"; fi
}

# A first run: all hold, nothing kept yet.
log bench_alpha 0 "x_base | 0.42  | <= 0.5 | holds" "ms | 12.5 ms | <= 100 | holds"
log bench_beta 0 "x_start | 1.3  | <= 1.5 | holds"
if run first 0 "$work/logs" bench_alpha bench_beta; then
  expect "no kept table yet" "none yet"
  row "new row shows no kept figure" bench_alpha x_base 'holds +-$'
  expect "load shown" "24.1 25.3"
fi

# Recording keeps the table with the machine's details.
if run record 0 --record "$work/logs" bench_alpha bench_beta; then
  for line in "cores: $(nproc)" "date: " "commit: " "load: 24.1 25.3" "bench_alpha|x_base|0.42|<= 0.5|holds|" \
    "bench_beta|x_start|1.3|<= 1.5|holds|"; do
    if grep -qF -- "$line" "$kept"; then echo "ok   kept: $line"; else fail "kept table lacks: $line" "$(cat "$kept")"; fi
  done
fi

# The next run: one row slips, one stays holding, one failed before and fails again (not a slip).
log bench_alpha 0 "x_base | 0.61  | <= 0.5 | fails" "ms | 11 ms | <= 100 | holds"
log bench_beta 0 "x_start | 1.2  | <= 1.5 | holds"
if run slipped 1 "$work/logs" bench_alpha bench_beta; then
  expect "kept table named" "kept table ($kept): "
  row "slipped row marked with its kept figure" bench_alpha x_base '0\.61 +<= 0\.5 +fails +0\.42 +SLIPPED$'
  row "holding row shows kept figure, no mark" bench_alpha ms '11 ms +<= 100 +holds +12\.5 ms$'
  row "other benchmark unmarked" bench_beta x_start 'holds +1\.3$'
fi

# Recording only one benchmark keeps the other's rows.
if run record_some 1 --record "$work/logs" bench_alpha; then
  if grep -qF "bench_alpha|x_base|0.61|<= 0.5|fails|" "$kept" && grep -qF "bench_beta|x_start|1.3|<= 1.5|holds|" "$kept" \
    && [ "$(grep -c '^bench_alpha|x_base|' "$kept")" -eq 1 ]; then
    echo "ok   partial record keeps the other rows"
  else
    fail "partial record" "$(cat "$kept")"
  fi
fi
# It failed when recorded, so failing again is no slip.
if run fails_again 1 "$work/logs" bench_alpha; then
  row "a row that failed when kept is no slip" bench_alpha x_base 'fails +0\.61$'
fi

# A benchmark that crashed, and a goal line in the wrong form: failing rows, and a slip for the
# crashed one's kept rows does not arise (its rows are not there), but the run fails.
log bench_beta 139
log bench_gamma 0 "broken line | 3"
if run broken 1 "$work/logs" bench_beta bench_gamma; then
  expect "crash named" "no goal reported, exit status 139"
  expect "malformed line named" "goal line not in the form"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
