#!/usr/bin/env python3
"""Writes the hotlist's pictures (resources/art): the strip of its entries'
menu and row pictures, and the three sort marks of the entry list's column
headers, from the drawings below, so the binary files can be remade and
reviewed as text."""
import os
import struct
import sys

BACK = (255, 0, 255)  # the strip's background: pixel (1, 1) marks it
COLOURS = {
    '.': BACK, 'k': (0, 0, 0), 'w': (255, 255, 255), 'g': (128, 128, 128), 'l': (192, 192, 192),
    'y': (255, 255, 0), 'o': (192, 160, 0), 'b': (0, 0, 192), 'c': (0, 128, 255), 'r': (224, 0, 0),
    'R': (255, 128, 128), 'd': (128, 96, 0),
}

PAGE = [
    "..gggggggg......",
    "..gwwwwwwgg.....",
    "..gwwwwwwgwg....",
    "..gwwwwwwgggg...",
    "..gwbbbbbwwwg...",
    "..gwwwwwwwwwg...",
    "..gwbbbbbbbwg...",
    "..gwwwwwwwwwg...",
    "..gwbbbbbbbwg...",
    "..gwwwwwwwwwg...",
    "..gwbbbbbbbwg...",
    "..gwwwwwwwwwg...",
    "..gwbbbbbwwwg...",
    "..gwwwwwwwwwg...",
    "..ggggggggggg...",
    "................",
]
PAGE_CHOSEN = [row.replace('b', 'c').replace('w', 'y') for row in PAGE]
FOLDER = [
    "................",
    "................",
    ".ddddd..........",
    "dyyyyyd.........",
    "dyyyyyyddddddd..",
    "dyyyyyyyyyyyyyd.",
    "dyyyyyyyyyyyyyd.",
    "dyyyyyyyyyyyyyd.",
    "dyyyyyyyyyyyyyd.",
    "dyyyyyyyyyyyyyd.",
    "dyyyyyyyyyyyyyd.",
    "dyyyyyyyyyyyyyd.",
    "doooooooooooood.",
    "ddddddddddddddd.",
    "................",
    "................",
]
FOLDER_OPEN = [
    "................",
    "................",
    ".ddddd..........",
    "dyyyyyd.........",
    "dyyyyyyddddddd..",
    "dyyyyyyyyyyyyd..",
    "dyyddddddddddddd",
    "dyydwwwwwwwwwwod",
    "dydwwwwwwwwwwod.",
    "dydwwwwwwwwwwod.",
    "ddwwwwwwwwwwod..",
    "ddwwwwwwwwwwod..",
    "dooooooooooood..",
    "dddddddddddddd..",
    "................",
    "................",
]
# Overlays drawn over a folder: the active folder, and a folder holding it.
ACTIVE = ["." * 16] * 9 + [
    "..........rrrr..",
    ".........rrrrrr.",
    ".........rrwwrr.",
    ".........rrwwrr.",
    ".........rrrrrr.",
    "..........rrrr..",
    "................",
]
HOLDS_ACTIVE = ["." * 16] * 9 + [
    "..........RRRR..",
    ".........RR..RR.",
    ".........R....R.",
    ".........R....R.",
    ".........RR..RR.",
    "..........RRRR..",
    "................",
]
STRIP = [PAGE, FOLDER, FOLDER_OPEN, ACTIVE, HOLDS_ACTIVE, PAGE_CHOSEN, PAGE, FOLDER]

SORT_UP = [
    "................",
    "................",
    ".......k........",
    "......kkk.......",
    ".....kkkkk......",
    "....kkkkkkk.....",
    "................",
    "................",
]
SORT_DOWN = list(reversed(SORT_UP))
SORT_NONE = [
    "................",
    "................",
    "....kkkkkkk.....",
    "................",
    "....kkkkkkk.....",
    "................",
    "....kkkkkkk.....",
    "................",
]


def bmp(rows, back):
    """A 24-bit bitmap of the rows; '.' is the background colour."""
    height, width = len(rows), len(rows[0])
    line = (width * 3 + 3) & ~3
    pixels = b''
    for row in reversed(rows):
        data = bytearray()
        for ch in row:
            r, g, b = back if ch == '.' else COLOURS[ch]
            data += bytes((b, g, r))
        data += b'\0' * (line - len(data))
        pixels += bytes(data)
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b'BM' + struct.pack('<IHHI', 14 + 40 + len(pixels), 0, 0, 54) + header + pixels


def strip(cells):
    """Cells of 18 x 18: each drawing inside a one-pixel border."""
    rows = []
    for y in range(18):
        row = ''
        for cell in cells:
            row += '.' + (cell[y - 1] if 1 <= y <= 16 else '.' * 16) + '.'
        rows.append(row)
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'resources', 'art')
    files = {
        'hotlist.bmp': bmp(strip(STRIP), BACK),
        # Header pictures stand on the button face.
        'hlsorta.bmp': bmp(SORT_UP, (192, 192, 192)),
        'hlsortd.bmp': bmp(SORT_DOWN, (192, 192, 192)),
        'hlsortn.bmp': bmp(SORT_NONE, (192, 192, 192)),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
