#!/usr/bin/env bash
# The designed window whatever the theme: under qt6ct with its dark scheme
# and a large font of its own, every caption still fits its designed box,
# and the focus is marked from the start.
#   themed_window.sh CORVANTA_SEARCH GEOMETRY_CHECK
set -euo pipefail
exe=$1
geometry_check=$2
source "$(dirname "$0")/x_session.sh"

mkdir -p "$work/config/qt6ct"
cat >"$work/config/qt6ct/qt6ct.conf" <<'CONF'
[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion

[Fonts]
fixed="DejaVu Sans Mono,14,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
general="DejaVu Sans,14,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
CONF
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORMTHEME=qt6ct

cp "$exe" "$work/corvanta-search"
write_price_list <<'ROWS'
('AB-1234', '12.50', 'Hex nut')
ROWS
start_window_manager
start_program
sleep 0.5

# Light captions on a dark window: the check reads dark on light.
import -window "$wid" "$work/dark.png"
convert "$work/dark.png" -negate "$work/dark-negated.png"
"$geometry_check" "$work/dark-negated.png" || fail "captions clipped or moved under qt6ct's font and dark scheme"

# The option button's look at start is its look with the keyboard's focus
# mark (after Tab and Shift+Tab), not its look without the focus.
option() { import -window "$wid" -crop 100x22+34+36 +repage "$work/$1.png"; }
option at-start
xdotool key Tab
sleep 0.3
option unfocused
xdotool key shift+Tab
sleep 0.3
option refocused
same() { [[ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1)" == 0 ]]; }
same at-start refocused || fail "no focus mark at start: the option button looks as it does after Tab and Shift+Tab only then"
same at-start unfocused && fail "the focus mark does not show: the option button looks the same without the focus"

exit_program
echo "themed window: designed font and boxes kept under qt6ct's dark scheme and large font, focus marked from the start"
