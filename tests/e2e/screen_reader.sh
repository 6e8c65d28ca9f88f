#!/usr/bin/env bash
# What a screen reader hears: the real window read through the accessibility
# bus (AT-SPI) by another process, before and after a search.
#   screen_reader.sh CORVANTA_SEARCH
set -euo pipefail
if [[ -z "${CORVANTA_SESSION_BUS:-}" ]]; then
  CORVANTA_SESSION_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
exe=$1
here=$(dirname "$0")
source "$here/x_session.sh"

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
atspi_pid=$!
trap 'kill $atspi_pid 2>/dev/null || true; cleanup' EXIT
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
sleep 0.5

cp "$exe" "$work/corvanta-search"
write_price_list <<'ROWS'
('AB-1234', '12.50', 'Hex nut')
('AB-2', '2.00', 'Washer')
ROWS
sqlite3 "$work/Products.mdb" "CREATE TABLE PriceListDate (PricesAsOf TEXT NOT NULL); INSERT INTO PriceListDate VALUES ('2026-05-04');"
start_window_manager
start_program
heard() { /usr/bin/python3 "$here/accessible_tree.py" 'Corvanta Product Search'; }
expect_heard() {
  grep -qxF "$1" <<<"$2" || { echo "heard:"; echo "$2"; fail "a screen reader does not hear '$1'"; }
}

before=$(heard)
expect_heard "text: Part Number:" "$before"
expect_heard "text: Description:" "$before"
expect_heard "table: Search Results" "$before"
expect_heard "radio button: Part Number" "$before"
expect_heard "push button: Search" "$before"
expect_heard "label: * Prices as of May 4, 2026" "$before"

xdotool key Tab
xdotool type --delay 30 "ab"
xdotool key Return
sleep 0.5
after=$(heard)
expect_heard "table description: 2 rows" "$after"
# Each cell its own value; the row is its cells in turn, read once.
expect_heard "cell 1.1: AB-1234" "$after"
expect_heard "cell 1.2: 12.50" "$after"
expect_heard "cell 1.3: Hex nut" "$after"
expect_heard "row 1: AB-1234, 12.50, Hex nut" "$after"
# Ctrl+A selects every row, and the reader is told each is selected.
xdotool key ctrl+a
sleep 0.3
selected=$(heard)
expect_heard "selected: row 1" "$selected"
expect_heard "selected: row 2" "$selected"

exit_program
echo "screen reader: every control named, the prices' date told, the row count told, each cell its own value, the selection told"
