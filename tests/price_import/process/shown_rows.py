#!/usr/bin/env python3
"""What a price list should hold, from what LibreOffice shows of the source
(its "as shown" CSV export), by the import's documented rules, read with
Python's csv module rather than the import's own code:

  - the rows below the header, but for blank ones and those that give a
    part number and nothing else (a heading or a note, listed apart);
  - each run of line breaks in a value one blank; blanks around the part
    number and the price removed;
  - a price as its digits: currency signs, blanks and thousands separators
    dropped, the decimal separator a point; no price is the default 0.00.

usage: shown_rows.py SHOWN.csv HEADER_ROW PART PRICE DESCRIPTION [DECIMAL [D2I]]
(columns from 1, 0 for none; D2I a column imported as it is shown). Prints "PartNumber|D2I|Price|Description"
lines as the tests read a list, then "not a part: ROW 'TEXT'" lines.
"""
import csv
import re
import sys


def one_line(text):
    return re.sub(r'[\r\n]+', ' ', text)


def main():
    path, header, part, price, description = sys.argv[1], *map(int, sys.argv[2:6])
    decimal = sys.argv[6] if len(sys.argv) > 6 else '.'
    d2i = int(sys.argv[7]) if len(sys.argv) > 7 else 0
    with open(path, newline='', encoding='utf-8') as f:
        text = f.read()
    # A German list's text has semicolons between its fields.
    first = text.split('\n', 1)[0]
    rows = list(csv.reader(text.splitlines(keepends=True),
                           delimiter=';' if first.count(';') > first.count(',') else ','))
    parts, not_parts = [], []
    for number, cells in enumerate(rows[header:], start=header + 1):
        get = lambda column: one_line(cells[column - 1]) if 0 < column <= len(cells) else ''
        if not any(c.strip() for c in cells):
            continue
        p, money, d = get(part).strip(' \t'), get(price).strip(' \t'), get(description)
        if p and not money and not d.strip():
            not_parts.append(f"not a part: row {number} '{p}'")
            continue
        if money:
            money = ''.join(c for c in money if c.isdigit() or c in '-' + decimal).replace(decimal, '.')
        reference = get(d2i) if d2i else ''
        parts.append('|'.join([p, reference or '<none>', money or '0.00', d if d else '<none>']))
    print('\n'.join(parts + not_parts))


if __name__ == '__main__':
    main()
