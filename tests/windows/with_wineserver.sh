#!/usr/bin/env bash
# Runs COMMAND, which starts many short Windows programs one after another,
# with one Wine server and its services kept up for all of them: otherwise
# each start brings them up again, and one that starts as the last has them
# going down is at the mercy of that race. The services are started here,
# holding none of COMMAND's pipes open (a program reading another's output
# through a pipe would wait for them to end).
#   with_wineserver.sh COMMAND [ARGUMENTS...]
set -euo pipefail
wineserver -k 2>/dev/null || true
wineserver -p </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1
status=0
"$@" || status=$?
wineserver -k 2>/dev/null || true
exit "$status"
