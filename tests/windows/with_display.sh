#!/usr/bin/env bash
# Runs a Windows test program under Wine on an X display of its own (the
# window's tests make real windows), in a Wine session of its own.
#   with_display.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
wineserver -k 2>/dev/null || true
status=0
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" wine "$@" || status=$?
wineserver -k 2>/dev/null || true
exit "$status"
