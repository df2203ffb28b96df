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

# What the program embeds: the host build's copy of the page. The page must build to the
# same files wherever it is built, so frontend/dist (built above) has to match it.
embedded=build/host/frontend/dist
page_fault() {
  echo "page: $1"
  failed=$((failed + 1))
  status=1
}
# Prints "RAW BROTLI" for the one asset of the given extension.
asset_sizes() {
  local file
  file=$(echo "$embedded"/assets/*."$1")
  echo "$(wc -c <"$file") $(brotli --best --stdout "$file" | wc -c)"
}
if [[ -f $embedded/index.html ]]; then
  read -r js_raw js_brotli < <(asset_sizes js)
  read -r css_raw css_brotli < <(asset_sizes css)
  echo "page: script $js_raw bytes ($js_brotli Brotli), style sheet $css_raw bytes ($css_brotli Brotli)"
  ((js_raw <= 233320 && js_brotli <= 62694)) || page_fault "the script is over 233320 bytes (62694 Brotli)"
  ((css_raw <= 31712 && css_brotli <= 5844)) || page_fault "the style sheet is over 31712 bytes (5844 Brotli)"
  diff -r "$embedded" frontend/dist >/dev/null ||
    page_fault "frontend/dist differs from $embedded: the build depends on where it runs"
fi

echo "all: $passed passed, $failed failed"
exit $status
