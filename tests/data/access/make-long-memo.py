#!/usr/bin/env python3
"""Writes long-memo.jet4.mdb.gz: test2V2000.mdb (this folder) with the memo
PROJ_PROP_AUTHOR of table MSP_PROJECTS made 5,000 characters long and kept,
as Access keeps a memo longer than a page, in a chain of three long-value
rows on three new pages, each row beginning with the next one's pointer.
No writer here can make such a file, so it is made by hand; mdb-export reads
it as the test's oracle.

    python3 make-long-memo.py   (in tests/data/access)
"""
import gzip
import struct

PAGE = 4096
source = bytearray(gzip.open('test2V2000.mdb.gz').read())

# The memo's 12-byte header: its length with 0x40000000 (one row elsewhere),
# then the pointer to page 59, row 0.
header_at = 249666
assert struct.unpack_from('<II', source, header_at) == (0x40000000 | 0x2B8, 59 << 8)

line = 'Long memo line {:04d}: Ölfilter, Dichtung 10 € — ok.\n'
text = ''.join(line.format(i) for i in range(200))[:5000]
data = text.encode('utf-16-le')  # UCS-2, uncompressed

first_page = len(source) // PAGE
chunk = PAGE - 16 - 4  # a page's room for one row after its pointer
chunks = [data[i:i + chunk] for i in range(0, len(data), chunk)]
pages = bytearray()
for k, part in enumerate(chunks):
    last = k == len(chunks) - 1
    row = struct.pack('<I', 0 if last else (first_page + k + 1) << 8) + part
    page = bytearray(PAGE)
    start = PAGE - len(row)
    struct.pack_into('<BBH4sIHH', page, 0, 1, 1, start - 16, b'LVAL', 0, 1, start)
    page[start:] = row
    pages += page

struct.pack_into('<II', source, header_at, len(data), first_page << 8)
with gzip.GzipFile('long-memo.jet4.mdb.gz', 'wb', mtime=0) as out:
    out.write(bytes(source + pages))
