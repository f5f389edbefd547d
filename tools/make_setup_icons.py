#!/usr/bin/env python3
"""Draws the page images of the instrument settings dialog: one strip of 18
images of 16 x 16 pixels (288 x 16, RGBA PNG), written to
data/icons/setup/index.png. Only the standard library is used; every image
is made of a few lines, boxes and circles below."""
import math
import struct
import sys
import zlib

W, H, N = 16, 16, 18
img = [[(0, 0, 0, 0)] * (W * N) for _ in range(H)]

def px(i, x, y, c):
    if 0 <= x < W and 0 <= y < H:
        img[y][i * W + x] = c + (255,) if len(c) == 3 else c

def rect(i, x0, y0, x1, y1, c, fill=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge:
                px(i, x, y, c)
            elif fill:
                px(i, x, y, fill)

def line(i, x0, y0, x1, y1, c):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for k in range(n + 1):
        px(i, round(x0 + (x1 - x0) * k / n), round(y0 + (y1 - y0) * k / n), c)

def circle(i, cx, cy, r, c, fill=None):
    for y in range(H):
        for x in range(W):
            d = math.hypot(x - cx, y - cy)
            if abs(d - r) < 0.5:
                px(i, x, y, c)
            elif fill and d < r - 0.5:
                px(i, x, y, fill)

BLACK, GREY, WHITE = (40, 40, 40), (128, 128, 128), (250, 250, 250)
BLUE, RED, GREEN = (30, 80, 200), (210, 40, 40), (40, 150, 60)
YELLOW, ORANGE, CYAN = (240, 200, 30), (240, 140, 20), (40, 170, 200)

# 0 altimeter: a dial with a hand
circle(0, 7.5, 7.5, 7, BLACK, WHITE); line(0, 8, 8, 8, 2, BLUE); line(0, 8, 8, 12, 11, RED)
# 1 variometer: an arrow up over a bar
line(1, 8, 2, 8, 13, GREEN); line(1, 8, 2, 4, 6, GREEN); line(1, 8, 2, 12, 6, GREEN); line(1, 2, 14, 13, 14, BLACK)
# 2 acoustics: a loudspeaker with waves
rect(2, 2, 6, 4, 9, BLACK, GREY); line(2, 5, 6, 8, 3, BLACK); line(2, 5, 9, 8, 12, BLACK); line(2, 8, 3, 8, 12, BLACK)
line(2, 11, 5, 11, 10, BLUE); line(2, 13, 3, 13, 12, BLUE)
# 3 speed: a half dial with a needle
circle(3, 7.5, 10, 7, BLACK); line(3, 0, 11, 15, 11, WHITE); line(3, 8, 10, 12, 4, RED)
# 4 temperature: a thermometer
rect(4, 6, 1, 9, 10, BLACK, WHITE); circle(4, 7.5, 12, 3, BLACK, RED); line(4, 7, 5, 7, 11, RED); line(4, 8, 5, 8, 11, RED)
# 5 GPS: a satellite
rect(5, 6, 6, 9, 9, BLACK, GREY); rect(5, 1, 6, 4, 9, BLUE, CYAN); rect(5, 11, 6, 14, 9, BLUE, CYAN)
line(5, 10, 5, 13, 2, BLACK)
# 6 clock
circle(6, 7.5, 7.5, 7, BLACK, WHITE); line(6, 8, 8, 8, 3, BLACK); line(6, 8, 8, 11, 8, BLACK)
# 7 information: an "i" in a circle
circle(7, 7.5, 7.5, 7, BLUE, BLUE); rect(7, 7, 3, 8, 4, WHITE, WHITE); rect(7, 7, 6, 8, 12, WHITE, WHITE)
# 8 memory: a chip
rect(8, 3, 3, 12, 12, BLACK, GREY)
for k in range(4, 12, 2):
    line(8, k, 0, k, 2, BLACK); line(8, k, 13, k, 15, BLACK)
# 9 pilot: a head and shoulders
circle(9, 7.5, 4.5, 3, BLACK, ORANGE); rect(9, 3, 9, 12, 15, BLACK, BLUE)
# 10 route: three points joined
line(10, 2, 13, 7, 3, BLACK); line(10, 7, 3, 13, 11, BLACK)
for x, y in ((2, 13), (7, 3), (13, 11)):
    rect(10, x - 1, y - 1, x + 1, y + 1, RED, RED)
# 11 waypoints: a flag on a pole
line(11, 4, 1, 4, 15, BLACK); rect(11, 5, 1, 12, 6, RED, RED); line(11, 2, 15, 7, 15, BLACK)
# 12 airspaces: a hatched polygon outline
for k in range(-16, 16, 3):
    line(12, k + 3, 13, k + 13, 3, CYAN)
for y in range(H):
    for x in range(W):
        if not (2 <= x <= 13 and 3 <= y <= 13):
            img[y][12 * W + x] = (0, 0, 0, 0)
line(12, 2, 3, 13, 3, BLUE); line(12, 13, 3, 13, 13, BLUE); line(12, 13, 13, 2, 13, BLUE); line(12, 2, 13, 2, 3, BLUE)
# 13 service: a wrench
line(13, 3, 12, 10, 5, GREY); line(13, 4, 13, 11, 6, GREY); line(13, 2, 12, 3, 13, BLACK)
circle(13, 11.5, 4, 2.5, BLACK); px(13, 12, 3, (0, 0, 0, 0)); px(13, 13, 2, (0, 0, 0, 0))
# 14 file: a sheet with a folded corner
rect(14, 3, 1, 12, 14, BLACK, WHITE); line(14, 9, 1, 12, 4, BLACK)
for y in (6, 8, 10, 12):
    line(14, 5, y, 10, y, GREY)
# 15 transfer: two arrows
line(15, 2, 5, 13, 5, GREEN); line(15, 13, 5, 10, 2, GREEN); line(15, 13, 5, 10, 8, GREEN)
line(15, 2, 11, 13, 11, RED); line(15, 2, 11, 5, 8, RED); line(15, 2, 11, 5, 14, RED)
# 16 settings: a gear
circle(16, 7.5, 7.5, 4.5, BLACK, GREY); circle(16, 7.5, 7.5, 1.5, BLACK, WHITE)
for a in range(0, 360, 45):
    x = 7.5 + 6.2 * math.cos(math.radians(a)); y = 7.5 + 6.2 * math.sin(math.radians(a))
    rect(16, round(x) - 1, round(y) - 1, round(x), round(y), BLACK, BLACK)
# 17 instrument: a handheld device with a display and keys
rect(17, 3, 0, 12, 15, BLACK, GREY); rect(17, 5, 2, 10, 8, BLACK, YELLOW)
for x in (5, 8, 10):
    rect(17, x, 11, x + 1, 12, BLACK, WHITE)

def png(path):
    raw = b''.join(b'\x00' + bytes(v for p in row for v in p) for row in img)
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W * N, H, 8, 6, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)

png(sys.argv[1] if len(sys.argv) > 1 else 'data/icons/setup/index.png')
