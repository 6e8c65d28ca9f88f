#!/usr/bin/env bash
# The window from the keyboard alone, under a window manager as on a desktop:
# a message box closed with Enter stays closed; the arrow keys change the mode
# and the typing goes into its box; Space selects the first row of a result;
# the copy key with nothing selected leaves the clipboard alone.
#   keyboard.sh CORVANTA_SEARCH
set -euo pipefail
exe=$1
source "$(dirname "$0")/x_session.sh"

cp "$exe" "$work/corvanta-search"
write_price_list <<'ROWS'
('AB-1234', '12.50', 'Hex nut')
('BR-1', '3.10', 'Brass valve')
('BR-2', '3.20', 'Brass washer')
ROWS
start_window_manager
start_program

# A malformed pattern: the box, closed with Enter, stays closed.
xdotool key Tab
xdotool type --delay 30 "ab["
xdotool key Return
wait_for_window 'Part Number Search' >/dev/null || fail "no box for a malformed pattern"
sleep 0.3
xdotool key Return
expect_no_window 'Part Number Search' "the box came back after Enter"

# Back to the option group, Down: description mode, and the typing lands in its box.
xdotool key shift+Tab
sleep 0.2
xdotool key Down
sleep 0.3
xdotool type --delay 30 "brass"
xdotool key Return
sleep 0.5

# The result's list has the focus and no row selected: the copy key changes nothing.
printf 'from another program' | xclip -selection clipboard
xdotool key ctrl+c
sleep 0.3
expect_clipboard 'from another program' "the copy key with nothing selected"

# Space selects the first row; Copy copies exactly it.
xdotool key space
sleep 0.2
click $copy_button
expect_clipboard '    BR-1           3.10    Brass valve\r\n' "search, Space, Copy"

# The same box in description mode.
click $description_box
xdotool key ctrl+a BackSpace
xdotool type --delay 30 "nut ["
xdotool key Return
wait_for_window 'Part Description Search' >/dev/null || fail "no box in description mode"
sleep 0.3
xdotool key Return
expect_no_window 'Part Description Search' "the description box came back after Enter"

exit_program
echo "keyboard: box closed for good, arrow keys to the mode's box, Space, copy key"
