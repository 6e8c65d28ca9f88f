#!/usr/bin/env bash
# The program itself on a real X server of the test's own (Xvfb), driven by
# real key and mouse events (xdotool); what it copies is read back by another
# program (xclip), as a paste would; a screenshot is checked against the
# designed geometry.
#   real_window.sh CORVANTA_SEARCH GEOMETRY_CHECK
set -euo pipefail
exe=$1
geometry_check=$2
source "$(dirname "$0")/x_session.sh"

cp "$exe" "$work/corvanta-search"
write_price_list <<'ROWS'
('AB-1234', '12.50', 'Hex nut')
('AB-12345-X', '1234.00', 'Washer')
('ZZ-1', '1.00', 'Écrou à œil')
ROWS
before=$(sha256sum "$work/Products.mdb")

start_program

# The window as designed, before anything is typed.
import -window "$wid" "$work/window.png"
"$geometry_check" "$work/window.png" || fail "the window's geometry"

# Part number: Tab from the option to the box, type, Enter; select all; Copy.
xdotool key --window "$wid" Tab
xdotool type --delay 30 "ab-"
xdotool key Return ctrl+a
click btnCopy
# AB-12345-X is longer than the designed field: both lines widen, nothing is cut.
expect_clipboard '    AB-1234         12.50    Hex nut\r\n    AB-12345-X    1234.00    Washer\r\n' "part-number search and Copy"

# No match: the message box appears with its title; Enter closes it.
click txtPartNbr
xdotool key ctrl+a BackSpace
xdotool type --delay 30 "ZZ9"
xdotool key Return
close_box 'Part Number Search' Return

# Description mode: words in any order.
click optDesc
xdotool type --delay 30 "NUT hex"
xdotool key Return ctrl+a
click btnCopy
expect_clipboard '    AB-1234       12.50    Hex nut\r\n' "description search"

# Clear: Copy is greyed again (the clipboard keeps its text), the mode stays.
click btnClear
click btnCopy
expect_clipboard_kept '    AB-1234       12.50    Hex nut\r\n' "Copy after Clear"
xdotool type --delay 30 "washer"
xdotool key Return ctrl+a
click btnCopy
expect_clipboard '    AB-12345-X    1234.00    Washer\r\n' "description mode kept by Clear"

# A list that records its prices' date: the note shows it, in its box, with
# September (the longest month) shortened if the full date would not fit.
sqlite3 "$work/Products.mdb" "CREATE TABLE PriceListDate (PricesAsOf TEXT NOT NULL); INSERT INTO PriceListDate VALUES ('2026-09-30');"
before=$(sha256sum "$work/Products.mdb")
sleep 0.2
click btnClear
xdotool type --delay 30 "nothing like this"
xdotool key Return
close_box 'Part Description Search' Return
import -window "$wid" "$work/dated.png"
"$geometry_check" "$work/dated.png" || fail "the window's geometry with the prices' date in the note"

# Exit ends the program with status 0; the price list is untouched.
exit_program
[[ "$(sha256sum "$work/Products.mdb")" == "$before" ]] || fail "the price list changed"
echo "real window: part number, no match, description, Clear, Copy, geometry and Exit all as expected"
