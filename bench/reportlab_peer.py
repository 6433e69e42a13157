#!/usr/bin/python3
"""The peer of report_bench: the same list (10,000 records unless told
otherwise; 5 regions, 200 customers, five columns a row, customer, region
and grand totals, "page x of y") written with ReportLab's canvas, laid out
in a first pass that counts the pages and drawn in a second. Prints time,
pages per second, peak memory, the page count and the grand total.

Two variants, as report_bench has them:
- Latin (the default): the records computed here, the texts in Helvetica
  (a built-in font, neither measured nor embedded);
- Chinese (--zh-db FILE): the rows read from the orders table of an SQLite
  file by the same SELECT report_bench runs, the texts in WenQuanYi Zen Hei,
  registered as a TrueType font (so the PDF embeds a subset of it, as ours
  does). Registering the font, connecting and the query count in the time.
--write-db FILE RECORDS writes such a file (the same values as the Latin
records, region and customer names in Chinese), replacing FILE.

Usage: reportlab_peer.py [OUT.pdf] [PAGE_COMPRESSION 0|1] [RECORDS] [--zh-db FILE]
       reportlab_peer.py --write-db FILE RECORDS"""
import os, resource, sqlite3, sys, time
from reportlab.lib.pagesizes import A4
from reportlab.lib.units import mm
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

ZH_FONT = 'WenQuanYi Zen Hei'
ZH_FONT_FILE = '/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc'
ZH_REGIONS = ('华东区', '华北区', '华南区', '西南区', '东北区')
QUERY = 'SELECT id, region, customer, item, amount FROM orders ORDER BY id'

LATIN = dict(title='Sales list', customer_total='Customer total', region_total='Region total',
             total='Total', footer='Page %d of %d', font='Helvetica')
CHINESE = dict(title='销售清单', customer_total='客户合计', region_total='地区合计',
               total='总计', footer='第 %d 页，共 %d 页', font=ZH_FONT)


def computed_rows(records, zh=False):
    """The records as report_bench's user data set computes them; with zh
    the region and customer names are the Chinese variant's. A record count
    that is no multiple of 5 makes more than 5 region numbers: their names
    repeat, each next to a different one, so the groups break alike."""
    for i in range(records):
        region = i // max(1, records // 5) + 1
        customer = i // max(1, records // 200) + 1
        amount = ((i * 7919) % 1000) / 10.0
        if zh:
            yield (i + 1, ZH_REGIONS[(region - 1) % len(ZH_REGIONS)], '客户 %d' % customer, '商品 %d' % (i % 37), amount)
        else:
            yield (i + 1, 'Region %d' % region, 'Customer %d' % customer, 'Item %d' % (i % 37), amount)


def write_db(path, records):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute('CREATE TABLE orders (id INTEGER PRIMARY KEY, region TEXT, customer TEXT, item TEXT, amount REAL)')
    db.executemany('INSERT INTO orders VALUES (?, ?, ?, ?, ?)', computed_rows(records, zh=True))
    db.commit()
    db.close()


def number(x):
    """A value as the report prints it: 15 significant digits, no trailing
    zeros, and nothing for a zero (its text objects hide zeros)."""
    return '' if x == 0 else '%.15g' % x


def layout(rows, texts):
    """Lines per page as (y_mm, texts); band heights as in report_bench.
    Returns the pages, the record count and the grand total."""
    top, bottom = 10.0, 297.0 - 10.0 - 8.0   # page footer reserved
    pages, page, y = [], [], None
    def new_page():
        nonlocal page, y
        if page:
            pages.append(page)
        page, y = [], top
        put(8, [texts['title']])
    def put(h, line):
        nonlocal y
        page.append((y, line))
        y += h
    def need(h):
        if y + h > bottom:
            new_page()
    new_page()
    region = customer = None
    rsum = csum = total = 0.0
    count = 0
    for r in rows:
        count += 1
        if r[1] != region or r[2] != customer:
            if customer is not None:
                need(6); put(6, [texts['customer_total'], number(csum)]); csum = 0.0
            if r[1] != region:
                if region is not None:
                    need(7); put(7, [texts['region_total'], number(rsum)]); rsum = 0.0
                region = r[1]
                need(7); put(7, [region])
            customer = r[2]
            need(6); put(6, [customer])
        need(5); put(5, [str(r[0]), r[1], r[2], r[3], number(r[4])])
        csum += r[4]; rsum += r[4]; total += r[4]
    need(6); put(6, [texts['customer_total'], number(csum)])
    need(7); put(7, [texts['region_total'], number(rsum)])
    need(8); put(8, [texts['total'], number(total)])
    pages.append(page)
    return pages, count, total


def main(argv):
    zh_db = None
    positional = []
    i = 0
    while i < len(argv):
        if argv[i] == '--write-db' and i + 2 < len(argv):
            write_db(argv[i + 1], max(1, int(argv[i + 2])))
            return 0
        if argv[i] == '--zh-db' and i + 1 < len(argv):
            zh_db = argv[i + 1]
            i += 2
            continue
        positional.append(argv[i])
        i += 1
    out = positional[0] if len(positional) > 0 else '/dev/null'
    compress = int(positional[1]) if len(positional) > 1 else 0
    records = max(1, int(positional[2])) if len(positional) > 2 else 10000
    if zh_db is not None and not os.path.isfile(zh_db):
        sys.stderr.write('no such database: %s\n' % zh_db)
        return 1
    texts = CHINESE if zh_db is not None else LATIN

    start = time.perf_counter()
    font_ms = 0.0
    db = None
    if zh_db is not None:
        pdfmetrics.registerFont(TTFont(ZH_FONT, ZH_FONT_FILE, subfontIndex=0))
        font_ms = (time.perf_counter() - start) * 1000
        db = sqlite3.connect(zh_db)
        rows = db.execute(QUERY)
    else:
        rows = computed_rows(records)
    pages, records, grand = layout(rows, texts)
    if db is not None:
        db.close()
    # The report's font from the start, so the document names no other.
    c = canvas.Canvas(out, pagesize=A4, pageCompression=compress, initialFontName=texts['font'], initialFontSize=8)
    n = len(pages)
    for i, lines in enumerate(pages):
        c.setFont(texts['font'], 8)
        for y, line in lines:
            yy = A4[1] - (y + 4) * mm
            for k, t in enumerate(line):
                c.drawString((10 + 38 * k) * mm, yy, t)
        # The page footer band: 8 mm above the 10 mm bottom margin.
        c.drawString(10 * mm, A4[1] - (297 - 10 - 8 + 4) * mm, texts['footer'] % (i + 1, n))
        c.showPage()
    c.save()
    elapsed = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024
    print('peer=reportlab variant=%s compression=%d records=%d pages=%d total=%.3f s pages/s=%.0f peak=%d MB '
          'font=%.0f ms grand=%s' % ('zh-sqlite' if zh_db is not None else 'latin', compress, records, n, elapsed,
                                     n / elapsed, peak, font_ms, number(grand)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
