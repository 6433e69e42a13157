#!/usr/bin/python3
"""The peer of report_bench: the same list (10,000 records unless told
otherwise; 5 regions, 200 customers, five columns a row, customer, region
and grand totals, "Page x of y") written with ReportLab's canvas, laid out
in a first pass that counts the pages and drawn in a second. Prints time,
pages per second and peak memory.
Usage: reportlab_peer.py [OUT.pdf] [PAGE_COMPRESSION 0|1] [RECORDS]"""
import resource, sys, time
from reportlab.lib.pagesizes import A4
from reportlab.lib.units import mm
from reportlab.pdfgen import canvas

out = sys.argv[1] if len(sys.argv) > 1 else '/dev/null'
compress = int(sys.argv[2]) if len(sys.argv) > 2 else 0
RECORDS = max(1, int(sys.argv[3])) if len(sys.argv) > 3 else 10000

def rows():
    for i in range(RECORDS):
        yield (i + 1, 'Region %d' % (i // max(1, RECORDS // 5) + 1), 'Customer %d' % (i // max(1, RECORDS // 200) + 1),
               'Item %d' % (i % 37), ((i * 7919) % 1000) / 10.0)

def layout():
    """Lines per page as (y_mm, texts); band heights as in report_bench."""
    top, bottom = 10.0, 297.0 - 10.0 - 8.0   # page footer reserved
    pages, page, y = [], [], None
    def new_page():
        nonlocal page, y
        if page:
            pages.append(page)
        page, y = [], top
        put(8, ['Sales list'])
    def put(h, texts):
        nonlocal y
        page.append((y, texts))
        y += h
    def need(h):
        if y + h > bottom:
            new_page()
    new_page()
    region = customer = None
    rsum = csum = total = 0.0
    for r in rows():
        if r[1] != region or r[2] != customer:
            if customer is not None:
                need(6); put(6, ['Customer total', '%g' % csum]); csum = 0.0
            if r[1] != region:
                if region is not None:
                    need(7); put(7, ['Region total', '%g' % rsum]); rsum = 0.0
                region = r[1]
                need(7); put(7, [region])
            customer = r[2]
            need(6); put(6, [customer])
        need(5); put(5, [str(r[0]), r[1], r[2], r[3], '%g' % r[4]])
        csum += r[4]; rsum += r[4]; total += r[4]
    need(6); put(6, ['Customer total', '%g' % csum])
    need(7); put(7, ['Region total', '%g' % rsum])
    need(8); put(8, ['Total', '%g' % total])
    pages.append(page)
    return pages

start = time.perf_counter()
pages = layout()
c = canvas.Canvas(out, pagesize=A4, pageCompression=compress)
n = len(pages)
for i, lines in enumerate(pages):
    c.setFont('Helvetica', 8)
    for y, texts in lines:
        yy = A4[1] - (y + 4) * mm
        for k, t in enumerate(texts):
            c.drawString((10 + 38 * k) * mm, yy, t)
    c.drawString(10 * mm, 12 * mm, 'Page %d of %d' % (i + 1, n))
    c.showPage()
c.save()
elapsed = time.perf_counter() - start
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024
print('peer=reportlab compression=%d records=%d pages=%d total=%.2f s pages/s=%.0f peak=%d MB' % (compress, RECORDS, n, elapsed, n / elapsed, peak))
