#!/usr/bin/env python3
"""Writes sample object streams (printing form) for dqtool render-object and
dump-object: text objects, a picture, lines and the 14 shapes.
Usage: make_object_samples.py [OUTDIR]  (default tests/fixtures/objects)."""
import os, struct, sys
out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'tests', 'fixtures', 'objects')
os.makedirs(out, exist_ok=True)
def put(name, data):
    open(os.path.join(out, name), "wb").write(data)

# --- text objects (type code 0)
def u8(v): return struct.pack('<B', v)
def u16(v): return struct.pack('<H', v & 0xFFFF)
def i32(v): return struct.pack('<i', v)
def u32(v): return struct.pack('<I', v)
def s(t):
    if not t: return u16(0)
    b = t.encode('utf-16-le')
    return u16(len(t)+2) + b'\xff\xff' + b
def longtext(lines):
    t = ''.join(l + '\r\n' for l in lines)
    u8b = t.encode('utf-8')
    if len(u8b) < 2*len(t): return u8(18) + i32(len(u8b)) + u8b
    return u8(16) + i32(len(t)) + t.encode('utf-16-le')
def font(name, h, style, color, cs): return s(name) + i32(h) + u16(style) + i32(color) + u16(cs)
def frame(vis): return u8(vis) + u8(0) + i32(0) + i32(265) + u8(0)
def memo(lines, left, top, w, h, flags, halign, valign, rot, ls=2, cs=0, fsize=-16, fname='宋体', frames=1):
    mm = lambda px: int(round(px / 96 / 0.03937 * 1000))
    b = u16(15) + s('Memo1') + i32(mm(left)) + i32(mm(top)) + i32(mm(w)) + i32(mm(h)) + i32(529) + i32(529)
    b += u32(flags) + u32(0x80000000) + i32(0x1FFFFFFF) + u8(0) + u8(0)
    b += frame(frames)*4 + u16(0) + u8(1) + i32(1058) + i32(0) + u8(0)
    b += longtext(lines) + u8(0) + i32(0) + s('') + s('') + s('') + bytes([0,0,2]) + u16(ord('.'))
    b += u16(5) + font(fname, fsize, 0, 0, 134) + u8(halign) + u8(valign) + i32(ls) + i32(cs) + s('')
    b += u8(rot) + u8(0) + i32(0) + i32(-1) + i32(-1)
    return b
F = 0x18010028 | 0x1  # default flags + WordWrap
put('memo-justified.bin', memo(['Hello 中文 world 报表 justified text wraps here'], 0, 0, 180, 90, F, 3, 0, 0))
put('memo-rot90.bin', memo(['Rotated 旋转 90'], 0, 0, 40, 160, F, 0, 0, 1))
put('memo-rot180.bin', memo(['竖排文字', '第二列'], 0, 0, 80, 140, F, 0, 0, 2))
put('memo-center.bin', memo(['Centre 居中', 'line two'], 0, 0, 160, 80, F, 1, 1, 0))

# --- pictures (1), lines (3), shapes (6)
def px(v): return round(v/96/0.03937*1000)
def view(name,l,t,w,h,flags=0x18000000,fill=0x1FFFFFFF,frames=None,brush=0):
    b=struct.pack('<H',15)+s(name)+struct.pack('<6i',px(l),px(t),px(w),px(h),0,0)
    b+=struct.pack('<IIiBB',flags,0,fill,0,0)
    frames=frames or [(0,0,0,265)]*4
    for vis,style,col,wd in frames: b+=struct.pack('<BBiiB',vis,style,col,wd,0)
    b+=struct.pack('<HB',0,1)+struct.pack('<iiB',1058,0,0)
    b+=struct.pack('<Bi',16,0)+struct.pack('<Bi',brush,0)+s('')+s('')+s('')+bytes([0,0,2])+struct.pack('<H',ord('.'))
    return b
red=0x0000FF; blue=0xFF0000
# line with both arrows, diagonal
put('line.bin', view('Line1',0,0,200,80,frames=[(1,0,blue,530),(0,0,0,265),(0,0,0,265),(0,0,0,265)])+struct.pack('<H???ii',1,True,True,True,20,3))
put('hline.bin', view('Line2',0,0,200,4,frames=[(1,0,red,265),(1,0,0,530),(0,0,0,265),(0,0,0,265)])+struct.pack('<H???ii',1,False,True,False,20,3))
put('bad.bin', view('Line3',0,0,200,4)+struct.pack('<H??',1,False,True))
for k in range(14):
    put('shape%d.bin' % k, view('Shape%d'%k,0,0,120,60,fill=0x00FFFF if k%3==0 else 0x1FFFFFFF,frames=[(1,0,blue,530)]+[(0,0,0,265)]*3)+struct.pack('<HBB',1,k,[0,6,1,0,0,0,2,3,4,0,0,0,0,7][k]))
# a 40x20 24-bit BMP: gradient
W,H=40,20
row=b''
rows=[]
for y in range(H):
    r=b''
    for x in range(W):
        r+=bytes([x*6 % 256, 255-y*12, 200 if (x//5+y//5)%2 else 0])
    r+=b'\0'*((4-len(r)%4)%4)
    rows.append(r)
pix=b''.join(rows)
bmp=b'BM'+struct.pack('<IHHI',14+40+len(pix),0,0,54)+struct.pack('<IiiHHIIiiII',40,W,H,1,24,0,len(pix),3780,3780,0,0)+pix
v=view('Picture1',0,0,160,120,flags=0x18000007,frames=[(1,0,0,265)]*4)
b=v+struct.pack('<HB',1,0)+b'\x01'
end=len(b)+4+len(bmp)
b+=struct.pack('<i',end)+bmp+bytes([5,0])
put('pic.bin', b)
