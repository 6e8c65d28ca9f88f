# Shared by the end-to-end scripts: a work folder, an X server of the test's
# own (Xvfb, 96 DPI), and the helpers that drive the program on it.
# Source it after `set -euo pipefail`; it sets $work and $DISPLAY.
work=$(mktemp -d)
cleanup() {
  [[ -n "${app_pid:-}" ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n "${wm_pid:-}" ]] && kill "$wm_pid" 2>/dev/null || true
  [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A command that fails outside fail() says which, before set -e ends the run
# (in functions too).
set -E
trap 'echo "FAILED: line $LINENO: $BASH_COMMAND" >&2' ERR
fail() {
  echo "FAILED: $*"
  [[ -s "$work/app.log" ]] && { echo "--- the program's output:"; tail -n 40 "$work/app.log"; }
  exit 1
}

# A display of our own; -displayfd picks a free number.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 "${XVFB_SCREEN:-1024x768x24}" -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 display_number <&"$fd" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=":$display_number"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR

# A window manager, as on every desktop: without one, keyboard focus under
# Xvfb may reach no widget, and a closed dialog hands the focus back to nobody.
start_window_manager() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  sleep 0.5
}

# $work/Products.mdb written by the stock sqlite3 shell; standard input holds
# its rows, one "('PART', 'PRICE', 'DESCRIPTION')" a line.
write_price_list() {
  {
    echo "CREATE TABLE Product (PartNumber TEXT NOT NULL, D2IReference TEXT, ListPrice TEXT DEFAULT '0.00', PartDescription TEXT);"
    sed -E "s/^\('([^']*)', /INSERT INTO Product VALUES ('\1', NULL, /; s/\)\$/);/"
  } | sqlite3 "$work/Products.mdb"
}

close_box() {  # title key: the message box titled so appears; the key closes it
  focus_box "$1"
  xdotool key "$2"
  wait_until box_closed "$1" || fail "the '$1' box did not close"
}

# Waits for the message box titled $1 and gives it the keyboard.
focus_box() {
  local box
  box=$(wait_for_window "$1") || fail "no '$1' message box"
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  wait_until has_focus "$box" || true  # (a window manager may focus its frame)
}
box_closed() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
wait_for_window() {  # title [tenths of a second, 100 unless given] -> window id
  for _ in $(seq 1 "${2:-100}"); do
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# Starts $work/corvanta-search and waits for its window: sets $app_pid and $wid.
start_program() {
  "$work/corvanta-search" >"$work/app.log" 2>&1 &
  app_pid=$!
  wid=$(wait_for_window 'Corvanta Product Search') || fail "the window did not appear"
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
  wait_until has_focus "$wid" || true  # (a window manager may focus its frame)
}
# Runs "$@" every tenth of a second until it succeeds: true, or false after
# ten seconds.
wait_until() {
  for _ in $(seq 1 100); do "$@" && return 0; sleep 0.1; done
  return 1
}
has_focus() { [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]]; }
# A control by its designed name: its place comes from the window's design
# table, which geometry_check reads ($geometry_check where a script names it,
# else the one built beside the program).
click() {
  local place
  place=$("${geometry_check:-$(dirname "$exe")/geometry_check}" --centre "$1") ||
    fail "no control $1 in the design"
  # shellcheck disable=SC2086 # "x y"
  xdotool mousemove --window "$wid" $place click 1
}
# Fails unless the window of that title goes away within ten seconds and
# stays away a second longer (a box that comes back does so at once).
expect_no_window() {
  wait_until no_window "$1" || fail "$2"
  sleep 1
  no_window "$1" || fail "$2"
}
no_window() { ! xdotool search --name "^$1\$" >/dev/null 2>&1; }
clipboard() { xclip -o -selection clipboard 2>/dev/null | od -c; }
# Waits up to ten seconds for the clipboard to hold the text; fails saying
# what it holds instead.
expect_clipboard() {
  local want
  want=$(printf "$1" | od -c)
  clipboard_is() { [[ "$(clipboard)" == "$want" ]]; }
  wait_until clipboard_is || { echo "clipboard holds:"; clipboard; echo "expected:"; echo "$want"; fail "$2"; }
}
# That the clipboard still holds the text a second after the keys that must
# not change it (a change that does not come cannot be waited for).
expect_clipboard_kept() {
  sleep 1
  expect_clipboard "$@"
}
# A part-number search for "ab-" from the keyboard, then every row copied.
# The program takes the events in order: Copy comes after the search.
search_and_copy() {
  click txtPartNbr
  xdotool key ctrl+a BackSpace
  xdotool type --delay 30 "ab-"
  xdotool key Return ctrl+a
  click btnCopy
}
# Exit ends the program with status 0.
exit_program() {
  click btnExit
  for _ in $(seq 1 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [[ $status -eq 0 ]] || fail "exit status $status"
}
