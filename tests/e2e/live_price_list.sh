#!/usr/bin/env bash
# A window left open while the price list changes under it: re-imported with
# corvanta-import, changed in place with the sqlite3 shell, renamed away and
# back, an earlier program's Access list put in its place and converted. Each
# search shows the list at the path at that moment, or says what is wrong;
# the program never writes the file.
#   live_price_list.sh CORVANTA_SEARCH CORVANTA_IMPORT
set -euo pipefail
exe=$1
import_tool=$2
source "$(dirname "$0")/x_session.sh"

cp "$exe" "$work/corvanta-search"
mkdir "$work/supplier"
printf 'PartNumber,ListPrice,PartDescription\nAB-1234,12.50,Hex nut\nZZ-1,1.00,Washer\n' \
  >"$work/supplier/old.csv"
printf 'PartNumber,ListPrice,PartDescription\nAB-1234,13.75,Hex nut\nAB-1299,2.00,Lock washer\nZZ-1,1.00,Washer\n' \
  >"$work/supplier/new.csv"
"$import_tool" "$work/supplier/old.csv" --into "$work/Products.mdb" >/dev/null

start_program
xdotool key --window "$wid" Tab

search_and_copy
expect_clipboard '    AB-1234       12.50    Hex nut\r\n' "the first list"

"$import_tool" "$work/supplier/new.csv" --into "$work/Products.mdb" >/dev/null
search_and_copy
expect_clipboard '    AB-1234       13.75    Hex nut\r\n    AB-1299        2.00    Lock washer\r\n' \
  "the re-imported list: its new price and its new part"

sqlite3 "$work/Products.mdb" "UPDATE Product SET ListPrice = '14.00' WHERE PartNumber = 'AB-1234'"
search_and_copy
expect_clipboard '    AB-1234       14.00    Hex nut\r\n    AB-1299        2.00    Lock washer\r\n' \
  "a change made in place after the re-import"

# No list at the path: the search's message, no rows (Copy greyed: the
# clipboard keeps what another program put there).
mv "$work/Products.mdb" "$work/away.mdb"
printf 'from another program' | xclip -selection clipboard
search_and_copy
close_box 'Part Number Search' Escape
xdotool key ctrl+a
click btnCopy
expect_clipboard_kept 'from another program' "rows shown without a price list"
ls -l "/proc/$app_pid/fd" | grep -q 'away.mdb' && fail "the program keeps the old file open"

mv "$work/away.mdb" "$work/Products.mdb"
search_and_copy
expect_clipboard '    AB-1234       14.00    Hex nut\r\n    AB-1299        2.00    Lock washer\r\n' \
  "the list back at its path"

# The list of a shop's earlier program (an Access file) dropped in its place:
# the search says what it is under its own title, the window stays and the
# file is not touched; converted in place by the import, the next search
# shows its parts.
mv "$work/Products.mdb" "$work/supplier/ours.mdb"
cp "$(dirname "$0")/../data/legacy/product-V2000.mdb" "$work/Products.mdb"
search_and_copy
close_box 'Part Number Search' Escape
kill -0 "$app_pid" 2>/dev/null || fail "the program ended at an Access list"
cmp -s "$work/Products.mdb" "$(dirname "$0")/../data/legacy/product-V2000.mdb" ||
  fail "the Access list was changed"
"$import_tool" "$work/Products.mdb" --into "$work/Products.mdb" >/dev/null
search_and_copy
expect_clipboard '    AB-100        12.50    Hex bolt M8 x 40, zinc\r\n' "the Access list converted in place"
mv "$work/Products.mdb.access-backup" "$work/supplier/"
mv "$work/supplier/ours.mdb" "$work/Products.mdb"

# Never written: no descriptor on it open for writing, nothing new beside it.
for fd_link in /proc/"$app_pid"/fd/*; do
  [[ "$(readlink "$fd_link")" == "$work/Products.mdb"* ]] || continue
  flags=$(awk '/^flags:/ { print $2 }' "/proc/$app_pid/fdinfo/${fd_link##*/}")
  (( (8#$flags & 3) == 0 )) || fail "the price list is open for writing"
done
[[ "$(ls "$work")" == "$(printf 'Products.mdb\napp.log\ncorvanta-search\nsupplier\nxvfb.log')" ]] ||
  fail "the folder changed: $(ls "$work")"

exit_program
echo "live price list: re-import, change in place, gone and back, each seen at the next search"
