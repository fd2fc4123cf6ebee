#!/usr/bin/env python3
# Writes the hostile workbooks bench_hostile_files opens into the folder given (default: .):
#   big-cell.xlsx        about 0.9 MB holding one cell of 900 MB
#   shared-strings.xlsx  about 0.8 MB holding 20 million shared strings
# The parts are streamed into the archive, so this needs little memory.
import sys, zipfile, os

folder = sys.argv[1] if len(sys.argv) > 1 else '.'
workbook = b'<workbook xmlns:r="r"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>'
rels = b'<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>'

def write(name, parts):
    with zipfile.ZipFile(os.path.join(folder, name), 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for part, chunks in parts:
            with z.open(part, 'w', force_zip64=True) as out:
                for chunk in chunks:
                    out.write(chunk)

def big_cell():
    yield b'<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>'
    for _ in range(900):
        yield b'a' * (1 << 20)
    yield b'</t></is></c></row></sheetData></worksheet>'

def shared_strings():
    yield b'<sst>'
    for _ in range(200):
        yield b'<si><t/></si>' * 100000
    yield b'</sst>'

sheet = b'<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>'
write('big-cell.xlsx', [('xl/workbook.xml', [workbook]), ('xl/_rels/workbook.xml.rels', [rels]),
                        ('xl/worksheets/sheet1.xml', big_cell())])
write('shared-strings.xlsx', [('xl/workbook.xml', [workbook]), ('xl/_rels/workbook.xml.rels', [rels]),
                              ('xl/worksheets/sheet1.xml', [sheet]), ('xl/sharedStrings.xml', shared_strings())])
