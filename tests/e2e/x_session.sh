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
  local box
  box=$(wait_for_window "$1") || fail "no '$1' message box"
  xdotool windowfocus "$box" 2>/dev/null || true
  sleep 0.2
  xdotool key "$2"
  sleep 0.5
  xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && fail "the '$1' box did not close"
  return 0
}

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
  sleep 0.3
}
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.3; }
# Designed places (pixels): Clear, Copy, Exit, the Description option, the text boxes.
clear_button="56 412"; copy_button="208 412"; exit_button="544 412"; description_option="45 72"
part_number_box="274 35"; description_box="350 83"
# Fails unless no window of that title is there, a second after it was closed.
expect_no_window() {
  sleep 1
  xdotool search --name "^$1\$" >/dev/null 2>&1 && fail "$2" || true
}
clipboard() { xclip -o -selection clipboard 2>/dev/null | od -c; }
expect_clipboard() {
  local want
  want=$(printf "$1" | od -c)
  [[ "$(clipboard)" == "$want" ]] || { echo "clipboard holds:"; clipboard; echo "expected:"; echo "$want"; fail "$2"; }
}
# A part-number search for "ab-" from the keyboard, then every row copied.
search_and_copy() {
  click $part_number_box
  xdotool key ctrl+a BackSpace
  xdotool type --delay 30 "ab-"
  xdotool key Return
  sleep 0.5
  xdotool key ctrl+a
  click $copy_button
}
# Exit ends the program with status 0.
exit_program() {
  click $exit_button
  for _ in $(seq 1 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [[ $status -eq 0 ]] || fail "exit status $status"
}
