"""Waits, without polling, until a program takes the X clipboard.

Prints "listening" once the X server will tell it, then blocks until the
clipboard's owner changes and exits 0; exits 1 after the time limit. A
benchmark that polled the clipboard instead would start a process every few
milliseconds and take a core from the program it is timing.

    /usr/bin/python3 clipboard_taken.py SECONDS
"""

import select
import sys
import time

from Xlib import display
from Xlib.ext import xfixes


def main():
    limit = float(sys.argv[1])
    screen = display.Display()
    screen.xfixes_query_version()
    clipboard = screen.get_atom("CLIPBOARD")
    screen.xfixes_select_selection_input(
        screen.screen().root, clipboard, xfixes.XFixesSetSelectionOwnerNotifyMask
    )
    screen.sync()
    print("listening", flush=True)
    deadline = time.monotonic() + limit
    while True:
        while screen.pending_events():
            event = screen.next_event()
            if getattr(event, "selection", None) == clipboard:
                return 0
        left = deadline - time.monotonic()
        if left <= 0:
            return 1
        select.select([screen.fileno()], [], [], left)


if __name__ == "__main__":
    sys.exit(main())
