"""Reads the running window through the accessibility bus, as a screen reader
does, and prints what it hears: one line per control with a name, the
results list's description, its first row cell by cell and as a row, and
which rows are selected.

    accessible_tree.py APPLICATION-NAME
"""
import sys
import time

import pyatspi


def find_application(name):
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.1)
    sys.exit("no application named %r on the accessibility bus" % name)


def walk(node, depth=0):
    if node is None or depth > 12:
        return
    yield node
    for child in node:
        yield from walk(child, depth + 1)


def main():
    app = find_application(sys.argv[1])
    for node in walk(app):
        role = node.getRoleName()
        if role in ("label", "text", "table", "radio button", "push button"):
            print("%s: %s" % (role, node.name))
        if role == "table":
            print("table description: %s" % node.description)
            table = node.queryTable()
            if table.nRows > 0:
                cells = [table.getAccessibleAt(0, c).name for c in range(table.nColumns)]
                for c, cell in enumerate(cells):
                    print("cell 1.%d: %s" % (c + 1, cell))
                print("row 1: %s" % ", ".join(cells))
            for r in range(table.nRows):
                if table.getAccessibleAt(r, 0).getState().contains(pyatspi.STATE_SELECTED):
                    print("selected: row %d" % (r + 1))


main()
