#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix (CMake's cross-compiling emulator).
prefix="$1"; shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
exec wine "$@"
