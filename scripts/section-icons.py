#!/usr/bin/env python3
"""Draws the program's own small images (16 by 16 PNG): the section window's
notebook tab images F1 to F7, the tree view's settings button, the
new/delete entry buttons, the entry tree's menu images and the images of
the text-command menus. Run from the repository root; writes under Data/Images."""
import os
import struct
import zlib

FONT = {  # 3 by 5 glyphs
    'F': ["111", "100", "110", "100", "100"],
    '1': ["010", "110", "010", "010", "111"],
    '2': ["110", "001", "010", "100", "111"],
    '3': ["110", "001", "010", "001", "110"],
    '4': ["101", "101", "111", "001", "001"],
    '5': ["111", "100", "110", "001", "110"],
    '6': ["011", "100", "110", "101", "010"],
    '7': ["111", "001", "010", "010", "010"],
}

GLYPHS = {  # 7 by 7 letters, drawn at one pixel a dot
    'W': ["1.....1", "1.....1", "1..1..1", "1..1..1", "1.1.1.1", "11...11", "1.....1"],
    'X': ["1.....1", ".1...1.", "..1.1..", "...1...", "..1.1..", ".1...1.", "1.....1"],
}


def png(path, pixels):
    raw = b''.join(b'\0' + b''.join(struct.pack('BBBB', *p) for p in row) for row in pixels)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 16, 16, 8, 6, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def blank():
    return [[(0, 0, 0, 0)] * 16 for _ in range(16)]


