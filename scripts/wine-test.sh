#!/usr/bin/env bash
# Runs a Windows GoogleTest program under Wine and judges it. A program may crash after
# GoogleTest printed its summary, and under Wine a program that crashes may still exit with 0
# (seen under load), so neither the exit status nor the summary alone will do: a pass takes
# exit status 0, no crash report from Wine, GoogleTest's passed summary and no failed line.
# Usage: wine-test.sh PREFIX PROGRAM [ARGUMENTS...]
set -uo pipefail
here="$(dirname "${BASH_SOURCE[0]}")"
program="$(basename "$2")"
output="$(mktemp)"
trap 'rm -f "$output"' EXIT

"$here/wine-run.sh" "$@" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}

verdict=""
if ((status != 0)); then
  verdict="exited with status $status"
elif grep -q '^wine: Unhandled' "$output"; then
  verdict="crashed"
elif ! grep -q '^\[  PASSED  \]' "$output"; then
  verdict="printed no passed summary"
elif grep -q '^\[  FAILED  \]' "$output"; then
  verdict="printed a failed line"
fi
if [[ -n $verdict ]]; then
  echo "wine-test: $program $verdict"
  exit 1
fi
