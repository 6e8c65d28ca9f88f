#!/usr/bin/env bash
# Launch to first answer, as a clerk meets it: the real program started on an
# X server of its own (with a window manager), a part number or some words of
# a description typed as soon as the window is there, Enter, then Ctrl+A and
# Ctrl+C queued behind it; the time from the launch until the rows are on the
# clipboard. Prints the median of three runs in milliseconds.
#   first_answer.sh CORVANTA_SEARCH FOLDER_WITH_PRODUCTS_MDB part|description TEXT [cold]
# cold: as on a morning, each launch meets nothing in the page cache (the
# cache is dropped before it: root only). FIRST_ANSWER_ROWS, when set, is a
# file that is given the last run's clipboard, to check the rows.
set -euo pipefail
program=$1
folder=$2
field=$3
typed=$4
cold=${5:-}
# The window opens with the focus on the option group: Tab reaches the part
# number's box, Down chooses the description and puts the focus in its box.
case $field in
  part) keys=(Tab) ;;
  description) keys=(Down) ;;
  *) echo "first_answer.sh: the field is part or description, not '$field'" >&2; exit 2 ;;
esac
here=$(dirname "$0")
source "$here/../tests/e2e/x_session.sh"
start_window_manager
# The program reads the list in its own folder: a copy of it beside the list.
cp "$program" "$folder/corvanta-search"
trap 'rm -f "$folder/corvanta-search"; cleanup' EXIT
now_ms() { date +%s%3N; }
# Waits on `what` (a command) until it holds, for at most 30 s: a window
# that never comes or a search that never answers ends the benchmark with
# a message, not a hang.
within_30s() {
  local what=$1 deadline=$(($(now_ms) + 30000))
  shift
  until "$@"; do
    (($(now_ms) < deadline)) || fail "no $what within 30 s"
    sleep 0.005
  done
}
window_shown() { wid=$(xdotool search --onlyvisible --name '^Corvanta Product Search$' 2>/dev/null); }
times=()
for _ in 1 2 3; do
  printf '' | xclip -selection clipboard
  if [[ $cold == cold ]]; then
    sync
    echo 3 >/proc/sys/vm/drop_caches || fail "the page cache cannot be dropped (root only)"
    # The measuring tools' own first start is not the program's: they are
    # brought back before the clock starts.
    xdotool getmouselocation >/dev/null
    xclip -o -selection clipboard >/dev/null 2>&1 || true
  fi
  # Told by the X server when the program takes the clipboard: polling for
  # it would take a core from the search being timed.
  /usr/bin/python3 "$here/clipboard_taken.py" 30 >"$work/taken" &
  taken_pid=$!
  within_30s "watch on the clipboard" grep -q listening "$work/taken"
  start=$(now_ms)
  "$folder/corvanta-search" >/dev/null 2>&1 &
  app_pid=$!
  within_30s "window" window_shown
  xdotool windowfocus "$wid" 2>/dev/null || true
  xdotool key "${keys[@]}" type --delay 0 "$typed"
  xdotool key Return ctrl+a ctrl+c
  wait "$taken_pid" || fail "no rows on the clipboard within 30 s"
  xclip -o -selection clipboard >"$work/rows"
  times+=($(($(now_ms) - start)))
  [[ -s "$work/rows" ]] || fail "the clipboard was taken but holds no rows"
  [[ -n "${FIRST_ANSWER_ROWS:-}" ]] && cp "$work/rows" "$FIRST_ANSWER_ROWS"
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
done
printf '%s\n' "${times[@]}" | sort -n | sed -n 2p
