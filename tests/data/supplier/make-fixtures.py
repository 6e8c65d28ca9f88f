#!/usr/bin/env python3
"""Writes the supplier price lists the import tests read, with the programs
suppliers save them with: LibreOffice (soffice) and Gnumeric (ssconvert).

Each workbook is authored here as a flat OpenDocument file, then saved by
LibreOffice as .xlsx, .ods, .fods and .xls (and as CSV where a supplier
would send one), and by Gnumeric as .xlsx and .xls from LibreOffice's
.xlsx. Beside each file, NAME.shown.csv is LibreOffice's own CSV export of
it with "save cell contents as shown": what a person sees in it, the
tests' expected values. The tests need neither program; run this again
(python3 make-fixtures.py, with libreoffice-calc-nogui and gnumeric
installed) only to change the files.
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-formatting-objects:1.0" '
      'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"')

# Number formats (data styles) and the cell styles that use them.
STYLES = '''
<number:number-style style:name="Nzeros"><number:number number:decimal-places="0" number:min-integer-digits="5"/></number:number-style>
<number:number-style style:name="Nint"><number:number number:decimal-places="0" number:min-integer-digits="1"/></number:number-style>
<number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-integer-digits="1"/></number:number-style>
<number:number-style style:name="Ngroup"><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
<number:percentage-style style:name="Npct"><number:number number:decimal-places="0" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>
<number:currency-style style:name="Neur" number:language="en" number:country="IE"><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/><number:text> </number:text><number:currency-symbol number:language="en" number:country="IE">€</number:currency-symbol></number:currency-style>
<number:currency-style style:name="Nusd" number:language="en" number:country="US"><number:currency-symbol number:language="en" number:country="US">$</number:currency-symbol><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:currency-style>
<number:currency-style style:name="Nde" number:language="de" number:country="DE"><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/><number:text> </number:text><number:currency-symbol number:language="de" number:country="DE">€</number:currency-symbol></number:currency-style>
<number:date-style style:name="Ndate"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
<style:style style:name="zeros" style:family="table-cell" style:data-style-name="Nzeros"/>
<style:style style:name="int" style:family="table-cell" style:data-style-name="Nint"/>
<style:style style:name="two" style:family="table-cell" style:data-style-name="N2"/>
<style:style style:name="group" style:family="table-cell" style:data-style-name="Ngroup"/>
<style:style style:name="pct" style:family="table-cell" style:data-style-name="Npct"/>
<style:style style:name="eur" style:family="table-cell" style:data-style-name="Neur"/>
<style:style style:name="usd" style:family="table-cell" style:data-style-name="Nusd"/>
<style:style style:name="de" style:family="table-cell" style:data-style-name="Nde"><style:text-properties fo:language="de" fo:country="DE"/></style:style>
<style:style style:name="date" style:family="table-cell" style:data-style-name="Ndate"/>
<style:style style:name="wrap" style:family="table-cell"><style:table-cell-properties fo:wrap-option="wrap"/></style:style>
<style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
'''


def esc(text):
    return text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;').replace('"', '&quot;')


def cell(value=None, style=None, formula=None, kind=None, span=None, rich=None):
    """A cell: a text, a number (with a style), a date, a formula, or rich text."""
    attrs = ''
    if style:
        attrs += f' table:style-name="{style}"'
    if span:
        attrs += f' table:number-columns-spanned="{span}" table:number-rows-spanned="1"'
    if formula:
        attrs += f' table:formula="of:={esc(formula)}"'
    if rich is not None:
        return f'<table:table-cell office:value-type="string"{attrs}><text:p>{rich}</text:p></table:table-cell>'
    if value is None:
        return f'<table:table-cell{attrs}/>' if not formula else f'<table:table-cell{attrs}/>'
    if kind == 'date':
        return f'<table:table-cell office:value-type="date" office:date-value="{value}"{attrs}/>'
    if isinstance(value, (int, float)):
        return f'<table:table-cell office:value-type="float" office:value="{value}"{attrs}/>'
    paragraphs = ''.join(f'<text:p>{esc(p)}</text:p>' for p in str(value).split('\n'))
    return f'<table:table-cell office:value-type="string"{attrs}>{paragraphs}</table:table-cell>'


def row(*cells):
    return '<table:table-row>' + ''.join(c if c.startswith('<') else cell(c) for c in cells) + '</table:table-row>'


def covered(n):
    return '<table:covered-table-cell/>' * n


def sheet(name, rows):
    return f'<table:table table:name="{esc(name)}">' + ''.join(rows) + '</table:table>'


def document(sheets):
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document {NS} office:version="1.2" '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            f'<office:automatic-styles>{STYLES}</office:automatic-styles>'
            '<office:body><office:spreadsheet>' + ''.join(sheets) +
            '</office:spreadsheet></office:body></office:document>')


T = cell  # a text cell, for readability below
BLANK = '<table:table-row><table:table-cell/></table:table-row>'

WORKBOOKS = {
    # An English supplier: a cover sheet, title rows (merged) above the
    # header, section headings, a footer note, blank rows, and every number
    # format a price list uses, prices computed by formulas among them.
    'acme': [
        sheet('Cover', [row(T('ACME Industrial Supply Co.')), row(T('Our price list is on the next sheet.'))]),
        sheet('Price list', [
            row(T('ACME Industrial Supply Co.', span=5), covered(4)),
            row(T('Price list valid from 1 May 2026', span=5), covered(4)),
            BLANK,
            row(T('Item #'), T('Description'), T('Unit price (EUR)'), T('Discount'), T('Valid from')),
            row(T('FASTENERS')),
            row(cell(123, 'zeros'), T('Hex bolt M6'), cell(12.5, 'eur'), cell(0.1, 'pct'), cell('2026-05-04', 'date', kind='date')),
            row(T('AB-1002'), T('Washer, flat "M8"'), cell(None, 'two', formula='ROUND([.C6]*1.2;2)'), cell(0.125, 'pct'), cell('2026-05-04', 'date', kind='date')),
            row(T('AB-1003'), T('Hex nut\nzinc plated', 'wrap'), cell(1234.5, 'group'), cell(0, 'pct')),
            BLANK,
            row(T('VALVES & FITTINGS')),
            row(T('VF-200'), cell(rich='Ball valve, <text:span text:style-name="T1">brass</text:span> 1/2&quot;'), cell(8, 'usd')),
            row(T('VF-201'), T('Gate valve'), cell(None, formula='[.C11]*2')),
            row(T('VF-202'), T('Check valve'), cell(None, formula='0.1+0.2')),
            row(T('VF-203'), T('Needle valve'), cell(7, 'int')),
            row(cell(45, 'zeros'), T('Spring'), cell(1234567.125, 'group')),
            BLANK,
            row(T('Prices valid until 31 March')),
        ]),
    ],
    # A German supplier: decimal commas, a header with line breaks, and
    # three prices by quantity (none of them is the price until named).
    'preisliste': [
        sheet('Preisliste', [
            row(T('Müller GmbH – Preisliste 2026')),
            row(T('Art.-Nr.'), T('Bezeichnung'), T('Preis\n1-9 Stk.', 'wrap'), T('Preis\n10-49 Stk.', 'wrap'), T('Preis\nab 50 Stk.', 'wrap')),
            row(T('M-100'), T('Sechskantschraube\nverzinkt', 'wrap'), cell(1234.5, 'de'), cell(None, 'de', formula='ROUND([.C3]*0.95;2)'), cell(None, 'de', formula='ROUND([.C3]*0.9;2)')),
            row(T('M-101'), T('Unterlegscheibe'), cell(0.35, 'de'), cell(None, 'de', formula='ROUND([.C4]*0.95;2)'), cell(None, 'de', formula='ROUND([.C4]*0.9;2)')),
            row(T('M-102'), T('Mutter M8 – Edelstahl'), cell(2, 'de'), cell(None, 'de', formula='ROUND([.C5]*0.95;2)'), cell(None, 'de', formula='ROUND([.C5]*0.9;2)')),
        ]),
    ],
    # A French supplier's list, sent as CSV (UTF-8 and Windows-1252).
    'tarif': [
        sheet('Tarif', [
            row(T('Réf.'), T('Désignation'), T('Prix unitaire HT')),
            row(T('FR-1'), T('Écrou à créneaux'), cell(3.5, 'two')),
            row(T('FR-2'), T('Rondelle « large »'), cell(0.05, 'two')),
            row(T('FR-3'), T('Vis à tête fraisée'), cell(12, 'two')),
        ]),
    ],
}

# LibreOffice's CSV filter: comma, double quote, UTF-8 (76) or Windows-1252
# (1), the 9th token "save cell contents as shown", every sheet (-1).
SHOWN = 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1'
CSV_FILTERS = {'utf8.csv': 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false',
               'cp1252.csv': 'csv:Text - txt - csv (StarCalc):44,34,1,1,,0,false,true,true,false,false'}
GERMAN_CSV = {'preisliste'}
GERMAN_CSV_FILTER = 'csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,true,false,false'
SAVED = {'xlsx': 'xlsx:Calc MS Excel 2007 XML', 'ods': 'ods', 'fods': 'fods', 'xls': 'xls:MS Excel 97'}


# The locale of the LibreOffice a person reads each workbook in: a German
# supplier's sheet shows decimal commas there.
LOCALES = {'preisliste': 'de_DE.UTF-8'}


def soffice(out_dir, target, source, locale='en_US.UTF-8'):
    env = dict(os.environ, LANG=locale, LC_ALL=locale)
    subprocess.run(['soffice', '--headless', '--convert-to', target, '--outdir', out_dir, source],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)


def shown(path, sheet_name, locale):
    """LibreOffice's as-shown CSV of sheet `sheet_name` of `path`, as PATH.shown.csv."""
    with tempfile.TemporaryDirectory() as tmp:
        soffice(tmp, SHOWN, path, locale)
        matches = glob.glob(os.path.join(tmp, f'*-{sheet_name}.csv')) or glob.glob(os.path.join(tmp, '*.csv'))
        shutil.copy(matches[0], f'{path}.shown.csv')


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, sheets in WORKBOOKS.items():
        locale = LOCALES.get(name, 'en_US.UTF-8')
        price_sheet = sheets[-1].split('table:name="', 1)[1].split('"', 1)[0]
        with tempfile.TemporaryDirectory() as tmp:
            authored = os.path.join(tmp, f'{name}.fods')
            with open(authored, 'w', encoding='utf-8') as f:
                f.write(document(sheets))
            if name == 'tarif':
                for suffix, target in CSV_FILTERS.items():
                    soffice(tmp, target, authored)
                    out = os.path.join(here, f'{name}.lo.{suffix}')
                    shutil.move(os.path.join(tmp, f'{name}.csv'), out)
                    # What a person sees in a text is its text: the sheet's
                    # as-shown export, written in UTF-8.
                    shown(authored, price_sheet, locale)
                    shutil.move(authored + '.shown.csv', out + '.shown.csv')
                continue
            for ext, target in SAVED.items():
                saved_dir = os.path.join(tmp, ext)
                os.mkdir(saved_dir)
                soffice(saved_dir, target, authored)
                out = os.path.join(here, f'{name}.lo.{ext}')
                shutil.copy(os.path.join(saved_dir, f'{name}.{ext}'), out)
                shown(out, price_sheet, locale)
            if name in GERMAN_CSV:
                # The same list as a German supplier sends it as text: what
                # the sheet shows, semicolons between fields, decimal commas.
                out = os.path.join(here, f'{name}.lo.csv')
                soffice(tmp, GERMAN_CSV_FILTER, authored, locale)
                shutil.move(os.path.join(tmp, f'{name}.csv'), out)
                shutil.copy(out, out + '.shown.csv')
            for ext, exporter in (('xlsx', 'Gnumeric_Excel:xlsx'), ('xls', 'Gnumeric_Excel:excel_biff8')):
                out = os.path.join(here, f'{name}.gnumeric.{ext}')
                subprocess.run(['ssconvert', '-T', exporter, os.path.join(here, f'{name}.lo.xlsx'), out],
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                shown(out, price_sheet, locale)
    return 0


if __name__ == '__main__':
    sys.exit(main())
