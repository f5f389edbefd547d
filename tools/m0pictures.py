#!/usr/bin/env python3
"""Draws the pictures of the M000 settings window into data/icons/:

- IML_SETUP_M000_SOUND.png: the three tone outputs (off, PC speaker, sound
  system), 16 x 16 each, side by side;
- IML_SETUP_<model>_DISPLAY.png: the display editor's screens, 200 pixels
  wide each, side by side (M040 2, M060 4, N040 2, N060 1, N080 2, N072 2).

Fuchsia (255, 0, 255) is the transparent colour. Needs only the Python
standard library; run it from the source tree: python3 tools/m0pictures.py
"""
import os
import struct
import zlib

FUCHSIA = (255, 0, 255)
CASE = (52, 58, 66)
CASE_EDGE = (30, 33, 38)
LCD = (196, 206, 178)
INK = (40, 46, 40)
FIELD = (150, 162, 136)
WHITE = (250, 250, 250)


class Canvas:
    def __init__(self, w, h, bg):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x, y, w, h, c):
        for yy in range(max(0, y), min(self.h, y + h)):
            row = self.px[yy]
            for xx in range(max(0, x), min(self.w, x + w)):
                row[xx] = c

    def frame(self, x, y, w, h, c):
        self.rect(x, y, w, 1, c)
        self.rect(x, y + h - 1, w, 1, c)
        self.rect(x, y, 1, h, c)
        self.rect(x + w - 1, y, 1, h, c)

    def rounded(self, x, y, w, h, r, c):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                dx = max(x + r - xx, 0, xx - (x + w - 1 - r))
                dy = max(y + r - yy, 0, yy - (y + h - 1 - r))
                if dx * dx + dy * dy <= r * r:
                    self.set(xx, yy, c)

    def disc(self, cx, cy, r, c, inner=0):
        for yy in range(cy - r, cy + r + 1):
            for xx in range(cx - r, cx + r + 1):
                d = (xx - cx) ** 2 + (yy - cy) ** 2
                if inner * inner <= d <= r * r:
                    self.set(xx, yy, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.set(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                self.set(ox + x, oy + y, other.px[y][x])

    def png(self, path):
        raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in self.px)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0))
        data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(data)


# Seven-segment digits: segments a b c d e f g.
SEGMENTS = {"0": "abcdef", "1": "bc", "2": "abdeg", "3": "abcdg", "4": "bcfg", "5": "acdfg", "6": "acdefg",
            "7": "abc", "8": "abcdefg", "9": "abcdfg", "-": "g"}


