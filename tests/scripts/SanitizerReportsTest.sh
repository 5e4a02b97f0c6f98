#!/usr/bin/env bash
# The sanitizer reports in the tests' own output (scripts/sanitizer-reports) on a fake ctest log: a
# test whose output holds an undefined-behaviour report, an address report or a leak report gets its
# output as a file of its own; passing tests and a test that only names the word "runtime" get none.
set -uo pipefail
script="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

block() {  # number, name, output lines...
  local n=$1 name=$2
  shift 2
  printf -- '----------------------------------------------------------\n'
  printf '%s/9 Testing: %s\n%s/9 Test: %s\nCommand: "x"\nOutput:\n' "$n" "$name" "$n" "$name"
  printf -- '----------------------------------------------------------\n'
  printf '%s\n' "$@"
  printf '<end of output>\nTest time =   0.05 sec\n----------------------------------------------------------\nTest Failed.\n\n'
}

{
  echo "Start testing: Dec 17 09:56 UTC"
  block 1 "Codec.Random" "[ RUN      ] Codec.Random" \
    "/work/tests/link/CurveWriterEquivalenceTest.cpp:403:68: runtime error: signed integer overflow: 32767 * 70000 cannot be represented in type 'int'" \
    "    #0 0x5636b42031f6 in main"
  block 2 "Plain.Passes" "[ RUN      ] Plain.Passes" "[       OK ] Plain.Passes (1 ms)"
  block 3 "Heap/Use.AfterFree/1" "==123==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020" "SUMMARY: AddressSanitizer: heap-use-after-free"
  block 4 "Leaks.AtExit" "==124==ERROR: LeakSanitizer: detected memory leaks"
  block 5 "Words.Only" "the runtime of this test: 3 s" "no error here"
} >"$work/LastTest.log"

"$script" "$work/LastTest.log" "$work/logs"
status=$?
[ "$status" -eq 1 ] || fail "exit $status with reports, expected 1"
for name in Codec.Random Heap_Use.AfterFree_1 Leaks.AtExit; do
  if [ -f "$work/logs/output-$name" ]; then echo "ok   $name"; else fail "no report file for $name"; fi
done
grep -q "CurveWriterEquivalenceTest.cpp:403" "$work/logs/output-Codec.Random" || fail "the report's text is not kept"
for name in Plain.Passes Words.Only; do
  [ ! -e "$work/logs/output-$name" ] || fail "a report file for $name"
done

{ echo "Start testing"; block 1 "Plain.Passes" "[       OK ] Plain.Passes (1 ms)"; } >"$work/clean.log"
"$script" "$work/clean.log" "$work/clean"
status=$?
[ "$status" -eq 0 ] || fail "exit $status without reports, expected 0"
[ -z "$(ls -A "$work/clean")" ] || fail "files written without a report"

"$script" "$work/missing.log" "$work/none" 2>/dev/null
[ $? -eq 2 ] || fail "a log that cannot be read does not exit with 2"

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
