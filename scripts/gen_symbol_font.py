#!/usr/bin/env python3
"""Writes app/resources/fonts/KivSymbols.ttf, the TrueType font "Kiv Symbols"
that holds the file-type marks the application draws (one glyph per kind of
file, at the private-use code points the marks are keyed by).

Every mark is drawn on a 16 x 16 icon grid (x to the right, y downwards, like
an icon editor) as a signed-distance shape: strokes, discs, boxes and
polygons, combined by union and difference. The script samples each shape on
a fine grid, traces its outline with marching squares, simplifies the outline
and writes it as straight-edged TrueType contours. Only Python's standard
library is used, so the build needs no font tool; the font is committed and
the build never runs this script. Run it again after changing a mark:

    python3 scripts/gen_symbol_font.py [output.ttf]
"""

import math
import struct
import sys
from pathlib import Path

FAMILY = "Kiv Symbols"
POSTSCRIPT_NAME = "KivSymbols-Regular"
VERSION = "Version 1.000"

UNITS_PER_EM = 1000
ASCENT = 800
DESCENT = 200
# A mark is drawn centred in a column 12 pixels wide at about 22 pixels to the
# em, so its ink stays within 0.55 em; the advance is that of a monospace cell.
ADVANCE = 600
GRID_UNIT = 34
GRID_SIZE = 16 * GRID_UNIT
# The 16-unit icon grid is centred across the advance and on the middle of the
# line box, (ASCENT - DESCENT) / 2 above the baseline.
GRID_LEFT = (ADVANCE - GRID_SIZE) // 2
GRID_TOP = (ASCENT - DESCENT) // 2 + GRID_SIZE // 2

SAMPLE_STEP = 3           # font units between samples of a shape
SIMPLIFY_TOLERANCE = 1.0  # font units an outline may move when simplified
CULL_MARGIN = 0.5      # icon units around a shape's box where it is evaluated exactly

STROKE = 1.5

# --------------------------------------------------------------------------
# Signed-distance shapes on the icon grid (negative inside).


class Shape:
    def __init__(self, distance, box):
        self.distance = distance
        self.box = box  # (x0, y0, x1, y1) that contains the shape

    def near(self, x, y):
        x0, y0, x1, y1 = self.box
        m = CULL_MARGIN
        return x0 - m <= x <= x1 + m and y0 - m <= y <= y1 + m

    def at(self, x, y):
        return self.distance(x, y) if self.near(x, y) else CULL_MARGIN

    def __or__(self, other):
        return union(self, other)

    def __sub__(self, other):
        return subtract(self, other)

    def __and__(self, other):
        return intersect(self, other)


def union(*shapes):
    def distance(x, y):
        return min(s.at(x, y) for s in shapes)

    return Shape(distance, (min(s.box[0] for s in shapes), min(s.box[1] for s in shapes),
                            max(s.box[2] for s in shapes), max(s.box[3] for s in shapes)))


def subtract(shape, cut):
    def distance(x, y):
        inside = shape.at(x, y)
        return max(inside, -cut.distance(x, y)) if cut.near(x, y) else inside

    return Shape(distance, shape.box)


def intersect(a, b):
    def distance(x, y):
        return max(a.at(x, y), b.at(x, y))

    return Shape(distance, (max(a.box[0], b.box[0]), max(a.box[1], b.box[1]),
                            min(a.box[2], b.box[2]), min(a.box[3], b.box[3])))


