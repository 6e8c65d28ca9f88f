#!/usr/bin/python3
"""Writes the spreadsheets the import tests read, with the libraries people
use to write them: openpyxl and XlsxWriter (.xlsx: the first names its parts
absolutely and writes inline strings, the second writes them as spreadsheet
programs do), odfpy (.ods and .fods) and xlwt (.xls).

Every file holds the same price list, as a person sees it in the sheet:

    Part No   Description        Price    Stock   Updated
    AB-1001   Hex nut            3.50     12      2026-05-04
    AB-1002   Washer, flat "M8"  12345.00 =B3*2   (empty)
    1003      Écrou à créneaux   0.1      (none)

Price is formatted 0.00 in row 2 and 3; row 4 has General. Stock holds a formula without
a saved value in row 3, in a column nothing imports.

Beside them, large.xlsx (XlsxWriter) holds a list of 40,000 parts under a
title and a blank row, with a value far right of its header in some rows
and rows left empty, its texts inline; large-shared.xlsx the same with its
texts shared, as spreadsheet programs write them; and large.csv the same
list as a person sees it. encrypted.xlsx is a workbook saved with a
password as its container has it, binary.xlsb a binary workbook's package:
files the import cannot read, for their refusals' reasons; rows-reversed.xls
the .xls with its rows stored last first.
Usage: write_spreadsheets.py FOLDER
"""
import csv
import datetime
import sys
import zipfile

import odf.opendocument
import openpyxl
import xlsxwriter
import xlwt
from odf.number import Number, NumberStyle
from odf.office import Annotation
from odf.style import Style
from odf.table import Table, TableCell, TableColumn, TableRow
from odf.text import P

HEADER = ["Part No", "Description", "Price", "Stock", "Updated"]
UPDATED = datetime.date(2026, 5, 4)


def write_openpyxl(path):
    book = openpyxl.Workbook()
    book.active.title = "Notes"
    book.active["A1"] = "Prices valid from May"
    sheet = book.create_sheet("Product")
    sheet.append(HEADER)
    sheet.append(["AB-1001", "Hex nut", 3.5, 12, UPDATED])
    sheet.append(["AB-1002", 'Washer, flat "M8"', 12345, "=B3*2"])
    sheet.append([1003, "Écrou à créneaux", 0.1])
    sheet["C2"].number_format = "0.00"
    sheet["C3"].number_format = "#,##0.00"
    sheet["E2"].number_format = "yyyy-mm-dd"
    book.save(path)


def write_xlsxwriter(path):
    book = xlsxwriter.Workbook(path)
    book.add_worksheet("Notes").write("A1", "Prices valid from May")
    sheet = book.add_worksheet("Product")
    two = book.add_format({"num_format": "0.00"})
    date = book.add_format({"num_format": "yyyy-mm-dd"})
    sheet.write_row(0, 0, HEADER)
    sheet.write_row(1, 0, ["AB-1001", "Hex nut"])
    sheet.write_number(1, 2, 3.5, two)
    sheet.write_number(1, 3, 12)
    sheet.write_datetime(1, 4, datetime.datetime(2026, 5, 4), date)
    sheet.write_row(2, 0, ["AB-1002", 'Washer, flat "M8"'])
    sheet.write_number(2, 2, 12345, two)
    sheet.write_formula(2, 3, "=B3*2", None, "")  # no value saved
    sheet.write_number(3, 0, 1003)
    sheet.write_string(3, 1, "Écrou à créneaux")
    sheet.write_number(3, 2, 0.1)
    book.close()


def ods_document():
    doc = odf.opendocument.OpenDocumentSpreadsheet()
    two = NumberStyle(name="N2")
    two.addElement(Number(decimalplaces="2", minintegerdigits="1"))
    doc.automaticstyles.addElement(two)
    doc.automaticstyles.addElement(
        Style(name="ce1", family="table-cell", datastylename="N2"))
    notes = Table(name="Notes")
    notes.addElement(TableRow())
    notes.childNodes[0].addElement(TableCell(valuetype="string"))
    notes.childNodes[0].childNodes[0].addElement(P(text="Prices valid from May"))
    doc.spreadsheet.addElement(notes)
    table = Table(name="Product")
    table.addElement(TableColumn(numbercolumnsrepeated="5"))

    def cell(shown, **attributes):
        c = TableCell(**attributes)
        if shown is not None:
            c.addElement(P(text=shown))
        return c

    rows = [
        [cell(h, valuetype="string") for h in HEADER],
        [cell("AB-1001", valuetype="string"), cell("Hex nut", valuetype="string"),
         cell("3.50", valuetype="float", value="3.5", stylename="ce1"),
         cell("12", valuetype="float", value="12"),
         cell("05/04/26", valuetype="date", datevalue="2026-05-04")],
        [cell("AB-1002", valuetype="string"),
         cell('Washer, flat "M8"', valuetype="string"),
         cell("12,345.00", valuetype="float", value="12345", stylename="ce1"),
         cell(None, formula="of:=[.B3]*2")],
        [cell("1003", valuetype="float", value="1003"),
         cell("Écrou à créneaux", valuetype="string"),
         cell("0.1", valuetype="float", value="0.1")],
    ]
    for cells in rows:
        row = TableRow()
        for c in cells:
            row.addElement(c)
        table.addElement(row)
    # A comment on a cell is no part of its value; a thousand empty rows
    # are counted, not read.
    table.childNodes[2].childNodes[1].addElement(Annotation())
    table.childNodes[2].childNodes[1].childNodes[-1].addElement(P(text="ask"))
    table.addElement(TableRow(numberrowsrepeated="1000"))
    doc.spreadsheet.addElement(table)
    return doc


