#!/usr/bin/env python3
"""Writes sample prepared-report files for dqtool dump-dqp and the reader's
fuzz seeds, from the sample object streams of tests/fixtures/objects; the fuzz
seeds of its last part always go to tests/fixtures/fuzz-dqp.
Usage: make_dqp_samples.py [OUTDIR]  (default tests/fixtures/dqp)."""
import os, struct, sys, zlib
here = os.path.dirname(__file__)
objs = os.path.join(here, '..', 'tests', 'fixtures', 'objects')
out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'tests', 'fixtures', 'dqp')
os.makedirs(out, exist_ok=True)

def u8(v): return struct.pack('<B', v)
def u16(v): return struct.pack('<H', v & 0xFFFF)
def i32(v): return struct.pack('<i', v)
def s(t):
    if not t: return u16(0)
    return u16(len(t) + 2) + b'\xff\xff' + t.encode('utf-16-le')
def longtext(t):
    b = t.encode('utf-8')
    if len(b) < 2 * len(t): return u8(18) + i32(len(b)) + b
    return u8(16) + i32(len(t)) + t.encode('utf-16-le')
def obj(code, name): return u8(code) + open(os.path.join(objs, name), 'rb').read()

MAGIC = 'Dovetailquire Prepared Report File\x1a'

def dqp(version, pages, compressed=False, outlines=''):
    b = s(MAGIC) + u8(version)
    if version >= 54: b += u8(compressed) + u8(1)
    b += i32(0) + s('')
    if version >= 56: b += s('Sample') + s('') + s('') + s('') + s('')
    if version >= 57: b += i32(0) + longtext('') + longtext(outlines)
    b += i32(len(pages))
    for (w, h, objects) in pages:
        body = zlib.compress(objects) if compressed else objects
        head = u16(256) + i32(w) + i32(h) + u8(0) + i32(65535) + i32(10000) * 4 + u8(0)
        if version >= 55: head += u8(0)
        if version >= 62: head += i32(0)
        end = len(b) + 4 + len(head) + len(body)
        b += i32(end) + head + body
    return b

def put(name, data): open(os.path.join(out, name), 'wb').write(data)

put('two-pages.dqp', dqp(69, [(1000, 1000, obj(0, 'memo-center.bin') + obj(3, 'line.bin')),
                              (1000, 1000, obj(6, 'shape0.bin'))], outlines='Page 1\r\n'))
put('compressed.dqp', dqp(69, [(2100, 2970, obj(0, 'memo-justified.bin') + obj(0, 'memo-rot90.bin'))], compressed=True))
put('old-v53.dqp', dqp(53, [(1000, 1000, obj(3, 'hline.bin'))]))
bad = bytearray(dqp(69, [(1000, 1000, obj(3, 'line.bin'))]))
at = len(bad) - len(open(os.path.join(objs, 'line.bin'), 'rb').read()) - 1 - 41
bad[at:at + 4] = i32(len(bad) + 100)  # the page ends beyond the file
put('damaged.dqp', bytes(bad))

# Seeds of the fuzz target alone: pages whose zlib data inflates to more than
# a page may hold, and a page whose zlib data an object overwrote at its start
# (what a build once left when a script started a new page from an object's
# OnBeforePrint).
fuzz = os.path.join(here, '..', 'tests', 'fixtures', 'fuzz-dqp')
def seed(name, data): open(os.path.join(fuzz, name), 'wb').write(data)
def dqp_deflated(pages):  # like dqp(69, ..., compressed=True) at zlib's highest level
    b = s(MAGIC) + u8(69) + u8(1) + u8(1) + i32(0) + s('') + s('Sample') + s('') * 4
    b += i32(0) + longtext('') + longtext('') + i32(len(pages))
    for body in pages:
        head = u16(256) + i32(1000) + i32(1000) + u8(0) + i32(65535) + i32(10000) * 4 + u8(0) + u8(0) + i32(0)
        b += i32(len(b) + 4 + len(head) + len(body)) + head + body
    return b
seed('zeros-bomb.dqp', dqp_deflated([zlib.compress(bytes(16 << 20), 9)]))
seed('objects-bomb.dqp', dqp_deflated([zlib.compress(obj(3, 'line.bin') * 16385, 9)]))
memo = obj(0, 'memo-center.bin')
packed = bytearray(zlib.compress(memo + obj(3, 'line.bin') * 40))
packed[:len(memo)] = memo[:len(packed)]
seed('overwritten.dqp', dqp_deflated([bytes(packed)]))
