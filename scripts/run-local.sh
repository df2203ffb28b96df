#!/usr/bin/env bash
# Starts the program built by `make build` against a local support server on 127.0.0.1:8787
# (the address the host preset builds in). Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

node tests/peers/support-server.mjs --serve 8787 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT

program=build/host/velto-diagnostic
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  "$program"
else
  echo "run-local: no display, starting the window under Xvfb"
  xvfb-run -a -s "-screen 0 1280x900x24" "$program"
fi
