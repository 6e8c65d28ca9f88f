#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests share ($WINEPREFIX), once: a
# second run finds it made.
set -euo pipefail
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wineboot -i
fi
wineserver -w
