#!/usr/bin/python3
"""Writes the table of number formats the import tests hold the format
engine to: every (format code, value) pair below in a workbook, saved by
LibreOffice as .xlsx, .xls and .ods, and what LibreOffice shows for each
(its CSV export with "save cell contents as shown") in formats.shown.csv.

Each row of the sheet: A the format code as text, B the value as a number
formatted with that code, C the value as text (the exact double, repr).
The tests need no LibreOffice; run this again (python3 make-format-table.py,
with libreoffice-calc-nogui and openpyxl installed) only to change the
table.
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl

VALUES = [0, 1, -1, 0.5, 1234.5, -1234.567, 4227200558, 0.001234, 1234567.891,
          12345.6789, 0.0417, 46146.5729166667]

# Codes Excel writes, and the pieces of the language each stands for.
CODES = [
    # literal text in a part number or reference
    r'00000\-00000', r'0\-00000\-00000\-0', r'"PN-"0000', r'\#0', r'0" pcs"',
    r'000-000', r'@', r'"Ref "@', r'General', r'"Qty "General',
    # digits, grouping, scaling
    '0', '0.00', '#,##0', '#,##0.00', '#,##0.000', '0.0#', '#.##', '0.###', '#,##0,',
    '#,##0,,"M"', '0,0', '00000', '000.00', '???.??', '# ???', '#,###', '0.00_)',
    # currency and locale tags
    r'"$"#,##0.00', r'[$€-407] #,##0.00', r'#,##0.00\ [$€-407]', r'[$$-409]#,##0.00',
    r'[$£-809]#,##0.00', r'#,##0 [$€-1]', r'[$-409]#,##0.00', r'[$USD] #,##0',
    r'"€" #,##0.00', r'_-* #,##0.00\ "€"_-;\-* #,##0.00\ "€"_-;_-* "-"??\ "€"_-;_-@_-',
    # sections, conditions, colours
    r'#,##0.00;(#,##0.00)', r'"$"#,##0.00_);[Red]\("$"#,##0.00\)', r'0.00;-0.00;"zero"',
    r'#,##0;[Red]-#,##0', r'[>=1000]#,##0,"K";0', r'[<0]"neg";"pos"', r'[Blue]0.00',
    r'0;0;;@', r'#,##0_);(#,##0);"-"_)', r'_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_)',
    r'_("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_)', r'[Color10]0;[Red]-0',
    # percent, scientific, fractions
    '0%', '0.00%', '0.0%', '0.00E+00', '##0.0E+0', '0.0E+0', '0.000E-00', '# ?/?',
    '# ??/??', '?/?', '# ?/8', '# ??/16', '0 ?/4',
    # times (dates are ISO text)
    'h:mm', 'h:mm AM/PM', 'hh:mm:ss', 'h:mm:ss AM/PM', 'mm:ss', '[h]:mm:ss', '[mm]:ss',
    '[ss]', 'mm:ss.0', 'h:mm:ss.00', '[h]:mm', 'hh"h"mm', 'h:mm a/p',
    'yyyy-mm-dd', 'm/d/yyyy', 'dd/mm/yyyy hh:mm', 'd-mmm-yy',
]


def main(folder):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = 'Formats'
    sheet.append(['Code', 'Value', 'Exact'])
    for code in CODES:
        for value in VALUES:
            sheet.append([code, value, repr(float(value))])
            sheet.cell(row=sheet.max_row, column=2).number_format = code
            sheet.cell(row=sheet.max_row, column=1).number_format = '@'
            sheet.cell(row=sheet.max_row, column=3).number_format = '@'
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, 'formats.openpyxl.xlsx')
        book.save(source)
        profile = 'file://' + os.path.join(work, 'profile')
        out = os.path.join(work, 'out')
        def convert(path, to, name):
            subprocess.run(['soffice', '-env:UserInstallation=' + profile, '--headless',
                            '--convert-to', to, '--outdir', out, path],
                           check=True, stdout=subprocess.DEVNULL)
            produced = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + '.' +
                                    to.split(':')[0])
            shutil.move(produced, os.path.join(folder, name))
        # LibreOffice's own saves of the workbook, then its as-shown export.
        convert(source, 'xlsx:Calc MS Excel 2007 XML', 'formats.lo.xlsx')
        convert(source, 'xls:MS Excel 97', 'formats.lo.xls')
        convert(source, 'ods', 'formats.lo.ods')
        convert(os.path.join(folder, 'formats.lo.xlsx'),
                'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true',
                'formats.shown.csv')


if __name__ == '__main__':
    main(os.path.dirname(os.path.abspath(sys.argv[0])) if len(sys.argv) < 2 else sys.argv[1])
