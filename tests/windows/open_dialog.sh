#!/usr/bin/env bash
# "Import a price list" started without a file, as a shop's manager starts
# it from the Start menu: the standard Open dialog, a path typed into it by
# real keys, the questions answered, the list imported; started again, the
# dialog opens in the folder chosen last; cancelled, nothing changes.
#   open_dialog.sh corvanta-import.exe
set -euo pipefail
import_exe=$1
source "$(dirname "$0")/../e2e/x_session.sh"
export WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; cleanup' EXIT
# A Wine session of this test's own, on its display: a server left running
# by an earlier test would put the dialog on that test's display.
wineserver -k 2>/dev/null || true
start_window_manager

title="Import a price list: choose the supplier's file"
folder="$work/Lieferant März"
mkdir -p "$folder"
printf 'Art.-Nr.;Bezeichnung;Preis\r\nM-1;Mutter M8;1.50\r\nM-2;Scheibe;0.20\r\n' >"$folder/preisliste.csv"
target="$work/Products.mdb"
target_w=$(winepath -w "$target")
key='HKCU\Software\Corvanta\Product Search'
wine reg delete "$key" /f >/dev/null 2>&1 || true

# The answers come through a pipe: the import's single question, then its
# end. The dialog is driven meanwhile.
run_import() {  # answers
  (printf '%b' "$1" | wine "$import_exe" --ask --into "$target_w" >"$work/app.log" 2>&1) &
  app_pid=$!
}
dialog() {
  local id
  id=$(wait_for_window "$title" 600) || fail "no Open dialog"
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  sleep 0.5
}
finished() {  # expected exit status
  local status=0
  for _ in $(seq 1 300); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$app_pid" || status=$?
  app_pid=""
  [[ $status -eq $1 ]] || fail "exit status $status, expected $1"
}

# Chosen by its full path, typed into the dialog's file name box.
run_import 'y\n'
dialog
xdotool type --delay 30 "$(winepath -w "$folder/preisliste.csv")"
xdotool key Return
finished 0
tr -d '\r' <"$work/app.log" | grep -q "Imported 2 parts" || fail "the chosen file was not imported"
[[ "$(sqlite3 "$target" 'SELECT PartNumber, ListPrice, PartDescription FROM Product ORDER BY 1')" == \
  $'M-1|1.50|Mutter M8\nM-2|0.20|Scheibe' ]] || fail "the list does not hold the chosen file's parts"
# (reg.exe writes in the console's code page: the name's ASCII start is enough.)
wine reg query "$key" /v ImportFolder 2>/dev/null | grep -qF "$(winepath -w "$work")\\Lieferant M" ||
  fail "the folder chosen was not kept for the next time"

# Again: the dialog starts in that folder, so the file's name alone is enough.
before=$(sha256sum <"$target")
run_import 'n\n'
dialog
xdotool type --delay 30 "preisliste.csv"
xdotool key Return
finished 1
tr -d '\r' <"$work/app.log" | grep -q "Import 2 parts into" || fail "the dialog did not start in the folder chosen last"

# Cancelled: nothing is imported, and the manager is told.
run_import ''
dialog
xdotool key Escape
finished 1
tr -d '\r' <"$work/app.log" | grep -q "No file was chosen; nothing was imported." || fail "a cancelled dialog was not said"
[[ "$(sha256sum <"$target")" == "$before" ]] || fail "the list changed"
echo "Open dialog under Wine: chosen by path, the folder kept, cancelled: as expected"
