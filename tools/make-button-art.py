#!/usr/bin/env python3
"""Writes the built-in button pictures (resources/art/buttons.bmp, one 16 x 16
cell per tool-bar button, and resources/art/status.bmp, one per status
image) from the drawings below, so the binary files can be remade and
reviewed as text. Magenta is the background: the program takes the colour
of pixel (1, 1) of a picture as transparent."""
import math
import os
import struct
import sys

BG = (255, 0, 255)
K = (0, 0, 0)
W = (255, 255, 255)
G = (192, 192, 192)
D = (128, 128, 128)
R = (200, 0, 0)
GN = (0, 140, 0)
B = (0, 0, 200)
NB = (0, 0, 128)
Y = (255, 220, 0)
BR = (150, 90, 20)
C = (0, 170, 200)


class Cell:
    def __init__(self):
        self.p = [[BG] * 16 for _ in range(16)]

    def dot(self, x, y, c):
        if 0 <= x < 16 and 0 <= y < 16 and (x, y) != (1, 1):
            self.p[y][x] = c

    def box(self, x0, y0, x1, y1, fill, edge=K):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edgeish = x in (x0, x1) or y in (y0, y1)
                self.dot(x, y, edge if edgeish and edge else fill)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.dot(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def disc(self, cx, cy, r, fill, edge=K):
        for y in range(16):
            for x in range(16):
                d = math.hypot(x - cx, y - cy)
                if d <= r:
                    self.dot(x, y, edge if edge and d > r - 1 else fill)

    def poly(self, points, fill, edge=K):
        for y in range(16):
            for x in range(16):
                if inside(points, x + 0.5, y + 0.5):
                    self.dot(x, y, fill)
        if edge:
            for a, b in zip(points, points[1:] + points[:1]):
                self.line(a[0], a[1], b[0], b[1], edge)

    def text(self, x, y, rows, c):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch == '#':
                    self.dot(x + dx, y + dy, c)


def inside(points, x, y):
    n = len(points)
    odd = False
    for i in range(n):
        (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            odd = not odd
    return odd


def page(c, x=3, y=1, fill=W):
    c.poly([(x, y), (x + 7, y), (x + 10, y + 3), (x + 10, y + 13), (x, y + 13)], fill)
    c.line(x + 7, y, x + 7, y + 3, K)
    c.line(x + 7, y + 3, x + 10, y + 3, K)


def lines(c, x, y, n, w=6, col=D):
    for i in range(n):
        c.line(x, y + 2 * i, x + w, y + 2 * i, col)


def arrow(c, left, col=GN):
    if left:
        c.poly([(1, 8), (7, 2), (7, 5), (14, 5), (14, 11), (7, 11), (7, 14)], col)
    else:
        c.poly([(14, 8), (8, 2), (8, 5), (2, 5), (2, 11), (8, 11), (8, 14)], col)


def envelope(c, col=W):
    c.box(1, 4, 14, 12, col)
    c.line(1, 4, 7, 9, K)
    c.line(14, 4, 8, 9, K)


def new(c):
    page(c)
    c.disc(12, 4, 2.5, Y, None)


def open_(c):
    c.poly([(1, 4), (5, 4), (6, 5), (12, 5), (12, 13), (1, 13)], Y)
    c.poly([(3, 8), (15, 8), (12, 13), (1, 13)], (230, 180, 0))


def save(c):
    c.box(1, 1, 14, 14, NB)
    c.box(4, 2, 11, 7, W)
    c.box(4, 10, 11, 14, G)
    c.box(8, 11, 9, 13, K, None)


def print_(c):
    page(c, 4, 1)
    c.box(1, 7, 14, 13, G)
    c.box(3, 11, 12, 14, W)
    c.dot(12, 9, GN)


def copy(c):
    page(c, 1, 1)
    page(c, 5, 2, (220, 240, 255))


def search(c):
    c.disc(6, 6, 4.6, (200, 230, 255))
    c.line(9, 9, 14, 14, BR)
    c.line(10, 9, 14, 13, BR)


def reload_(c):
    for a in range(30, 330, 8):
        r = math.radians(a)
        c.dot(round(8 + 5.5 * math.cos(r)), round(8 - 5.5 * math.sin(r)), B)
        c.dot(round(8 + 4.5 * math.cos(r)), round(8 - 4.5 * math.sin(r)), B)
    c.poly([(10, 1), (15, 6), (10, 7)], B, None)


def home(c):
    c.poly([(8, 1), (15, 8), (1, 8)], R)
    c.box(3, 8, 12, 14, Y)
    c.box(7, 10, 9, 14, BR)


def url(c):
    c.disc(7.5, 7.5, 6.5, C)
    c.line(1, 7, 14, 7, NB)
    c.line(7, 1, 7, 14, NB)
    c.line(3, 3, 12, 3, NB)
    c.line(3, 12, 12, 12, NB)


def hotlist(c):
    c.box(2, 1, 13, 14, W)
    for i in range(4):
        c.disc(4.5, 3.5 + 3 * i, 1, R, None)
        c.line(7, 3 + 3 * i, 11, 3 + 3 * i, K)


def tile(c):
    c.box(1, 2, 7, 13, W)
    c.box(8, 2, 14, 13, W)
    c.line(2, 3, 6, 3, NB)
    c.line(9, 3, 13, 3, NB)


def cascade(c):
    for i in range(3):
        c.box(1 + 3 * i, 1 + 3 * i, 8 + 3 * i, 8 + 3 * i, W)
        c.line(2 + 3 * i, 2 + 3 * i, 7 + 3 * i, 2 + 3 * i, NB)


def special(c):
    c.poly([(8, 2), (15, 5), (8, 8), (1, 5)], NB)
    c.box(4, 7, 11, 11, NB, None)
    c.line(14, 5, 14, 11, Y)


def special2(c):
    page(c)
    c.text(4, 6, ["#.#.###", "###..#.", "#.#.###"], R)


def stop(c):
    c.poly([(5, 1), (10, 1), (14, 5), (14, 10), (10, 14), (5, 14), (1, 10), (1, 5)], R)
    c.line(5, 5, 10, 10, W)
    c.line(10, 5, 5, 10, W)
    c.line(6, 5, 10, 9, W)
    c.line(9, 5, 5, 9, W)


def news_prev(c):
    page(c, 5, 1)
    c.poly([(1, 8), (5, 4), (5, 12)], GN)


def news_next(c):
    page(c, 1, 1)
    c.poly([(15, 8), (11, 4), (11, 12)], GN)


def reply(c):
    envelope(c)
    c.poly([(1, 3), (5, 0), (5, 6)], R, None)


def followup(c):
    page(c)
    lines(c, 5, 5, 4)
    c.poly([(1, 13), (5, 10), (5, 15)], B, None)


def forward(c):
    envelope(c)
    c.poly([(15, 3), (11, 0), (11, 6)], GN, None)


def post(c):
    page(c)
    c.line(4, 13, 12, 5, BR)
    c.line(5, 13, 13, 5, Y)


def unmark(c):
    page(c)
    lines(c, 5, 5, 4, 4)


def mark(c):
    page(c)
    c.line(4, 8, 6, 11, GN)
    c.line(6, 11, 11, 4, GN)
    c.line(5, 8, 7, 11, GN)


def overview(c):
    c.box(1, 1, 14, 14, W)
    lines(c, 3, 3, 6, 9, NB)


def group(c):
    for i in range(3):
        c.box(1 + 2 * i, 2 + 4 * i, 14, 4 + 4 * i, Y)


def show_all(c):
    for i in range(3):
        c.box(2, 1 + 5 * i, 13, 4 + 5 * i, W)


def show_old(c):
    show_all(c)
    c.line(1, 14, 14, 1, R)


def catchup(c):
    for i in range(3):
        c.line(2, 4 + 4 * i, 5, 7 + 4 * i, GN)
        c.line(5, 7 + 4 * i, 9, 1 + 4 * i, GN)
    c.line(11, 3, 14, 3, K)


def thread(c):
    c.box(1, 1, 6, 4, W)
    c.box(6, 6, 11, 9, W)
    c.box(9, 11, 14, 14, W)
    c.line(3, 5, 3, 7, K)
    c.line(3, 7, 5, 7, K)
    c.line(8, 10, 8, 12, K)


def send(c):
    envelope(c, (255, 255, 200))
    c.poly([(15, 1), (9, 3), (13, 6)], R, None)


def include(c):
    page(c)
    c.text(5, 5, ["#...", "##..", "###.", "##..", "#..."], B)


def color(c):
    c.disc(5, 5, 4, R, None)
    c.disc(10, 5, 4, GN, None)
    c.disc(7.5, 10, 4, B, None)


def abc(c):
    c.text(1, 4, [".#..##...##", "#.#.#.#.#..", "###.##..#..", "#.#.#.#.#..", "#.#.##...##"], K)


def keyb(c):
    c.box(1, 4, 14, 12, G)
    for y in (6, 8):
        for x in range(3, 13, 2):
            c.dot(x, y, K)
    c.line(4, 10, 11, 10, K)


TOOLBAR = [new, open_, save, print_, copy, search, lambda c: arrow(c, True), reload_,
           lambda c: arrow(c, False), home, url, hotlist, tile, cascade, special, special2, stop,
           news_prev, news_next, reply, followup, forward, post, unmark, mark, overview, group,
           show_all, show_old, catchup, thread, send, include, color, abc, keyb]


def picture(c):
    c.box(1, 2, 14, 13, (150, 200, 255))
    c.poly([(2, 12), (6, 6), (9, 10), (11, 8), (13, 12)], GN, None)
    c.disc(11, 5, 1.6, Y, None)


def load_images(c):
    picture(c)
    c.poly([(8, 15), (4, 11), (12, 11)], B, None)


def show_images(c):
    picture(c)


def no_images(c):
    picture(c)
    c.line(1, 14, 14, 1, R)
    c.line(1, 13, 13, 1, R)


def doc_progress(c):
    page(c)
    c.box(4, 9, 12, 11, (0, 0, 160), None)


def fig_progress(c):
    picture(c)
    c.box(3, 12, 9, 13, (0, 0, 160), None)


def full_progress(c):
    c.box(1, 5, 14, 10, W)
    c.box(2, 6, 9, 9, (0, 0, 160), None)


def lock(c, closed, col):
    if closed:
        c.box(4, 1, 11, 8, BG)
    else:
        c.box(4, 0, 11, 6, BG)
        c.line(11, 4, 11, 6, BG)
    c.box(2, 7, 13, 14, col)
    c.box(7, 9, 8, 12, K, None)


def security(level):
    col = [G, Y, (255, 150, 0), GN][level]

    def draw(c):
        lock(c, level > 0, col)
    return draw


def css(level):
    def draw(c):
        page(c)
        for i in range(level + 1):
            c.line(5, 5 + 2 * i, 11, 5 + 2 * i, [D, B, GN, R][i])
    return draw


STATUS_PICTURES = [load_images, show_images, no_images, doc_progress, fig_progress, full_progress,
                   security(0), security(1), security(2), security(3), css(0), css(1), css(2), css(3)]
# Each status picture comes in a small and a big variant; the big one is the
# same drawing here.
STATUS = [p for p in STATUS_PICTURES for _ in (0, 1)]


def write_strip(path, drawings):
    cells = []
    for draw in drawings:
        c = Cell()
        draw(c)
        cells.append(c.p)
    width = 16 * len(cells)
    row_bytes = (width * 3 + 3) // 4 * 4
    data = bytearray()
    for y in reversed(range(16)):
        row = bytearray()
        for cell in cells:
            for (r, g, b) in cell[y]:
                row += bytes((b, g, r))
        row += bytes(row_bytes - len(row))
        data += row
    header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, 16, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as out:
        out.write(header + info + data)


def main():
    art = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources', 'art')
    if len(sys.argv) > 1:
        art = sys.argv[1]
    assert len(TOOLBAR) == 36 and len(STATUS) == 28
    write_strip(os.path.join(art, 'buttons.bmp'), TOOLBAR)
    write_strip(os.path.join(art, 'status.bmp'), STATUS)


if __name__ == '__main__':
    main()
