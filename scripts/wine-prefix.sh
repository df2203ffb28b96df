#!/usr/bin/env bash
# Creates a Wine prefix set to Windows 10, for the Windows tests.
set -euo pipefail
prefix="$1"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$prefix"
wine wineboot --init >/dev/null 2>&1
winecfg -v win10 >/dev/null 2>&1
wineserver -w
touch "$prefix/.ready"
