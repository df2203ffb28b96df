#!/usr/bin/env bash
# Builds the three configurations and runs every test: the host suite, the host suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Windows suite under Wine, and the
# page's component and browser tests. Ends with one summary line.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs="${JOBS:-$(nproc)}"
passed=0
failed=0
status=0

# ctest prints "NN% tests passed, F tests failed out of T".
count_ctest() {
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1]))
    passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
}

run_suite() {
  local name="$1" preset="$2" exclude="$3"
  echo "== $name: configure and build"
  if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset" -j "$jobs" >"build/$name-build.log" 2>&1; then
    tail -n 60 "build/$name-build.log"
    echo "== $name: build failed"
    status=1
    failed=$((failed + 1))
    return
  fi
  echo "== $name: tests"
  local log="build/$name-tests.log"
  ctest --preset "$preset" -j "$jobs" --timeout 300 ${exclude:+-E "$exclude"} 2>&1 | tee "$log" | grep -vE '^ +Start |Test +#[0-9]+: .* Passed'
  [[ ${PIPESTATUS[0]} -eq 0 ]] || status=1
  count_ctest "$log"
}

mkdir -p build
run_suite host host ""
run_suite asan asan "e2e|E2E|Window"
run_suite windows windows ""

echo "== page: component and browser tests"
if (cd frontend && npm ci --silent --no-audit --no-fund >/dev/null && npm run --silent build >/dev/null &&
    npm test -- --reporter=dot 2>&1 | tee ../build/page-tests.log | tail -n 8 &&
    npm run --silent test:e2e 2>&1 | tee ../build/page-e2e.log | tail -n 5); then :; else status=1; fi
if [[ -f build/page-tests.log ]]; then
  line=$(grep -E '^ +Tests ' build/page-tests.log | tail -n 1)
  [[ $line =~ ([0-9]+)\ failed ]] && failed=$((failed + BASH_REMATCH[1]))
  [[ $line =~ ([0-9]+)\ passed ]] && passed=$((passed + BASH_REMATCH[1]))
fi
if [[ -f build/page-e2e.log ]]; then
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' build/page-e2e.log | tail -n 1)
  if [[ $line =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed ]]; then
    passed=$((passed + BASH_REMATCH[1]))
    failed=$((failed + BASH_REMATCH[2]))
  fi
fi

echo "all: $passed passed, $failed failed"
exit $status