def disc(cx, cy, r):
    return Shape(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def ring(cx, cy, r, width=STROKE):
    h = width / 2
    return Shape(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - h,
                 (cx - r - h, cy - r - h, cx + r + h, cy + r + h))


def box(x0, y0, x1, y1, radius=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def distance(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius

    return Shape(distance, (x0, y0, x1, y1))


def outline(shape, width=STROKE):
    """The band of `width` centred on the edge of an exact shape (a box, disc or polygon)."""
    h = width / 2
    x0, y0, x1, y1 = shape.box
    return Shape(lambda x, y: abs(shape.distance(x, y)) - h, (x0 - h, y0 - h, x1 + h, y1 + h))


def segment(ax, ay, bx, by, width=STROKE):
    h = width / 2
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def distance(x, y):
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - h

    return Shape(distance, (min(ax, bx) - h, min(ay, by) - h, max(ax, bx) + h, max(ay, by) + h))


def polyline(points, width=STROKE, closed=False):
    pairs = list(zip(points, points[1:]))
    if closed:
        pairs.append((points[-1], points[0]))
    return union(*(segment(a[0], a[1], b[0], b[1], width) for a, b in pairs))


def polygon(points):
    n = len(points)

    def distance(x, y):
        best = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[i - 1]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(wx - ex * t, wy - ey * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
        return -best if inside else best

    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return Shape(distance, (min(xs), min(ys), max(xs), max(ys)))


def rounded(shape, radius):
    """The shape grown by `radius`: its corners become round."""
    x0, y0, x1, y1 = shape.box
    return Shape(lambda x, y: shape.distance(x, y) - radius,
                 (x0 - radius, y0 - radius, x1 + radius, y1 + radius))


def arc(cx, cy, r, start, sweep, width=STROKE):
    """A stroked circular arc with round ends, from angle `start` turning
    `sweep` degrees anticlockwise as seen on screen (0 is to the right, 90 up)."""
    h = width / 2
    a0 = math.radians(start)
    a1 = math.radians(start + sweep)
    ends = [(cx + r * math.cos(a), cy - r * math.sin(a)) for a in (a0, a1)]

    def distance(x, y):
        angle = math.atan2(cy - y, x - cx)
        if (angle - a0) % (2 * math.pi) <= a1 - a0:
            return abs(math.hypot(x - cx, y - cy) - r) - h
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - h

    return Shape(distance, (cx - r - h, cy - r - h, cx + r + h, cy + r + h))


def ellipse_ring(cx, cy, rx, ry, degrees=0.0, width=STROKE):
    """A stroked ellipse, turned `degrees` anticlockwise on screen."""
    h = width / 2
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))

    def distance(x, y):
        px, py = (x - cx) * c - (cy - y) * s, (x - cx) * s + (cy - y) * c
        k0 = math.hypot(px / rx, py / ry)
        k1 = math.hypot(px / (rx * rx), py / (ry * ry))
        return (abs(k0 * (k0 - 1) / k1) if k1 else ry) - h

    reach = max(rx, ry) + h
    return Shape(distance, (cx - reach, cy - reach, cx + reach, cy + reach))


def half_plane_below(y_edge):
    """Everything below the line y = y_edge."""
    return Shape(lambda x, y: y_edge - y, (-100, y_edge, 100, 100))


def turned_box(cx, cy, half_width, half_height, degrees):
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    corners = [(-half_width, -half_height), (half_width, -half_height),
               (half_width, half_height), (-half_width, half_height)]
    return polygon([(cx + x * c - y * s, cy + x * s + y * c) for x, y in corners])


# --------------------------------------------------------------------------
# Letters and signs used inside marks.


def letter_s(cx, cy, height, width=STROKE):
    r = (height - width) / 4
    return arc(cx, cy - r, r, 20, 250, width) | arc(cx, cy + r, r, 200, 250, width)


def letter_c(cx, cy, r, width=STROKE, opening=45):
    return arc(cx, cy, r, opening, 360 - 2 * opening, width)


def letter_p(left, top, bottom, bowl, width=STROKE):
    r = bowl / 2
    join = left + r * 0.6
    return (segment(left, top, left, bottom, width) | segment(left, top, join, top, width)
            | segment(left, top + bowl, join, top + bowl, width)
            | arc(join, top + r, r, -90, 180, width))


def plus(cx, cy, arm, width=STROKE):
    return segment(cx - arm, cy, cx + arm, cy, width) | segment(cx, cy - arm, cx, cy + arm, width)


def chevron(tip_x, cy, reach, half_height, width=STROKE):
    return polyline([(tip_x + reach, cy - half_height), (tip_x, cy), (tip_x + reach, cy + half_height)], width)


def page(width=STROKE):
    return outline(polygon([(3, 1), (10, 1), (13, 4), (13, 15), (3, 15)]), width) | \
        polyline([(10, 1), (10, 4), (13, 4)], width)


def brace(x_outer, x_inner, tip, width=STROKE):
    """A curly brace whose point faces `tip` (x), spanning the whole cell."""
    return polyline([(x_outer, 1.8), (x_inner, 2.6), (x_inner, 6.6), (tip, 8), (x_inner, 9.4),
                     (x_inner, 13.4), (x_outer, 14.2)], width)


# --------------------------------------------------------------------------
# The marks, by code point.


def mark_document():
    return page() | segment(5.5, 8, 10.5, 8, 1.3) | segment(5.5, 11, 10.5, 11, 1.3)


def mark_pdf():
    return page() | box(1.5, 8, 14.5, 13, 1)


def mark_book():
    left = polygon([(1, 3), (7.3, 4.3), (7.3, 14), (1, 12.7)])
    right = polygon([(14.9, 3), (8.7, 4.3), (8.7, 14), (14.9, 12.7)])
    return outline(left, 1.4) | outline(right, 1.4)


def mark_image():
    frame = outline(box(1.5, 2.5, 14.5, 13.5, 1.5))
    hills = polygon([(2.5, 13), (6.5, 7.5), (9.3, 11), (11, 9.2), (13.5, 13)])
    return frame | hills | disc(10.8, 6.2, 1.6)


def mark_archive():
    teeth = union(*(box(7 if i % 2 == 0 else 8, 1.5 + i, 8 if i % 2 == 0 else 9, 2.5 + i)
                    for i in range(7)))
    tab = outline(box(6.3, 8.5, 9.7, 12.5, 0.6), 1.3)
    return outline(box(2.5, 1.5, 13.5, 14.5, 1.5)) | teeth | tab


def mark_table():
    return (outline(box(1.5, 2.5, 14.5, 13.5, 1.5)) | segment(1.5, 6.2, 14.5, 6.2, 1.3)
            | segment(1.5, 9.8, 14.5, 9.8, 1.3) | segment(6, 6.2, 6, 13.5, 1.3)
            | segment(10, 6.2, 10, 13.5, 1.3))


def mark_database():
    top = ellipse_ring(8, 3.5, 5.5, 2, 0, 1.4)
    sides = segment(2.5, 3.5, 2.5, 12.5, 1.4) | segment(13.5, 3.5, 13.5, 12.5, 1.4)
    middle = ellipse_ring(8, 8, 5.5, 2, 0, 1.4) & half_plane_below(8)
    bottom = ellipse_ring(8, 12.5, 5.5, 2, 0, 1.4) & half_plane_below(12.5)
    return top | sides | middle | bottom


def mark_config():
    lines = union(*(segment(2, y, 14, y, 1.3) for y in (3.5, 8, 12.5)))
    knobs = union(disc(10.5, 3.5, 2.1), disc(5, 8, 2.1), disc(9, 12.5, 2.1))
    return lines | knobs


def mark_git():
    nodes = disc(4.5, 2.8, 2) | disc(4.5, 13.2, 2) | disc(11.8, 4.8, 2)
    return nodes | segment(4.5, 2.8, 4.5, 13.2, 1.6) | arc(4.5, 4.8, 7.3, -90, 90, 1.6)


def mark_lock():
    shackle = arc(8, 7, 3.4, 0, 180, 1.6) | segment(4.6, 7, 4.6, 8.5, 1.6) | segment(11.4, 7, 11.4, 8.5, 1.6)
    body = box(2.5, 7.8, 13.5, 15, 1.5)
    keyhole = disc(8, 10.8, 1.4) | segment(8, 10.8, 8, 13.2, 1.2)
    return shackle | (body - keyhole)


def mark_markdown():
    frame = outline(box(0.8, 3, 15.2, 13, 1.5), 1.3)
    m = polyline([(3.4, 10.5), (3.4, 5.6), (5.6, 8.1), (7.8, 5.6), (7.8, 10.5)], 1.4)
    arrow = segment(11.6, 5.6, 11.6, 9, 1.4) | polygon([(9.4, 8.2), (13.8, 8.2), (11.6, 11)])
    return frame | m | arrow


def mark_json():
    return brace(6.4, 4.8, 3.2) | brace(9.6, 11.2, 12.8)


def mark_css():
    return (segment(6.6, 2, 5.2, 14) | segment(11, 2, 9.6, 14)
            | segment(2.5, 6, 13.6, 6) | segment(2.4, 10, 13.5, 10))


def mark_html():
    return chevron(1.8, 8, 4.4, 4.6, 1.7) | chevron(14.2, 8, -4.4, 4.6, 1.7)


def mark_xml():
    return chevron(1.4, 8, 3.6, 3.6) | chevron(14.6, 8, -3.6, 3.6) | segment(9.6, 2.4, 6.4, 13.6)


def mark_shell():
    frame = outline(box(0.8, 2, 15.2, 14, 1.5), 1.3)
    prompt = polyline([(3.8, 5.6), (6.6, 8), (3.8, 10.4)], 1.4)
    return frame | prompt | segment(8, 11, 12, 11, 1.4)


def mark_powershell():
    plate = rounded(polygon([(4, 2.8), (15, 2.8), (12, 13.2), (1, 13.2)]), 0.6)
    prompt = polyline([(5, 5.4), (8.6, 8), (4.2, 10.6)], 1.5)
    return plate - (prompt | segment(8.2, 10.8, 11.2, 10.8, 1.5))


def mark_c():
    return letter_c(8, 8, 5.6, 2.2)


def mark_cpp():
    return letter_c(6, 8, 4.6, 2.0) | plus(12.6, 5, 1.9, 1.4) | plus(12.6, 11, 1.9, 1.4)


def mark_python():
    y = segment(8.8, 6, 11.5, 12) | segment(14.2, 6, 10.2, 15)
    return letter_p(2.6, 2.6, 12.8, 5.6) | y


def mark_go():
    g = letter_c(4.9, 8, 3.8, 1.6, 40) | segment(5.6, 8.4, 8.7, 8.4, 1.5) | segment(8.7, 8.4, 8.7, 10.6, 1.5)
    return g | ring(12.6, 8, 2.8, 1.6)


def mark_javascript():
    j = segment(6.6, 5, 6.6, 11.2, 1.5) | arc(4.9, 11.2, 1.7, 180, 180, 1.5)
    return box(1, 1, 15, 15, 2) - (j | letter_s(11, 9.2, 8.4, 1.5))


def mark_typescript():
    t = segment(2.8, 5, 8, 5, 1.5) | segment(5.4, 5, 5.4, 13.4, 1.5)
    return outline(box(1, 1, 15, 15, 2), 1.3) | t | letter_s(11, 9.2, 8.4, 1.5)


def mark_react():
    return (ellipse_ring(8, 8, 7.2, 2.7, 0, 1.1) | ellipse_ring(8, 8, 7.2, 2.7, 60, 1.1)
            | ellipse_ring(8, 8, 7.2, 2.7, 120, 1.1) | disc(8, 8, 1.5))


def mark_ruby():
    gem = outline(polygon([(4.2, 2.5), (11.8, 2.5), (15, 6.5), (8, 14.6), (1, 6.5)]), 1.3)
    facets = polyline([(5.4, 6.5), (8, 14.2), (10.6, 6.5)], 1.2) | segment(1, 6.5, 15, 6.5, 1.2)
    return gem | facets


def mark_php():
    plate = Shape(lambda x, y: (math.hypot((x - 8) / 7.6, (y - 8) / 5.4) - 1) * 5.4, (0.4, 2.6, 15.6, 13.4))
    return plate - letter_p(6.4, 5, 11.6, 3.8, 1.5)


def mark_lua():
    planet = disc(7.2, 8.8, 6.2) - disc(9.6, 6.4, 1.8)
    return planet | disc(14, 2.2, 1.6)


def mark_swift():
    # The swoop of a swift's body and wing.
    return intersect(disc(3, -1, 15.5), box(0, 0, 16, 16)) - disc(1.5, -4.5, 15.2)


def mark_svelte():
    return letter_s(8, 8, 14.6, 2.2)


def mark_scss():
    return disc(8, 8, 7.4) - letter_s(8, 8, 10, 1.6)


def mark_vue():
    outer = polygon([(0.5, 2), (15.5, 2), (8, 15)]) - polygon([(3.6, 1), (12.4, 1), (8, 9.6)])
    inner = polygon([(5, 2), (11, 2), (8, 7.6)]) - polygon([(6.8, 1), (9.2, 1), (8, 4.6)])
    return outer | inner


def mark_kotlin():
    return polygon([(1.5, 1.5), (14.5, 1.5), (8, 8), (14.5, 14.5), (1.5, 14.5)])


def mark_java():
    cup = box(2.5, 7, 11.5, 14.5, 2.5) | box(2.5, 7, 11.5, 9.5)
    handle = arc(11.5, 10.2, 2.1, -90, 180, 1.4)
    steam = union(*(polyline([(x, 5.6), (x - 0.8, 4.4), (x, 3.2), (x - 0.8, 2)], 1.2) for x in (5.6, 9)))
    return cup | handle | steam


def mark_yaml():
    return (segment(2, 3.5, 9, 3.5) | segment(4.6, 8, 6, 8) | segment(8, 8, 14, 8)
            | segment(4.6, 12.5, 6, 12.5) | segment(8, 12.5, 14, 12.5))


def mark_rust():
    teeth = union(*(turned_box(8, 8, 1.2, 7.2, a * 45) for a in range(4)))
    return (disc(8, 8, 5.4) | rounded(teeth, 0.3)) - disc(8, 8, 2.3)


MARKS = {
    0xE603: mark_scss,
    0xE605: mark_ruby,
    0xE606: mark_python,
    0xE608: mark_php,
    0xE609: mark_markdown,
    0xE60B: mark_json,
    0xE60C: mark_javascript,
    0xE60D: mark_image,
    0xE60E: mark_html,
    0xE614: mark_css,
    0xE615: mark_config,
    0xE619: mark_xml,
    0xE620: mark_lua,
    0xE625: mark_react,
    0xE627: mark_go,
    0xE628: mark_typescript,
    0xE634: mark_kotlin,
    0xE646: mark_cpp,
    0xE649: mark_c,
    0xE64A: mark_table,
    0xE64D: mark_database,
    0xE64E: mark_document,
    0xE65D: mark_git,
    0xE66D: mark_java,
    0xE672: mark_lock,
    0xE67D: mark_pdf,
    0xE683: mark_powershell,
    0xE68B: mark_rust,
    0xE691: mark_shell,
    0xE697: mark_svelte,
    0xE699: mark_swift,
    0xE6A0: mark_vue,
    0xE6A5: mark_book,
    0xE6A8: mark_yaml,
    0xE6AA: mark_archive,
}

# --------------------------------------------------------------------------
# Outlines: marching squares over the sampled shape.


def trace(shape):
    """The closed outlines of a shape in font units, each a list of (x, y)
    with the inside on the left (outer outlines anticlockwise, y up)."""
    border = GRID_UNIT
    xs = list(range(GRID_LEFT - border, GRID_LEFT + GRID_SIZE + border + 1, SAMPLE_STEP))
    ys = list(range(GRID_TOP - GRID_SIZE - border, GRID_TOP + border + 1, SAMPLE_STEP))
    values = [[shape.at((x - GRID_LEFT) / GRID_UNIT, (GRID_TOP - y) / GRID_UNIT) for x in xs] for y in ys]

    def crossing(i0, j0, i1, j1):
        a, b = values[j0][i0], values[j1][i1]
        t = a / (a - b)
        return (xs[i0] + (xs[i1] - xs[i0]) * t, ys[j0] + (ys[j1] - ys[j0]) * t)

    following = {}
    points = {}
    for j in range(len(ys) - 1):
        for i in range(len(xs) - 1):
            # Corners and edges in anticlockwise order: bottom, right, top, left.
            corners = [(i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)]
            inside = [values[cj][ci] < 0 for ci, cj in corners]
            if all(inside) or not any(inside):
                continue
            crossings = []
            for k in range(4):
                if inside[k] != inside[(k + 1) % 4]:
                    a, b = corners[k], corners[(k + 1) % 4]
                    key = (min(a, b), max(a, b))
                    if key not in points:
                        points[key] = crossing(a[0], a[1], b[0], b[1])
                    crossings.append((k, key, inside[k]))
            centre_inside = sum(values[cj][ci] for ci, cj in corners) < 0
            n = len(crossings)
            for index, (k, key, leaving) in enumerate(crossings):
                if not leaving:
                    continue
                partner = crossings[(index + 1) % n if centre_inside or n == 2 else (index - 1) % n]
                following[key] = partner[1]

    loops = []
    while following:
        start, step = next(iter(following.items()))
        loop = [points[start]]
        del following[start]
        while step != start:
            loop.append(points[step])
            step = following.pop(step)
        loops.append(loop)
    return loops


def simplify(loop, tolerance):
    def reduce(chain):
        if len(chain) < 3:
            return chain
        (ax, ay), (bx, by) = chain[0], chain[-1]
        dx, dy = bx - ax, by - ay
        length = math.hypot(dx, dy) or 1.0
        far, far_index = -1.0, 0
        for index in range(1, len(chain) - 1):
            px, py = chain[index]
            d = abs((px - ax) * dy - (py - ay) * dx) / length
            if d > far:
                far, far_index = d, index
        if far <= tolerance:
            return [chain[0], chain[-1]]
        return reduce(chain[:far_index + 1])[:-1] + reduce(chain[far_index:])

    half = max(range(len(loop)), key=lambda i: math.dist(loop[0], loop[i]))
    first = reduce(loop[:half + 1])
    second = reduce(loop[half:] + [loop[0]])
    return first[:-1] + second[:-1]


def contours_of(shape):
    contours = []
    for loop in trace(shape):
        points = []
        for x, y in simplify(loop, SIMPLIFY_TOLERANCE):
            point = (round(x), round(y))
            if not points or points[-1] != point:
                points.append(point)
        while len(points) > 1 and points[0] == points[-1]:
            points.pop()
        if len(points) >= 3:
            contours.append(points[::-1])  # TrueType fills outer outlines clockwise
    return contours


# --------------------------------------------------------------------------
# The TrueType file.


def glyph_record(contours):
    if not contours:
        return b"", (0, 0, 0, 0)
    all_points = [p for c in contours for p in c]
    x_min = min(p[0] for p in all_points)
    y_min = min(p[1] for p in all_points)
    x_max = max(p[0] for p in all_points)
    y_max = max(p[1] for p in all_points)
    ends, flags, x_bytes, y_bytes = [], bytearray(), bytearray(), bytearray()
    last_x = last_y = 0
    count = 0
    for contour in contours:
        for x, y in contour:
            flag = 0x01  # on the curve
            dx, dy = x - last_x, y - last_y
            for delta, short, same, out in ((dx, 0x02, 0x10, x_bytes), (dy, 0x04, 0x20, y_bytes)):
                if delta == 0:
                    flag |= same
                elif -255 <= delta <= 255:
                    flag |= short | (same if delta > 0 else 0)
                    out.append(abs(delta))
                else:
                    out.extend(struct.pack(">h", delta))
            flags.append(flag)
            last_x, last_y = x, y
            count += 1
        ends.append(count - 1)
    data = struct.pack(">hhhhh", len(contours), x_min, y_min, x_max, y_max)
    data += b"".join(struct.pack(">H", e) for e in ends)
    data += struct.pack(">H", 0)  # no instructions
    data += bytes(flags) + bytes(x_bytes) + bytes(y_bytes)
    return data, (x_min, y_min, x_max, y_max)


def cmap_table(code_points):
    # Format 4: one segment per run of consecutive code points, then the end marker.
    runs = []
    glyph = 1
    for cp in code_points:
        if runs and runs[-1][1] == cp - 1:
            runs[-1][1] = cp
        else:
            runs.append([cp, cp, glyph])
        glyph += 1
    segments = [(start, end, (first_glyph - start) & 0xFFFF) for start, end, first_glyph in runs]
    segments.append((0xFFFF, 0xFFFF, 1))
    count = len(segments)
    search = 2 * 2 ** int(math.log2(count))
    sub = struct.pack(">HHHH", count * 2, search, int(math.log2(search // 2)), count * 2 - search)
    sub += b"".join(struct.pack(">H", s[1]) for s in segments) + struct.pack(">H", 0)
    sub += b"".join(struct.pack(">H", s[0]) for s in segments)
    sub += b"".join(struct.pack(">H", s[2]) for s in segments)
    sub += b"".join(struct.pack(">H", 0) for _ in segments)
    subtable = struct.pack(">HHH", 4, 6 + len(sub), 0) + sub
    header = struct.pack(">HH", 0, 2) + struct.pack(">HHI", 0, 3, 20) + struct.pack(">HHI", 3, 1, 20)
    return header + subtable


def name_table():
    names = {
        1: FAMILY,
        2: "Regular",
        3: f"{FAMILY} Regular {VERSION}",
        4: FAMILY,
        5: VERSION,
        6: POSTSCRIPT_NAME,
    }
    records, strings = b"", b""
    for name_id, text in names.items():
        encoded = text.encode("utf-16-be")
        records += struct.pack(">HHHHHH", 3, 1, 0x409, name_id, len(encoded), len(strings))
        strings += encoded
    return struct.pack(">HHH", 0, len(names), 6 + 12 * len(names)) + records + strings


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(f">{len(data) // 4}I", data)) & 0xFFFFFFFF


def notdef():
    return outline(box(3, 1, 13, 15), 1.2)


def build_font():
    code_points = sorted(MARKS)
    shapes = [notdef()] + [MARKS[cp]() for cp in code_points]
    glyphs = []
    for shape in shapes:
        contours = contours_of(shape)
        data, bounds = glyph_record(contours)
        glyphs.append((data, bounds, sum(len(c) for c in contours), len(contours)))

    glyf, offsets = b"", []
    for data, _, _, _ in glyphs:
        offsets.append(len(glyf))
        glyf += data + b"\0" * (-len(data) % 4)
    offsets.append(len(glyf))
    loca = b"".join(struct.pack(">I", o) for o in offsets)

    bounds = [g[1] for g in glyphs if g[0]]
    x_min = min(b[0] for b in bounds)
    y_min = min(b[1] for b in bounds)
    x_max = max(b[2] for b in bounds)
    y_max = max(b[3] for b in bounds)
    count = len(glyphs)

    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B,
                       UNITS_PER_EM, 0, 0, x_min, y_min, x_max, y_max, 0, 8, 2, 1, 0)
    hhea = struct.pack(">IhhhH" + "h" * 11 + "H", 0x00010000, ASCENT, -DESCENT, 0, ADVANCE,
                       min(b[0] for b in bounds), min(ADVANCE - b[2] for b in bounds), x_max,
                       1, 0, 0, 0, 0, 0, 0, 0, count)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, count, max(g[2] for g in glyphs),
                       max(g[3] for g in glyphs), 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = b"".join(struct.pack(">Hh", ADVANCE, g[1][0]) for g in glyphs)
    os2 = struct.pack(
        ">HhHHH" + "h" * 11 + "10sIIII4sHHHhhhHHIIhhHHH",
        4, ADVANCE, 400, 5, 0,
        650, 600, 0, 75, 650, 600, 0, 350, 50, 250, 0,
        bytes(10),
        0, 1 << 28, 0, 0,  # Unicode range: the private use area
        b"KIV ", 0x0040, code_points[0], code_points[-1],
        ASCENT, -DESCENT, 0, ASCENT, DESCENT,
        0, 0,
        500, 700, 0, 0x20, 0)
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)

    tables = {
        b"OS/2": os2, b"cmap": cmap_table(code_points), b"glyf": glyf, b"head": head,
        b"hhea": hhea, b"hmtx": hmtx, b"loca": loca, b"maxp": maxp, b"name": name_table(),
        b"post": post,
    }
    tags = sorted(tables)
    entries = len(tags)
    power = 2 ** int(math.log2(entries))
    font = struct.pack(">IHHHH", 0x00010000, entries, power * 16, int(math.log2(power)),
                       entries * 16 - power * 16)
    offset = 12 + 16 * entries
    directory, body = b"", b""
    for tag in tags:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    font += directory + body
    adjustment = (0xB1B0AFBA - checksum(font)) & 0xFFFFFFFF
    head_offset = font.index(head, 12 + 16 * entries)
    font = font[:head_offset + 8] + struct.pack(">I", adjustment) + font[head_offset + 12:]
    return font


def main():
    default = Path(__file__).resolve().parent.parent / "app/resources/fonts/KivSymbols.ttf"
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else default
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(build_font())


if __name__ == "__main__":
    main()