def write_xls(path):
    book = xlwt.Workbook()
    book.add_sheet("Notes").write(0, 0, "Prices valid from May")
    sheet = book.add_sheet("Product")
    two = xlwt.easyxf(num_format_str="0.00")
    for c, name in enumerate(HEADER):
        sheet.write(0, c, name)
    sheet.write(1, 0, "AB-1001")
    sheet.write(1, 1, "Hex nut")
    sheet.write(1, 2, 3.5, two)
    sheet.write(1, 3, 12)
    sheet.write(1, 4, UPDATED, xlwt.easyxf(num_format_str="yyyy-mm-dd"))
    sheet.write(2, 0, "AB-1002")
    sheet.write(2, 1, 'Washer, flat "M8"')
    sheet.write(2, 2, 12345, two)
    sheet.write(3, 0, 1003)
    sheet.write(3, 1, "Écrou à créneaux")
    sheet.write(3, 2, 0.1)
    book.save(path)


def write_large(xlsx_path, csv_path, shared):
    # (XlsxWriter writes texts inline in its constant memory mode.)
    book = xlsxwriter.Workbook(xlsx_path, {"constant_memory": not shared})
    two = book.add_format({"num_format": "0.00"})
    sheet = book.add_worksheet("Product")
    sheet.write(0, 0, "Price list, large")
    sheet.write_row(2, 0, ["Part No", "Price", "Description"])
    with open(csv_path, "w", newline="", encoding="utf-8") as out:
        lines = csv.writer(out)
        lines.writerow(["Part No", "Price", "Description"])
        row = 3
        for i in range(40000):
            part = "LG-%05d" % i
            price = (i * 37 % 100000) / 100
            description = "Large part %d, %s" % (i, "écrou" if i % 7 == 0 else "nut")
            sheet.write_string(row, 0, part)
            sheet.write_number(row, 1, price, two)
            sheet.write_string(row, 2, description)
            if i % 11 == 0:
                sheet.write_string(row, 7, "far right")
            lines.writerow([part, "%.2f" % price, description])
            row += 2 if i % 1000 == 999 else 1
    book.close()


def write_encrypted(xls_path, path):
    """What a workbook saved with a password is: a compound file holding an
    EncryptionInfo stream (and the encrypted package), no Workbook stream.
    Made from xlwt's compound file by renaming its one stream."""
    data = bytearray(open(xls_path, "rb").read())
    old = "Workbook".encode("utf-16-le")
    at = data.find(old)
    new = "EncryptionInfo".encode("utf-16-le") + b"\0\0"
    data[at:at + len(new)] = new
    data[at + 64:at + 66] = len(new).to_bytes(2, "little")  # the name's length in bytes
    open(path, "wb").write(bytes(data))


CELL_RECORDS = {0x0203, 0x027E, 0x00BD, 0x0204, 0x00FD, 0x00D6, 0x0205, 0x0006}


def write_rows_reversed(xls_path, path):
    """xlwt's .xls with sheet Product's cell records stored last row first,
    as some programs' exports store them (LibreOffice reads them in order).
    The records keep their bytes; only their order within the sheet changes."""
    data = bytearray(open(xls_path, "rb").read())
    sheet_bof = b"\x09\x08\x10\x00\x00\x06\x10\x00"
    at = data.find(sheet_bof, data.find(sheet_bof) + 1)  # the second sheet's BOF
    records = []
    while True:
        kind = int.from_bytes(data[at:at + 2], "little")
        size = int.from_bytes(data[at + 2:at + 4], "little")
        records.append((at, kind, bytes(data[at:at + 4 + size])))
        at += 4 + size
        if kind == 0x000A:
            break
    cells = [r for r in records if r[1] in CELL_RECORDS]
    first, last = cells[0][0], cells[-1][0] + len(cells[-1][2])
    span = [r for r in records if first <= r[0] < last]
    others = [r[2] for r in span if r[1] not in CELL_RECORDS]
    reordered = b"".join(others) + b"".join(r[2] for r in reversed(cells))
    data[first:last] = reordered
    open(path, "wb").write(bytes(data))


def write_xlsb(path):
    """A binary workbook's package: its parts are records (.bin), not XML."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.'
                   'openxmlformats.org/package/2006/content-types"><Override PartName="/xl/'
                   'workbook.bin" ContentType="application/vnd.ms-excel.sheet.binary.macroEnabled'
                   '.main"/></Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.'
                   'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" '
                   'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
                   'officeDocument" Target="xl/workbook.bin"/></Relationships>')
        z.writestr("xl/workbook.bin", b"\x83\x01\x00\x84\x01\x00")


def main():
    folder = sys.argv[1]
    write_large(folder + "/large.xlsx", folder + "/large.csv", False)
    write_large(folder + "/large-shared.xlsx", folder + "/large.csv", True)
    write_openpyxl(folder + "/openpyxl.xlsx")
    write_xlsxwriter(folder + "/xlsxwriter.xlsx")
    ods_document().save(folder + "/odfpy.ods")
    with open(folder + "/odfpy.fods", "wb") as flat:
        flat.write(ods_document().xml())
    write_xls(folder + "/xlwt.xls")
    write_encrypted(folder + "/xlwt.xls", folder + "/encrypted.xlsx")
    write_rows_reversed(folder + "/xlwt.xls", folder + "/rows-reversed.xls")
    write_xlsb(folder + "/binary.xlsb")


if __name__ == "__main__":
    main()
