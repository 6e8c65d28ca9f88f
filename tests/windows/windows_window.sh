#!/usr/bin/env bash
# The Windows program end to end, as a counter clerk meets it: the real .exe
# under Wine on Xvfb with a window manager, in a program folder whose name
# only UTF-16 spells, driven by real keys. The clipboard is read from inside
# Windows (wine_helper clipboard), where its CR LF line ends are still whole.
# The window's geometry is checked on a screenshot against its design by
# the Linux build's geometry_check.
#   windows_window.sh corvanta-search.exe wine_helper.exe geometry_check corvanta-import.exe
set -euo pipefail
exe=$1
helper=$2
geometry_check=$3
import_exe=$4
# A screen with room for the window at 200 %.
export XVFB_SCREEN=1600x1200x24
source "$(dirname "$0")/../e2e/x_session.sh"
export WINEDEBUG=-all

# One Wine session per run, on this test's display, at 96 DPI.
dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
}
dpi 96
trap 'dpi 96; cleanup' EXIT
start_window_manager

folder="$work/Prix été"
mkdir -p "$folder"
cp "$exe" "$folder/corvanta-search.exe"

# As long as Wine takes to start a program.
wait_long() { wait_for_window "$1" 600; }
start() {
  (cd "$folder" && wine corvanta-search.exe >"$work/app.log" 2>&1) &
  app_pid=$!
}
keys() { for k in "$@"; do xdotool key "$k"; sleep 0.15; done; }
type_text() { xdotool type --delay 40 "$1"; sleep 0.2; }
box() {  # title key: the message box appears; the key closes it
  local id
  id=$(wait_long "$1") || fail "no '$1' message box"
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  sleep 0.3
  xdotool key "$2"
  sleep 0.7
  xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && fail "the '$1' box did not close"
  return 0
}
expect_clipboard() {
  local got want
  sleep 0.3
  got=$(wine "$helper" clipboard | od -c)
  want=$(printf "$1" | od -c)
  [[ "$got" == "$want" ]] || { echo "clipboard holds:"; echo "$got"; echo "expected:"; echo "$want"; fail "$2"; }
}
ended() {
  for _ in $(seq 1 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [[ $status -eq 0 ]] || fail "exit status $status"
}

# First start, no price list beside the program: the designed message, and
# the file made.
start
box 'Corvanta Database Initialization' Return
wid=$(wait_long 'Corvanta Product Search') || fail "the window did not appear after the message"
[[ -s "$folder/Products.mdb" ]] || fail "no Products.mdb was made in the program's folder"
xdotool windowfocus --sync "$wid" 2>/dev/null || true
sleep 0.3
# Exit from the keyboard: from the Part Number option, Tab to the box,
# Search is off, Clear, the list, Exit.
keys Tab Tab Tab Tab space
ended

# Started again with that empty list: the box says how a list is loaded on
# Windows (the Start menu's "Import a price list", not a command), as its
# text reads from inside Windows.
start
wait_long 'Corvanta Database Initialization' >/dev/null || fail "no box for the empty list"
wine "$helper" texts 'Corvanta Database Initialization' | tr -d '\r' | tr '\n' ' ' |
  grep -q 'with "Import a price list" in the Start menu' ||
  fail "the empty list's box does not name the Start menu's \"Import a price list\""
box 'Corvanta Database Initialization' Return
wid=$(wait_long 'Corvanta Product Search') || fail "the window did not appear after the box"
xdotool windowfocus --sync "$wid" 2>/dev/null || true
sleep 0.3
keys Tab Tab Tab Tab space
ended

# A price list, as the import leaves it (dated a little in the past).
write_list() {
  {
    echo "CREATE TABLE Product (PartNumber TEXT NOT NULL, D2IReference TEXT, ListPrice TEXT DEFAULT '0.00', PartDescription TEXT);"
    sed -E "s/^\('([^']*)', /INSERT INTO Product VALUES ('\1', NULL, /; s/\)\$/);/"
  } | sqlite3 "$1"
  touch -d '-10 seconds' "$1"
}
rm "$folder/Products.mdb"
write_list "$folder/Products.mdb" <<'ROWS'
('AB-1234', '12.50', 'Hex nut')
('AB-12345-X', '1234.00', 'Washer')
('ZZ-1', '1.00', 'Écrou à œil brass valve')
ROWS
before=$(sha256sum "$folder/Products.mdb")

start
wid=$(wait_long 'Corvanta Product Search') || fail "the window did not appear"
xdotool windowfocus --sync "$wid" 2>/dev/null || true
sleep 0.5
import -window "$wid" "$work/window.png"
"$geometry_check" "$work/window.png" || fail "the window's geometry"

# A pattern the engine refuses: its error box, and the typed text stays.
keys Tab
type_text "ab["
keys Return
box 'Part Number Search' Return
# Part-number search: Enter in the box searches and puts the focus in the
# list of results; Ctrl+A and the copy key.
keys BackSpace
keys Return
sleep 0.5
keys ctrl+a ctrl+c
expect_clipboard '    AB-1234         12.50    Hex nut\r\n    AB-12345-X    1234.00    Washer\r\n' \
  "part-number search, Ctrl+A and Ctrl+C"

# Copy, the button: the list, Exit, Copy.
wine "$helper" clear
keys Tab Tab space
expect_clipboard '    AB-1234         12.50    Hex nut\r\n    AB-12345-X    1234.00    Washer\r\n' \
  "the Copy button"

# The supplier's new list imported by corvanta-import.exe while the window
# has the list open (it moves the new file over the one in use), then a
# search: the new prices.
printf 'PartNumber,ListPrice,PartDescription\r\nAB-1234,13.75,Hex nut\r\nZZ-1,1.10,Écrou à œil brass valve\r\n' \
  >"$work/Preisliste März.csv"
touch -d '-10 seconds' "$work/Preisliste März.csv"
wine "$import_exe" "$(winepath -w "$work/Preisliste März.csv")" \
  --into "$(winepath -w "$folder/Products.mdb")" >"$work/import.txt" 2>&1 ||
  fail "the import into the list the window has open: $(cat "$work/import.txt")"
touch -d '-10 seconds' "$folder/Products.mdb"
before=$(sha256sum "$folder/Products.mdb")
# Back to the box: Exit, the list, Clear, Search, the box.
keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab Return
sleep 0.5
keys ctrl+a ctrl+c
expect_clipboard '    AB-1234       13.75    Hex nut\r\n' "the re-imported list at the next search"

# Description search: back to the options, the arrow selects Description and
# puts the focus in its box.
keys shift+Tab shift+Tab shift+Tab shift+Tab Down
type_text "BRASS valve"
keys Return
sleep 0.5
keys ctrl+a ctrl+c
expect_clipboard '    ZZ-1           1.10    Écrou à œil brass valve\r\n' "description search"

# Exit: the list, Exit.
keys Tab space
ended
[[ "$(sha256sum "$folder/Products.mdb")" == "$before" ]] || fail "searching changed the price list"

# The list of a shop's earlier program (an Access file) beside the program:
# its box at start-up (before the window, under the program's title) and at
# a search, the window usable, the file untouched; converted by the import
# into itself, the next search shows its parts.
legacy="$(dirname "$0")/../data/legacy/product-V2000.mdb"
cp "$legacy" "$folder/Products.mdb"
start
startup_box=$(wait_long 'Corvanta Product Search') || fail "no box for the Access list"
xdotool windowfocus --sync "$startup_box" 2>/dev/null || true
sleep 0.3
xdotool key Return
sleep 1
wid=$(wait_long 'Corvanta Product Search') || fail "the window did not stay after the Access list's box"
[[ "$wid" != "$startup_box" ]] || fail "the Access list's box did not close"
xdotool windowfocus --sync "$wid" 2>/dev/null || true
sleep 0.3
keys Tab
type_text "ab-"
keys Return
box 'Part Number Search' Return
cmp -s "$folder/Products.mdb" "$legacy" || fail "the window changed the Access list"
wine "$import_exe" "$(winepath -w "$folder/Products.mdb")" \
  --into "$(winepath -w "$folder/Products.mdb")" >"$work/import.txt" 2>&1 ||
  fail "the Access list's conversion: $(cat "$work/import.txt")"
grep -q 'The Access database it replaced is kept as' "$work/import.txt" ||
  fail "the conversion did not say where the old list is: $(cat "$work/import.txt")"
cmp -s "$folder/Products.mdb.access-backup" "$legacy" || fail "the old Access list was not kept"
keys Return
sleep 0.5
keys ctrl+a ctrl+c
expect_clipboard '    AB-100        12.50    Hex bolt M8 x 40, zinc\r\n' "the converted Access list"
kill "$app_pid" 2>/dev/null || true
app_pid=""

# At 200 % (192 DPI) the window is twice its designed size in pixels.
dpi 192
start
wid=$(wait_long 'Corvanta Product Search') || fail "the window did not appear at 192 DPI"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$wid")"
[[ "$WIDTH" == 1200 && "$HEIGHT" == 862 ]] || fail "at 192 DPI the window is ${WIDTH}x${HEIGHT}, not 1200x862"
kill "$app_pid" 2>/dev/null || true
app_pid=""
echo "Windows program under Wine: first start, geometry, part number, pattern error, Ctrl+C, Copy, re-import, description, Exit, an Access list converted and 200 % as expected"
