#!/usr/bin/python3
"""Writes the small workbooks the spreadsheet import tests and the sheet
fuzz target read: tests/fixtures/sheets/*.xls|*.xlsx and the seed corpus
tests/fixtures/fuzz-sheet/. The .xls files need python3-xlwt; the
.xlsx files are written here part by part with zipfile.

Usage: tools/make_sheet_samples.py [REPO]"""
import os
import shutil
import sys
import zipfile
from xml.sax.saxutils import escape

import xlwt

HEADER = ["标记", "FID", "biaoti", "name", "passw", "beizhu"]
# Values a careless import would mangle: quotes, commas, line breaks,
# Chinese, leading zeros, SQL.
JSB_ROWS = [
    ["x", 1, 'say "hi", ok', "张 三", "0012", "line1\nline2"],
    ["x", 2, "O'Brien", "李四", "007", "'; drop table jsb; --"],
    ["x", 3.5, "  padded  ", "", "0", "中文，逗号"],
    ["", 9, "never", "read", "after", "stop"],  # column 1 empty: the end
    ["x", 10, "after", "the", "stop", "row"],
]
BAD_FID_ROWS = [
    ["x", 1, "good", "a", "b", "c"],
    ["x", "12a", "bad", "a", "b", "c"],
]
EMPTY_ROWS = [
    ["  ", 1, "blank marker", "a", "b", "c"],
    ["x", 2, "not read", "a", "b", "c"],
]
CATEGORY_ROWS = [
    ["x", "顺丰速运"],
    ["x", "EMS \"特快\""],
    ["x", "0571"],
]


def write_xls(path, rows):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    for c, value in enumerate(HEADER):
        sheet.write(0, c, value)
    for r, row in enumerate(rows, start=1):
        for c, value in enumerate(row):
            if value != "":
                sheet.write(r, c, value)
    # A second sheet that must never be read.
    other = book.add_sheet("Other")
    other.write(1, 0, "x")
    other.write(1, 1, "wrong sheet")
    book.save(path)


def col_name(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(65 + rest) + name
    return name


def write_xlsx(path, rows):
    shared = []

    def cell(ref, value):
        if isinstance(value, (int, float)):
            return '<c r="%s"><v>%s</v></c>' % (ref, repr(value))
        if value == "":
            return ""
        # Odd rows go inline, the rest through the shared strings, so the
        # reader meets both.
        if ref.endswith(("3", "5")):
            return '<c r="%s" t="inlineStr"><is><t xml:space="preserve">%s</t></is></c>' % (ref, escape(value))
        shared.append(value)
        return '<c r="%s" t="s"><v>%d</v></c>' % (ref, len(shared) - 1)

    lines = []
    for r, row in enumerate([HEADER] + rows, start=1):
        cells = "".join(cell("%s%d" % (col_name(c), r), v) for c, v in enumerate(row))
        lines.append('<row r="%d">%s</row>' % (r, cells))
    sheet = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
             '<sheetData>%s</sheetData></worksheet>' % "".join(lines))
    strings = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
               '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" uniqueCount="%d">%s</sst>'
               % (len(shared), len(shared),
                  "".join('<si><r><t xml:space="preserve">%s</t></r><rPh><t>x</t></rPh></si>' % escape(s) for s in shared)))
    workbook = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
                '<sheets><sheet name="数据" sheetId="1" r:id="rId2"/><sheet name="Other" sheetId="2" r:id="rId1"/></sheets>'
                '</workbook>')
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/data.xml"/>'
            '</Relationships>')
    other = ('<?xml version="1.0" encoding="UTF-8"?>\n'
             '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
             '<row r="2"><c r="A2" t="inlineStr"><is><t>x</t></is></c><c r="B2"><v>99</v></c></row>'
             '</sheetData></worksheet>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?>'
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        z.writestr("xl/workbook.xml", workbook)
        z.writestr("xl/_rels/workbook.xml.rels", rels)
        z.writestr("xl/sharedStrings.xml", strings)
        z.writestr("xl/worksheets/data.xml", sheet)
        z.writestr("xl/worksheets/sheet1.xml", other)


def main():
    repo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    out = os.path.join(repo, "tests", "fixtures", "sheets")
    os.makedirs(out, exist_ok=True)
    for name, rows in [("jsb", JSB_ROWS), ("badfid", BAD_FID_ROWS), ("empty", EMPTY_ROWS),
                       ("categories", CATEGORY_ROWS)]:
        write_xls(os.path.join(out, name + ".xls"), rows)
        write_xlsx(os.path.join(out, name + ".xlsx"), rows)
    seeds = os.path.join(repo, "tests", "fixtures", "fuzz-sheet")
    os.makedirs(seeds, exist_ok=True)
    for name in ["jsb.xls", "jsb.xlsx", "categories.xlsx"]:
        shutil.copy(os.path.join(out, name), os.path.join(seeds, name))


if __name__ == "__main__":
    main()
