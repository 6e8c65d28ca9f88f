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
focus_box 'Part Number Search'
xdotool key Return
expect_no_window 'Part Number Search' "the box came back after Enter"

# Back to the option group, Down: description mode, and the typing lands in its box.
# (The program takes the keys in order: each lands where the one before left
# the focus.)
xdotool key shift+Tab Down
xdotool type --delay 30 "brass"
xdotool key Return

# The result's list has the focus and no row selected: the copy key changes nothing.
printf 'from another program' | xclip -selection clipboard
xdotool key ctrl+c
expect_clipboard_kept 'from another program' "the copy key with nothing selected"

# Space selects the first row; Copy copies exactly it.
xdotool key space
click btnCopy
expect_clipboard '    BR-1           3.10    Brass valve\r\n' "search, Space, Copy"

# The same box in description mode.
click txtDesc
xdotool key ctrl+a BackSpace
xdotool type --delay 30 "nut ["
xdotool key Return
focus_box 'Part Description Search'
xdotool key Return
expect_no_window 'Part Description Search' "the description box came back after Enter"

exit_program
echo "keyboard: box closed for good, arrow keys to the mode's box, Space, copy key"
