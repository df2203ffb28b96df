#!/usr/bin/env bash
# The Wine test runner against a stand-in program: only exit status 0 with GoogleTest's
# passed summary and no failed line passes.
# Usage: wine_test_runner_test.sh RUNNER PREFIX OUTCOME_PROGRAM
set -uo pipefail
runner="$1" prefix="$2" outcome="$3"
passed='[  PASSED  ] 1 test.'
faults=0

expect() {
  local want="$1" name="$2"
  shift 2
  local got=pass
  "$runner" "$prefix" "$outcome" "$@" >/dev/null 2>&1 || got=fail
  if [[ $got != "$want" ]]; then
    echo "FAULT: $name: the runner said $got, not $want"
    faults=$((faults + 1))
  fi
}

expect pass "passed summary, status 0" 0 '[==========] 1 test ran.' "$passed"
expect fail "passed summary, then status 3" 3 "$passed"
expect fail "passed summary, then a crash" crash "$passed"
expect fail "no summary, status 0" 0 '[==========] 1 test ran.'
expect fail "a failed line beside the summary" 0 "$passed" '[  FAILED  ] Suite.Case'
((faults == 0)) && echo "wine test runner: all cases as expected"
exit $((faults != 0))
