#!/usr/bin/env python3
"""Draws the program's icons as XPM pixel art (run once; the .xpm files are what ships).

APP_ICON and STATE_ICON2 are 32x32 (program and tray), the three list images 16x16. Each is also
drawn at twice and three times its size (NAME@2x, NAME@3x), from the same shapes, so that screens
at 144 and 192 dpi and above get sharp edges instead of scaled pixels.
"""
import math

S = 1  # the scale being drawn; shapes are given in the coordinates of scale 1

def canvas(n):
    return [[' '] * (n * S) for _ in range(n * S)]

def disc(c, cx, cy, r, ch):
    for y in range(len(c)):
        for x in range(len(c)):
            if ((x + 0.5) / S - cx) ** 2 + ((y + 0.5) / S - cy) ** 2 <= r * r:
                c[y][x] = ch

def rect(c, x0, y0, x1, y1, ch):
    for y in range(y0 * S, (y1 + 1) * S):
        for x in range(x0 * S, (x1 + 1) * S):
            c[y][x] = ch

def line(c, x0, y0, x1, y1, w, ch):
    n = len(c)
    for y in range(n):
        for x in range(n):
            px, py = (x + 0.5) / S, (y + 0.5) / S
            dx, dy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
            if math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= w / 2:
                c[y][x] = ch

def write(name, c, colours):
    n = len(c)
    if S > 1:
        name += '@%dx' % S
    rows = [''.join(r) for r in c]
    out = ['/* XPM */', 'static const char* %s[] = {' % name.lower(),
           '"%d %d %d 1",' % (n, n, len(colours))]
    out += ['"%s c %s",' % (k, v) for k, v in colours.items()]
    out += ['"%s",' % r for r in rows[:-1]] + ['"%s"};' % rows[-1]]
    out[1] = 'static const char* %s[] = {' % name.lower().replace('@', '_')
    open(name + '.xpm', 'w').write('\n'.join(out) + '\n')

def app_icon(error):
    c = canvas(32)
    # A parcel (the order) with a down arrow into a tray: web orders coming in.
    rect(c, 3, 20, 28, 29, 'd')          # tray
    rect(c, 5, 20, 26, 26, 'w')
    rect(c, 9, 3, 22, 14, 'b')           # parcel
    line(c, 9, 8.5, 23, 8.5, 2, 'y')     # ribbon
    line(c, 15.5, 3, 15.5, 15, 2, 'y')
    line(c, 15.5, 15, 15.5, 23, 3, 'g')  # arrow shaft and head
    line(c, 10, 18, 15.5, 24, 3, 'g')
    line(c, 21, 18, 15.5, 24, 3, 'g')
    if error:
        disc(c, 25, 7, 6.5, 'r')
        line(c, 25, 3, 25, 8, 2, 'w')
        rect(c, 24, 10, 25, 11, 'w')
    return c

def draw_all():
    colours = {' ': 'None', 'd': '#3A3A3A', 'w': '#FFFFFF', 'b': '#C8843A', 'y': '#F2D16B',
               'g': '#2E9B3E', 'r': '#D22B2B', 'k': '#1F4E9A', 'p': '#E8E8E8'}
    write('APP_ICON', app_icon(False), colours)
    write('STATE_ICON2', app_icon(True), colours)

    book = canvas(16)
    rect(book, 2, 1, 13, 14, 'k')     # cover
    rect(book, 4, 2, 13, 12, 'p')     # pages
    rect(book, 5, 4, 11, 4, 'k')
    rect(book, 5, 7, 11, 7, 'k')
    rect(book, 2, 13, 13, 14, 'k')
    write('ICON_BOOK', book, {' ': 'None', 'k': '#1F4E9A', 'p': '#F4F4F4'})

    confirm = canvas(16)
    disc(confirm, 8, 8, 7.5, 'g')
    line(confirm, 4, 8.5, 7, 11.5, 2, 'w')
    line(confirm, 7, 11.5, 12, 5, 2, 'w')
    write('ICON_CONFIRM', confirm, {' ': 'None', 'g': '#2E9B3E', 'w': '#FFFFFF'})

    cancel = canvas(16)
    disc(cancel, 8, 8, 7.5, 'r')
    line(cancel, 5, 5, 11, 11, 2, 'w')
    line(cancel, 11, 5, 5, 11, 2, 'w')
    write('ICON_CANCEL', cancel, {' ': 'None', 'r': '#D22B2B', 'w': '#FFFFFF'})

for S in (1, 2, 3):
    draw_all()