def digit(cv, x, y, w, h, ch, c, t=2):
    segs = SEGMENTS.get(ch, "")
    half = h // 2
    if "a" in segs: cv.rect(x + t, y, w - 2 * t, t, c)
    if "g" in segs: cv.rect(x + t, y + half - t // 2, w - 2 * t, t, c)
    if "d" in segs: cv.rect(x + t, y + h - t, w - 2 * t, t, c)
    if "f" in segs: cv.rect(x, y + t, t, half - t, c)
    if "b" in segs: cv.rect(x + w - t, y + t, t, half - t, c)
    if "e" in segs: cv.rect(x, y + half + t // 2, t, half - t, c)
    if "c" in segs: cv.rect(x + w - t, y + half + t // 2, t, half - t, c)


def number(cv, x, y, w, h, text, c, t=2, gap=3):
    for ch in text:
        if ch == ".":
            cv.rect(x, y + h - t, t, t, c)
            x += t + gap
        else:
            digit(cv, x, y, w, h, ch, c, t)
            x += w + gap


def screen(height, boxes, top_part):
    """One 200-pixel-wide picture: the case, the screen, the top part drawn
    by `top_part` and the rows of the value fields (top, left)."""
    cv = Canvas(200, height, FUCHSIA)
    cv.rounded(0, 0, 200, height, 14, CASE_EDGE)
    cv.rounded(2, 2, 196, height - 4, 12, CASE)
    cv.rect(10, 10, 180, height - 20, LCD)
    top_part(cv)
    # The rows of the value fields: a thin line above each row the field
    # boxes of the editor cover (tops given for the 200-pixel picture).
    for top in sorted({t for t, _ in boxes}):
        if top < height - 14:
            cv.rect(14, top - 3, 172, 1, FIELD)
    return cv


def bar_vario(cv, x, y, h):
    cv.frame(x, y, 12, h, INK)
    for i in range(0, h - 6, 8):
        cv.rect(x + 2, y + 3 + i, 8, 5 if i > h // 3 else 0, INK)


def circle_vario(cv, cx, cy, r):
    cv.disc(cx, cy, r, INK, r - 2)
    for a in range(0, 12):
        import math
        ang = math.pi * 2 * a / 12
        cv.line(round(cx + (r - 6) * math.cos(ang)), round(cy + (r - 6) * math.sin(ang)),
                round(cx + (r - 2) * math.cos(ang)), round(cy + (r - 2) * math.sin(ang)), INK)
    cv.line(cx, cy, cx + r - 8, cy - 8, INK)


def altitude_part(final_glide):
    def draw(cv):
        cv.rect(16, 16, 168, 1, INK)
        number(cv, 30, 24, 22, 40, "1850" if not final_glide else "12.5", INK, 4, 5)
        bar_vario(cv, 160, 22, 40)
        if final_glide:
            cv.line(40, 80, 160, 80, INK)
            cv.line(150, 74, 160, 80, INK)
            cv.line(150, 86, 160, 80, INK)
    return draw


def m060_part(style, six):
    def draw(cv):
        if style == 0:
            bar_vario(cv, 16, 20, 120)
        else:
            circle_vario(cv, 60, 80, 48)
        number(cv, 110, 30, 14, 26, "2.4", INK, 3, 3)
        number(cv, 110, 70, 14, 26, "1850", INK, 3, 3)
        if six:
            cv.rect(16, 150, 168, 1, INK)
    return draw


def n060_part(cv):
    cv.rect(16, 16, 168, 1, INK)
    circle_vario(cv, 62, 90, 58)
    number(cv, 130, 40, 12, 22, "2.4", INK, 3, 3)
    number(cv, 120, 80, 12, 22, "1850", INK, 3, 3)
    cv.frame(124, 120, 54, 44, INK)  # the map window
    cv.line(130, 158, 170, 128, INK)


def n080_part(final_glide):
    def draw(cv):
        if final_glide:
            number(cv, 40, 24, 18, 32, "12.5", INK, 3, 4)
            cv.line(40, 72, 160, 72, INK)
        else:
            circle_vario(cv, 62, 90, 58)
            number(cv, 122, 60, 12, 22, "2.4", INK, 3, 3)
    return draw


def n072_part(final_glide):
    def draw(cv):
        cv.rect(16, 16, 168, 1, INK)
        number(cv, 40, 130, 20, 36, "4850" if not final_glide else "12.5", INK, 4, 5)  # engine RPM or glide
        bar_vario(cv, 20, 120, 90)
    return draw


def strip(pictures):
    w = 200 * len(pictures)
    cv = Canvas(w, pictures[0].h, FUCHSIA)
    for i, p in enumerate(pictures):
        cv.blit(p, 200 * i, 0)
    return cv


def sound_icons():
    cv = Canvas(48, 16, FUCHSIA)

    def speaker(ox):
        cv.rect(ox + 2, 5, 3, 6, INK)
        for i in range(5):
            cv.rect(ox + 5 + i, 5 - i, 1, 6 + 2 * i, INK)

    # off: speaker and a red cross
    speaker(0)
    cv.line(11, 4, 15, 12, (200, 0, 0))
    cv.line(15, 4, 11, 12, (200, 0, 0))
    # PC speaker: a small beeper disc with holes
    cv.disc(16 + 8, 8, 6, INK)
    cv.disc(16 + 8, 8, 4, (200, 200, 200))
    for dx, dy in ((-2, 0), (2, 0), (0, -2), (0, 2), (0, 0)):
        cv.set(16 + 8 + dx, 8 + dy, INK)
    # sound system: speaker with waves
    speaker(32)
    for r in (3, 6):
        for y in range(8 - r, 8 + r + 1):
            x = round((r * r - (y - 8) ** 2) ** 0.5)
            cv.set(32 + 10 + x, y, (0, 90, 200))
    return cv


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "icons")
    sound_icons().png(os.path.join(out, "IML_SETUP_M000_SOUND.png"))
    ac = [(65, 200), (275, 95), (275, 200)]
    small = [screen(300, ac, altitude_part(fg)) for fg in (False, True)]
    strip(small).png(os.path.join(out, "IML_SETUP_M040_DISPLAY.png"))
    strip(small).png(os.path.join(out, "IML_SETUP_N040_DISPLAY.png"))
    b4 = [(165, 155), (210, 60), (210, 240), (270, 60), (270, 240)]
    b6 = [(165, 155), (210, 60), (210, 240), (240, 60), (240, 240), (270, 60), (270, 240)]
    strip([screen(250, b4 if six == 0 else b6, m060_part(style, six)) for style in (0, 1) for six in (0, 1)]).png(
        os.path.join(out, "IML_SETUP_M060_DISPLAY.png"))
    d = [(190, 180), (220, 90), (220, 180), (250, 90), (250, 180), (280, 90), (280, 180)]
    strip([screen(265, d, n060_part)]).png(os.path.join(out, "IML_SETUP_N060_DISPLAY.png"))
    e1 = [(100, 130), (130, 130), (160, 130), (190, 130), (220, 130), (250, 130), (280, 130)]
    strip([screen(264, d, n080_part(False)), screen(264, e1, n080_part(True))]).png(
        os.path.join(out, "IML_SETUP_N080_DISPLAY.png"))
    f = [(75, 140), (75, 230), (240, 140), (240, 230), (270, 140), (270, 230)]
    strip([screen(300, f, n072_part(fg)) for fg in (False, True)]).png(
        os.path.join(out, "IML_SETUP_N072_DISPLAY.png"))


if __name__ == "__main__":
    main()
