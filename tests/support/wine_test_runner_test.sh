#!/usr/bin/env bash
# The Wine test runner against a stand-in program: only exit status 0 with no crash report,
# GoogleTest's passed summary and no failed line passes.
# Usage: wine_test_runner_test.sh RUNNER PREFIX OUTCOME_PROGRAM
set -uo pipefail
runner="$1" prefix="$2" outcome="$3"
passed='[  PASSED  ] 1 test.'
faults=0

expect() {
  local want="$1" name="$2"
  shift 2
  local got=pass output
  output=$("$runner" "$prefix" "$outcome" "$@" 2>&1) || got=fail
  if [[ $got != "$want" ]]; then
    echo "FAULT: $name: the runner said $got, not $want; it printed:"
    echo "$output"
    faults=$((faults + 1))
  fi
}

expect pass "passed summary, status 0" 0 '[==========] 1 test ran.' "$passed"
expect fail "passed summary, then status 3" 3 "$passed"
expect fail "passed summary, then a crash" crash "$passed"
# As seen under load: Wine reported the crash, yet the exit status was 0.
expect fail "passed summary, a crash report, status 0" 0 "$passed" \
  'wine: Unhandled page fault on write access to 0000000000000000 at address 0000000140007CF0'
expect fail "no summary, status 0" 0 '[==========] 1 test ran.'
expect fail "a failed line beside the summary" 0 "$passed" '[  FAILED  ] Suite.Case'
((faults == 0)) && echo "wine test runner: all cases as expected"
exit $((faults != 0))
