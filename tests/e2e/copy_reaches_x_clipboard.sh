#!/usr/bin/env bash
# The program on a real X server, driven by real key and mouse events; the
# copied text is read back by another program, as a paste would.
set -euo pipefail
exe=$1
work=$(mktemp -d)
cleanup() {
  [[ -n "${app_pid:-}" ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp "$exe" "$work/corvanta-search"
sqlite3 "$work/Products.mdb" <<'SQL'
CREATE TABLE Product (PartNumber TEXT NOT NULL, D2IReference TEXT, ListPrice TEXT DEFAULT '0.00', PartDescription TEXT);
INSERT INTO Product VALUES ('AB-1234', NULL, '12.50', 'Hex nut');
INSERT INTO Product VALUES ('AB-12345-X', NULL, '1234.00', 'Washer');
INSERT INTO Product VALUES ('ZZ-1', NULL, '1.00', 'Écrou à œil');
SQL
before=$(sha256sum "$work/Products.mdb")

# A display of our own; -displayfd picks a free number.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 display_number <&"$fd" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$display_number"

"$work/corvanta-search" >"$work/app.log" 2>&1 &
app_pid=$!
wid=""
for _ in $(seq 1 100); do
  wid=$(xdotool search --name '^Corvanta Product Search$' 2>/dev/null | head -n 1 || true)
  [[ -n "$wid" ]] && break
  sleep 0.1
done
[[ -n "$wid" ]] || { echo "the window did not appear"; cat "$work/app.log"; exit 1; }
xdotool windowfocus --sync "$wid" 2>/dev/null || true
sleep 0.3

# Tab from the option button to the part-number box, type, Enter.
xdotool key --window "$wid" Tab
xdotool type --delay 30 "ab-"
xdotool key Return
sleep 0.5
# The list has the focus: select every row, then press Copy (at its designed place).
xdotool key ctrl+a
sleep 0.2
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove --window "$wid" $((168 + 40)) $((400 + 12)) click 1
sleep 0.5

got=$(xclip -o -selection clipboard | od -c)
want=$(printf '    AB-1234       12.50    Hex nut\r\n    AB-12345    1234.00    Washer\r\n' | od -c)
if [[ "$got" != "$want" ]]; then
  echo "clipboard holds:"; echo "$got"; echo "expected:"; echo "$want"; exit 1
fi

# Exit ends the program with status 0 and the price list is untouched.
xdotool mousemove --window "$wid" $((504 + 40)) $((400 + 12)) click 1
for _ in $(seq 1 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
wait "$app_pid"; status=$?
app_pid=""
[[ $status -eq 0 ]] || { echo "exit status $status"; exit 1; }
[[ "$(sha256sum "$work/Products.mdb")" == "$before" ]] || { echo "the price list changed"; exit 1; }
echo "1 passed, 0 failed"
