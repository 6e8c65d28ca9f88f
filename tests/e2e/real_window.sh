#!/usr/bin/env bash
# The program itself on a real X server of the test's own (Xvfb), driven by
# real key and mouse events (xdotool); what it copies is read back by another
# program (xclip), as a paste would; a screenshot is checked against the
# designed geometry.
#   real_window.sh CORVANTA_SEARCH GEOMETRY_CHECK
set -euo pipefail
exe=$1
geometry_check=$2
work=$(mktemp -d)
cleanup() {
  [[ -n "${app_pid:-}" ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  [[ -s "$work/app.log" ]] && { echo "--- the program's output:"; tail -n 40 "$work/app.log"; }
  exit 1
}

cp "$exe" "$work/corvanta-search"
sqlite3 "$work/Products.mdb" <<'SQL'
CREATE TABLE Product (PartNumber TEXT NOT NULL, D2IReference TEXT, ListPrice TEXT DEFAULT '0.00', PartDescription TEXT);
INSERT INTO Product VALUES ('AB-1234', NULL, '12.50', 'Hex nut');
INSERT INTO Product VALUES ('AB-12345-X', NULL, '1234.00', 'Washer');
INSERT INTO Product VALUES ('ZZ-1', NULL, '1.00', 'Écrou à œil');
SQL
before=$(sha256sum "$work/Products.mdb")

# A display of our own at 96 DPI; -displayfd picks a free number.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1024x768x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 display_number <&"$fd" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=":$display_number"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR

"$work/corvanta-search" >"$work/app.log" 2>&1 &
app_pid=$!
wait_for_window() {  # title -> window id
  for _ in $(seq 1 100); do
    local id
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1 || true)
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
wid=$(wait_for_window 'Corvanta Product Search') || { cat "$work/app.log"; fail "the window did not appear"; }
xdotool windowfocus --sync "$wid" 2>/dev/null || true
sleep 0.3
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.3; }
# Designed places (pixels): Clear, Copy, Exit, the Description option.
clear_button="56 412"; copy_button="208 412"; exit_button="544 412"; description_option="45 72"
part_number_box="274 35"
clipboard() { xclip -o -selection clipboard 2>/dev/null | od -c; }
expect_clipboard() {
  local want
  want=$(printf "$1" | od -c)
  [[ "$(clipboard)" == "$want" ]] || { echo "clipboard holds:"; clipboard; echo "expected:"; echo "$want"; fail "$2"; }
}

# The window as designed, before anything is typed.
import -window "$wid" "$work/window.png"
"$geometry_check" "$work/window.png" || fail "the window's geometry"

# Part number: Tab from the option to the box, type, Enter; select all; Copy.
xdotool key --window "$wid" Tab
xdotool type --delay 30 "ab-"
xdotool key Return
sleep 0.5
xdotool key ctrl+a
sleep 0.2
click $copy_button
expect_clipboard '    AB-1234       12.50    Hex nut\r\n    AB-12345    1234.00    Washer\r\n' "part-number search and Copy"

# No match: the message box appears with its title; Enter closes it.
click $part_number_box
xdotool key ctrl+a BackSpace
xdotool type --delay 30 "ZZ9"
xdotool key Return
box=$(wait_for_window 'Part Number Search') || fail "no 'Part Number Search' message box"
xdotool windowfocus "$box" 2>/dev/null || true
sleep 0.2
xdotool key Return
sleep 0.5
xdotool search --name '^Part Number Search$' >/dev/null 2>&1 && fail "the message box did not close"

# Description mode: words in any order.
click $description_option
xdotool type --delay 30 "NUT hex"
xdotool key Return
sleep 0.5
xdotool key ctrl+a
click $copy_button
expect_clipboard '    AB-1234       12.50    Hex nut\r\n' "description search"

# Clear: Copy is greyed again (the clipboard keeps its text), the mode stays.
click $clear_button
click $copy_button
expect_clipboard '    AB-1234       12.50    Hex nut\r\n' "Copy after Clear"
xdotool type --delay 30 "washer"
xdotool key Return
sleep 0.5
xdotool key ctrl+a
click $copy_button
expect_clipboard '    AB-12345    1234.00    Washer\r\n' "description mode kept by Clear"

# Exit ends the program with status 0; the price list is untouched.
click $exit_button
for _ in $(seq 1 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
status=0
wait "$app_pid" || status=$?
app_pid=""
[[ $status -eq 0 ]] || fail "exit status $status"
[[ "$(sha256sum "$work/Products.mdb")" == "$before" ]] || fail "the price list changed"
echo "real window: part number, no match, description, Clear, Copy, geometry and Exit all as expected"