def rect(px, x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            px[y][x] = colour


def text(px, s, x, y, colour):
    for ch in s:
        for r, line in enumerate(FONT[ch]):
            for c, bit in enumerate(line):
                if bit == '1':
                    rect(px, x + 2 * c, y + 2 * r, x + 2 * c + 1, y + 2 * r + 1, colour)
        x += 8


def tab(n):
    px = blank()
    rect(px, 0, 1, 15, 14, (70, 110, 170, 255))
    rect(px, 1, 2, 14, 13, (225, 235, 250, 255))
    text(px, 'F' + str(n), 1, 3, (30, 50, 110, 255))
    return px


def settings():
    px = blank()
    for i, knob in enumerate((10, 4, 8)):
        y = 3 + 5 * i
        rect(px, 1, y, 14, y, (90, 90, 90, 255))
        rect(px, knob - 1, y - 2, knob + 1, y + 2, (40, 90, 170, 255))
    return px


def new_entry():
    px = blank()
    rect(px, 2, 1, 11, 14, (120, 120, 120, 255))
    rect(px, 3, 2, 10, 13, (255, 255, 255, 255))
    rect(px, 9, 8, 15, 10, (30, 140, 40, 255))
    rect(px, 11, 6, 13, 12, (30, 140, 40, 255))
    return px


def dustbin():
    px = blank()
    rect(px, 6, 1, 9, 2, (90, 90, 90, 255))
    rect(px, 2, 3, 13, 4, (90, 90, 90, 255))
    rect(px, 3, 5, 12, 14, (110, 110, 110, 255))
    rect(px, 4, 6, 11, 13, (200, 200, 200, 255))
    for x in (5, 7, 9):
        rect(px, x + 1, 7, x + 1, 12, (110, 110, 110, 255))
    return px


GREEN = (30, 140, 40, 255)
GREY = (90, 90, 90, 255)
BLUE = (40, 90, 170, 255)
WHITE = (255, 255, 255, 255)


def plus(px, cx, cy, colour):
    rect(px, cx - 3, cy - 1, cx + 3, cy + 1, colour)
    rect(px, cx - 1, cy - 3, cx + 1, cy + 3, colour)


def add():
    px = blank()
    plus(px, 8, 8, GREEN)
    return px


def add_multi():
    px = blank()
    plus(px, 5, 5, (110, 170, 110, 255))
    plus(px, 10, 10, GREEN)
    return px


def page(px, x0, y0, x1, y1):
    rect(px, x0, y0, x1, y1, GREY)
    rect(px, x0 + 1, y0 + 1, x1 - 1, y1 - 1, WHITE)
    for y in range(y0 + 3, y1 - 1, 2):
        rect(px, x0 + 2, y, x1 - 2, y, (160, 160, 160, 255))


def copy():
    px = blank()
    page(px, 1, 1, 9, 11)
    page(px, 6, 4, 14, 14)
    return px


def paste():
    px = blank()
    rect(px, 2, 2, 13, 15, (150, 110, 60, 255))
    rect(px, 5, 1, 10, 3, GREY)
    page(px, 4, 5, 11, 14)
    return px


def cut():
    px = blank()
    for i in range(8):
        px[1 + i][4 + i // 2] = GREY
        px[1 + i][11 - i // 2] = GREY
    for cx in (4, 11):
        rect(px, cx - 2, 10, cx + 2, 14, (200, 40, 40, 255))
        rect(px, cx - 1, 11, cx + 1, 13, (0, 0, 0, 0))
    return px


def arrow(up):
    px = blank()
    for i in range(6):
        y = 2 + i if up else 13 - i
        rect(px, 7 - i, y, 8 + i, y, BLUE)
    if up:
        rect(px, 6, 8, 9, 14, BLUE)
    else:
        rect(px, 6, 1, 9, 7, BLUE)
    return px


def styles():
    px = blank()
    rect(px, 1, 3, 14, 12, GREY)
    rect(px, 2, 4, 13, 11, (245, 235, 215, 255))
    for (x, c) in ((3, (200, 40, 40, 255)), (6, GREEN), (9, BLUE), (12, (230, 180, 30, 255))):
        rect(px, x - 1, 6, x, 9, c)
    return px


def statistics():
    px = blank()
    rect(px, 1, 14, 14, 14, GREY)
    for x, h in ((2, 5), (6, 10), (10, 7)):
        rect(px, x, 14 - h, x + 2, 13, BLUE)
    return px


def tag():
    px = blank()
    colour = (230, 150, 30, 255)
    for y in range(3, 13):
        d = abs(y - 8)
        rect(px, 1 + d, y, 14, y, colour)
    rect(px, 5, 7, 6, 8, WHITE)
    return px


def funnel():
    px = blank()
    for y in range(2, 8):
        rect(px, 1 + (y - 2), y, 14 - (y - 2), y, BLUE)
    rect(px, 6, 8, 9, 14, BLUE)
    return px


def info():
    px = blank()
    for y in range(16):
        for x in range(16):
            if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 56:
                px[y][x] = BLUE
    rect(px, 7, 3, 8, 4, WHITE)
    rect(px, 7, 6, 8, 12, WHITE)
    return px


def multi_document():
    # Three pages behind a magnifier: searching several documents.
    px = blank()
    page(px, 0, 0, 7, 9)
    page(px, 3, 2, 10, 11)
    page(px, 6, 4, 13, 13)
    for y in range(16):
        for x in range(16):
            d = (x - 9.5) ** 2 + (y - 9.5) ** 2
            if 6 <= d <= 12:
                px[y][x] = BLUE
    for i in range(3):
        rect(px, 12 + i, 12 + i, 13 + i if i < 2 else 15, 13 + i if i < 2 else 15, BLUE)
    return px


def letter_page(letter, colour):
    # A page with a coloured band and the letter of the program it goes to.
    px = blank()
    page(px, 4, 1, 15, 14)
    rect(px, 0, 3, 9, 12, colour)
    for r, line in enumerate(GLYPHS[letter]):
        for c, dot in enumerate(line):
            if dot == '1':
                px[4 + r][1 + c] = WHITE
    return px


def clipboard():
    px = blank()
    rect(px, 2, 2, 13, 15, (150, 110, 60, 255))
    rect(px, 3, 4, 12, 14, WHITE)
    for y in (6, 8, 10, 12):
        rect(px, 5, y, 10, y, (160, 160, 160, 255))
    rect(px, 5, 1, 10, 3, GREY)
    rect(px, 7, 0, 8, 1, GREY)
    return px


def character():
    # A large "A" on a key: the character information tool.
    px = blank()
    rect(px, 0, 0, 15, 15, GREY)
    rect(px, 1, 1, 14, 14, (245, 245, 245, 255))
    for y in range(3, 13):
        half = (y - 3) // 2
        px[y][7 - half] = BLUE
        px[y][8 + half] = BLUE
        px[y][6 - half if y > 4 else 7] = BLUE
        px[y][9 + half if y > 4 else 8] = BLUE
    rect(px, 5, 9, 10, 9, BLUE)
    return px


if __name__ == '__main__':
    for n in range(1, 8):
        png('Data/Images/F%d.png' % n, tab(n))
    png('Data/Images/Toolbar/MiniConfig.png', settings())
    png('Data/Images/Menu/NewEntry.png', new_entry())
    png('Data/Images/Menu/Dustbin.png', dustbin())
    # The entry tree's context menu.
    for name, image in (('Add', add()), ('AddMulti', add_multi()), ('Cut', cut()), ('Copy', copy()),
                        ('Paste', paste()), ('Up', arrow(True)), ('Down', arrow(False)), ('Styles', styles()),
                        ('Statistics', statistics()), ('Tag', tag()), ('Filter', funnel()), ('Info', info())):
        png('Data/Images/Menu/%s.png' % name, image)
    # The text commands' menus.
    for name, image in (('MultiDocument', multi_document()), ('MicrosoftWord', letter_page('W', (40, 80, 160, 255))),
                        ('Excel', letter_page('X', (30, 120, 60, 255))), ('Clipboard', clipboard()),
                        ('Character', character())):
        png('Data/Images/Menu/%s.png' % name, image)
