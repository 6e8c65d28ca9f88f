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
# The desktop's process too: Wine starts it for the first program that
# needs it, with that program's standard output and error, and it outlives
# the program by a second, so a test reading the output waited a second on
# every start. A console waiting on a pipe of its own keeps it up.
exec {console}> >(wine cmd.exe /k >/dev/null 2>&1)
wine explorer.exe /desktop </dev/null >/dev/null 2>&1 &
status=0
"$@" {console}>&- || status=$?
exec {console}>&-
wineserver -k 2>/dev/null || true
exit "$status"
