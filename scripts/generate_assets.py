#!/usr/bin/python3
"""Generate Verdicto's embedded assets.

Writes, from nothing but the Debian packages listed below:

  resources/*.png                 the 25 editor images (artwork drawn here)
  resources/Inter_ExtraBoldItalic.ttf
                                  Inter ExtraBold Italic with TrueType outlines
  resources/Inter-LICENSE.txt     the font's licence
  resources/*.mp3                 the nine pad samples and the bell (synthesised here)
  docs/assets-contact-sheet.png   every image on one labelled sheet

Debian 12 packages needed (versions the committed files were made with):
  python3 (3.11)  python3-pil (9.4.0)  python3-numpy (1.24.2)
  python3-fonttools (4.38.0)  fonts-inter (4.0~beta7+ds-1, Inter 3.019)
  sox (14.4.2)  lame (3.100)

Run it with Debian's interpreter (it needs Pillow, numpy and fontTools):
  scripts/generate-assets          or   /usr/bin/python3 scripts/generate_assets.py
Options: --only images|font|sounds|sheet to rebuild one group.

With those versions the output is byte-for-byte reproducible: every random
value comes from a seeded generator, no file carries a time stamp, sox runs in
repeatable mode and lame writes no tag.  Other versions (of zlib, Pillow or
lame in particular) may give files that differ in their bytes but not in what
they show or sound like.

Image conventions: every image is 8-bit RGBA, not interlaced, twice the size of
the rectangle (in the editor's 750 x 500 design space) into which the editor
draws it.  Everything is drawn at a multiple of the final size and reduced with
a Lanczos filter on premultiplied colours, which gives clean anti-aliased edges.
"""

import argparse
import math
import os
import shutil
import struct
import subprocess
import tempfile
import wave
import zlib

import numpy as np
from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RES = os.path.join(ROOT, "resources")
DOCS = os.path.join(ROOT, "docs")

INTER_DIR = "/usr/share/fonts/opentype/inter"
INTER_COPYRIGHT = "/usr/share/doc/fonts-inter/copyright"

# ---------------------------------------------------------------------------
# Palette (ARGB literals used by the editor's painters, here as RGB tuples)
# ---------------------------------------------------------------------------
PANEL = (0x8B, 0x69, 0x14)        # background fallback colour
GOLD = (0xDD, 0xAA, 0x44)         # report headline, "OK"
BUBBLE_INK = (0x5A, 0x4A, 0x3A)   # bubble text
TRACK = (0x3D, 0x2B, 0x1A)        # bar meter track
METER_LO = (0xD4, 0xA0, 0x17)
METER_MID = (0xE8, 0xA0, 0x20)
METER_HI = (0xCC, 0x33, 0x00)
NEEDLE = (0x1A, 0x1A, 0x1A)

CREAM = (0xF6, 0xE8, 0xC6)
WELL_DARK = (0x1A, 0x11, 0x08)
INK = (0x2A, 0x1D, 0x10)
AMBER = (0xFF, 0xB8, 0x3A)


def rgba(c, a=255):
    return (c[0], c[1], c[2], a)


# ---------------------------------------------------------------------------
# Layout of the editor, in design units (750 x 500)
# ---------------------------------------------------------------------------
DESIGN_W, DESIGN_H = 750, 500
PAD_CENTRES = [
    (110.14, 234.68), (210.67, 234.15), (310.44, 234.5),
    (110.18, 325.12), (210.75, 325.15), (310.44, 324.89),
    (109.9, 415.22), (210.75, 415.54), (310.44, 415.28),
]
PAD_W, PAD_H = 94.5, 84.5
ANALYSE_RECT = (417.0, 423.98, 132.0, 43.5)
KNOB_RECT = (94.91, 461.32, 17.0, 17.0)
BAR_METER_RECT = (117.289993, 465.546, 234.0, 8.0)
NEEDLE_PIVOT = (480.9, 282.58)
NEEDLE_OUTER, NEEDLE_INNER = 63.0, 17.0
NEEDLE_SWEEP = 0.7854          # radians either side of straight up
BUBBLE_RECT = (392.0, 354.8, 180.0, 56.5)
BUBBLE_TEXT_RECT = (410.0, 365.0, 144.0, 36.0)

# Panels of the background (x, y, w, h)
PAD_WELL = (54.0, 164.0, 312.0, 330.0)
RIGHT_WELL = (380.0, 164.0, 202.0, 330.0)
GRILLE = (598.0, 24.0, 126.0, 470.0)
DIAL_FACE = (404.0, 190.0, 154.0, 114.0)
CHEEK_W = 22.0

# Every image: file name -> (width, height) in pixels
IMAGE_SIZES = {
    "background.png": (1500, 1000),
    "btn_analyse_normal.png": (264, 87),
    "btn_analyse_pressed.png": (264, 87),
    **{"btn_normal_%d.png" % n: (189, 169) for n in range(1, 10)},
    **{"btn_pressed_%d.png" % n: (189, 169) for n in range(1, 10)},
    "knob.png": (34, 34),
    "logo.png": (653, 196),
    "resultat_naked.png": (360, 113),
    "resultat_wait.png": (360, 113),
}


# ---------------------------------------------------------------------------
# Fonts
# ---------------------------------------------------------------------------
def inter(style, size):
    """An Inter face from fonts-inter at a pixel size (basic layout, so the
    result does not depend on whether libraqm is installed)."""
    return ImageFont.truetype(os.path.join(INTER_DIR, "Inter-%s.otf" % style),
                              max(1, int(round(size))),
                              layout_engine=ImageFont.Layout.BASIC)


# ---------------------------------------------------------------------------
# Drawing toolkit.  A Canvas holds an oversampled RGBA image.  Coordinates
# passed to it are floats in units of `unit` final pixels (1 for the small
# images; the background works in design units of 2 pixels) and are scaled by
# the oversampling factor internally.
# ---------------------------------------------------------------------------
class Canvas:
    def __init__(self, width, height, ss, unit=1.0):
        self.w, self.h = width, height
        self.ss = ss
        self.k = ss * unit             # oversampled pixels per coordinate unit
        self.size = (width * ss, height * ss)
        self.img = Image.new("RGBA", self.size, (0, 0, 0, 0))

    # coordinate helpers -------------------------------------------------
    def box(self, x, y, w, h):
        return [x * self.k, y * self.k, (x + w) * self.k - 1, (y + h) * self.k - 1]

    # masks --------------------------------------------------------------
    def mask(self):
        return Image.new("L", self.size, 0)

    def rrect(self, x, y, w, h, r):
        m = self.mask()
        ImageDraw.Draw(m).rounded_rectangle(self.box(x, y, w, h), radius=r * self.k, fill=255)
        return m

    def ellipse(self, cx, cy, rx, ry=None):
        ry = rx if ry is None else ry
        m = self.mask()
        ImageDraw.Draw(m).ellipse(self.box(cx - rx, cy - ry, 2 * rx, 2 * ry), fill=255)
        return m

    def polygon(self, pts):
        m = self.mask()
        ImageDraw.Draw(m).polygon([(x * self.k, y * self.k) for x, y in pts], fill=255)
        return m

    def line_mask(self, pts, width):
        m = self.mask()
        d = ImageDraw.Draw(m)
        q = [(x * self.k, y * self.k) for x, y in pts]
        d.line(q, fill=255, width=max(1, int(round(width * self.k))))
        r = width * self.k / 2
        for x, y in (q[0], q[-1]):
            d.ellipse([x - r, y - r, x + r, y + r], fill=255)
        return m

    def text_mask(self, text, font_style, size, x, y, anchor="mm", tracking=0.0):
        """Mask of a text; size and tracking in coordinate units."""
        m = self.mask()
        font = inter(font_style, size * self.k)
        draw_text(ImageDraw.Draw(m), text, font, x * self.k, y * self.k, anchor,
                  tracking * self.k, 255)
        return m

    # painting -------------------------------------------------------------
    def fill(self, mask, source, opacity=1.0):
        """Composite a source through a mask.  The source is a colour tuple, a
        full-size RGBA image or a Shader; only the mask's bounding box is
        touched."""
        bb = mask.getbbox()
        if bb is None:
            return
        m = mask.crop(bb)
        size = (bb[2] - bb[0], bb[3] - bb[1])
        if isinstance(source, tuple):
            layer = Image.new("RGBA", size, source if len(source) == 4 else rgba(source))
        elif isinstance(source, Shader):
            layer = source.render(bb)
        else:
            layer = source.crop(bb)
        a = ImageChops.multiply(layer.getchannel("A"), m)
        if opacity < 1.0:
            a = a.point(lambda v: int(round(v * opacity)))
        layer.putalpha(a)
        self.img.alpha_composite(layer, dest=bb[:2])

    def _moved_blurred(self, mask, dx, dy, blur, outside=0):
        """The mask moved by (dx, dy) and blurred, computed over its bounding
        box grown by the blur's reach; returns a full-size mask."""
        bb = mask.getbbox() if outside == 0 else ImageChops.invert(mask).getbbox()
        if bb is None:
            return self.mask()
        reach = int(math.ceil(3 * blur * self.k + max(abs(dx), abs(dy)) * self.k)) + 2
        x0, y0 = max(0, bb[0] - reach), max(0, bb[1] - reach)
        x1, y1 = min(self.size[0], bb[2] + reach), min(self.size[1], bb[3] + reach)
        crop = mask.crop((x0, y0, x1, y1))
        moved = Image.new("L", crop.size, outside if outside else 0)
        moved.paste(crop, (int(round(dx * self.k)), int(round(dy * self.k))))
        if blur > 0:
            moved = moved.filter(ImageFilter.GaussianBlur(blur * self.k))
        out = Image.new("L", self.size, outside if outside else 0)
        out.paste(moved, (x0, y0))
        return out

    def shadow(self, mask, dx, dy, blur, color, opacity=1.0, clip=None):
        m = self._moved_blurred(mask, dx, dy, blur)
        if clip is not None:
            m = ImageChops.multiply(m, clip)
        self.fill(m, color, opacity)

    def inner_shadow(self, mask, dx, dy, blur, color, opacity=1.0):
        """Shadow cast inside a shape by its edge (a recess or a pressed face)."""
        inv = ImageChops.invert(mask)
        m = self._moved_blurred(inv, dx, dy, blur, outside=255)
        self.fill(ImageChops.multiply(m, mask), color, opacity)

    def gradient(self, stops, x0, y0, x1, y1):
        return Shader("linear", stops, (x0 * self.k, y0 * self.k), (x1 * self.k, y1 * self.k))

    def radial(self, stops, cx, cy, rx, ry=None):
        ry = rx if ry is None else ry
        return Shader("radial", stops, (cx * self.k, cy * self.k), (rx * self.k, ry * self.k))

    def finish(self):
        return downsample(self.img, (self.w, self.h))


class Shader:
    """A gradient evaluated only over the box where it is painted."""

    def __init__(self, kind, stops, a, b):
        self.kind, self.stops, self.a, self.b = kind, stops, a, b

    def render(self, bb):
        size = (bb[2] - bb[0], bb[3] - bb[1])
        if self.kind == "linear":
            p0 = (self.a[0] - bb[0], self.a[1] - bb[1])
            p1 = (self.b[0] - bb[0], self.b[1] - bb[1])
            return linear_gradient(size, self.stops, p0, p1)
        c = (self.a[0] - bb[0], self.a[1] - bb[1])
        return radial_gradient(size, self.stops, c, self.b[0], self.b[1])


def downsample(img, size):
    """Lanczos reduction on premultiplied colours (no dark fringes)."""
    return img.convert("RGBa").resize(size, Image.LANCZOS).convert("RGBA")


def draw_text(draw, text, font, x, y, anchor, tracking, fill):
    if tracking == 0.0:
        draw.text((x, y), text, font=font, fill=fill, anchor=anchor)
        return
    widths = [font.getlength(ch) for ch in text]
    total = sum(widths) + tracking * (len(text) - 1)
    h = anchor[0]
    cx = x - (total / 2 if h == "m" else total if h == "r" else 0)
    for ch, wdt in zip(text, widths):
        draw.text((cx, y), ch, font=font, fill=fill, anchor="l" + anchor[1])
        cx += wdt + tracking


def text_width(text, style, size, tracking=0.0):
    """Width of a text as draw_text lays it out (size and tracking in the same
    unit as the result; measured at a large size for precision)."""
    scale = 400.0 / size
    font = inter(style, 400)
    if tracking == 0.0:
        return font.getlength(text) / scale
    return (sum(font.getlength(ch) for ch in text) / scale
            + tracking * (len(text) - 1))


def _stops_to_arrays(stops):
    ts = np.array([s[0] for s in stops], dtype=np.float64)
    cols = np.array([list(s[1]) + ([255] if len(s[1]) == 3 else []) for s in stops],
                    dtype=np.float64)
    return ts, cols


def _colour_from_t(t, stops):
    ts, cols = _stops_to_arrays(stops)
    out = np.empty(t.shape + (4,), dtype=np.uint8)
    for c in range(4):
        out[..., c] = np.clip(np.round(np.interp(t, ts, cols[:, c])), 0, 255)
    return Image.fromarray(out, "RGBA")


def linear_gradient(size, stops, p0, p1):
    w, h = size
    dx, dy = p1[0] - p0[0], p1[1] - p0[1]
    ln2 = dx * dx + dy * dy
    xs = np.arange(w, dtype=np.float64)[None, :] + 0.5
    ys = np.arange(h, dtype=np.float64)[:, None] + 0.5
    t = ((xs - p0[0]) * dx + (ys - p0[1]) * dy) / ln2
    return _colour_from_t(np.broadcast_to(t, (h, w)), stops)


def radial_gradient(size, stops, c, rx, ry):
    w, h = size
    xs = (np.arange(w, dtype=np.float64)[None, :] + 0.5 - c[0]) / rx
    ys = (np.arange(h, dtype=np.float64)[:, None] + 0.5 - c[1]) / ry
    return _colour_from_t(np.sqrt(xs * xs + ys * ys), stops)


def smooth_noise(rng, shape, cells, octaves=4, persistence=0.5):
    """Deterministic fractal value noise in [0, 1] of the given shape (h, w);
    cells is the (rows, cols) count of the coarsest grid."""
    h, w = shape
    total = np.zeros(shape, dtype=np.float64)
    amp, norm = 1.0, 0.0
    ry, rx = cells
    for _ in range(octaves):
        grid = rng.random((max(2, int(ry)), max(2, int(rx)))).astype(np.float32)
        layer = Image.fromarray(grid, "F").resize((w, h), Image.BICUBIC)
        total += amp * np.asarray(layer, dtype=np.float64)
        norm += amp
        amp *= persistence
        ry, rx = ry * 2, rx * 2
    return np.clip(total / norm, 0.0, 1.0)


# ---------------------------------------------------------------------------
# Font: Inter ExtraBold Italic, CFF outlines turned into TrueType quadratics
# ---------------------------------------------------------------------------
FONT_FILE = "Inter_ExtraBoldItalic.ttf"
FONT_LICENCE_FILE = "Inter-LICENSE.txt"
FONT_UPEM = 2048          # the customary TrueType grid
CU2QU_MAX_ERR = 1.0       # font units at 2048 per em


def build_font():
    from fontTools.pens.cu2quPen import Cu2QuPen
    from fontTools.pens.ttGlyphPen import TTGlyphPen
    from fontTools.ttLib import TTFont, newTable
    from fontTools.ttLib.scaleUpem import scale_upem

    src = os.path.join(INTER_DIR, "Inter-ExtraBoldItalic.otf")
    font = TTFont(src, recalcTimestamp=False)
    assert font.sfntVersion == "OTTO" and "CFF " in font

    # Scale the cubic outlines first so that the quadratic points are rounded
    # once, on the final grid.
    if font["head"].unitsPerEm != FONT_UPEM:
        scale_upem(font, FONT_UPEM)

    glyph_order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()
    glyphs = {}
    for name in glyph_order:
        tt_pen = TTGlyphPen(glyph_set)
        glyph_set[name].draw(Cu2QuPen(tt_pen, CU2QU_MAX_ERR, reverse_direction=True))
        glyphs[name] = tt_pen.glyph()

    font["loca"] = newTable("loca")
    glyf = font["glyf"] = newTable("glyf")
    glyf.glyphOrder = glyph_order
    glyf.glyphs = glyphs
    del font["CFF "]
    glyf.compile(font)

    hmtx = font["hmtx"]
    for name, glyph in glyf.glyphs.items():
        glyph.recalcBounds(glyf)
        if hasattr(glyph, "xMin"):
            hmtx[name] = (hmtx[name][0], glyph.xMin)

    maxp = font["maxp"] = newTable("maxp")
    maxp.tableVersion = 0x00010000
    maxp.maxZones = 1
    maxp.maxTwilightPoints = 0
    maxp.maxStorage = 0
    maxp.maxFunctionDefs = 0
    maxp.maxInstructionDefs = 0
    maxp.maxStackElements = 0
    maxp.maxSizeOfInstructions = 0
    maxp.maxComponentElements = max(
        len(getattr(g, "components", []) or []) for g in glyf.glyphs.values())

    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = glyph_order

    # Unhinted outlines: ask for smoothed, symmetric rendering at every size.
    gasp = font["gasp"] = newTable("gasp")
    gasp.version = 1
    gasp.gaspRange = {0xFFFF: 0x000F}

    # Legacy (four-style) family "Inter ExtraBold" + style "Italic";
    # typographic family "Inter" + style "ExtraBold Italic".
    names = font["name"]
    for rec in list(names.names):
        if rec.nameID in (1, 4, 17):
            text = rec.toUnicode().replace("Extra Bold", "ExtraBold")
            names.setName(text, rec.nameID, rec.platformID, rec.platEncID, rec.langID)

    font.sfntVersion = "\x00\x01\x00\x00"
    dst = os.path.join(RES, FONT_FILE)
    font.save(dst)
    font.close()

    with open(INTER_COPYRIGHT, encoding="utf-8") as f:
        debian_copyright = f.read()
    header = (
        "Inter typeface (ExtraBold Italic), embedded in Verdicto as %s.\n"
        "Source: Debian package fonts-inter, %s, with its cubic (CFF)\n"
        "outlines converted to TrueType quadratic outlines at %d units per em\n"
        "by scripts/generate_assets.py.  The font is licensed under the SIL Open\n"
        "Font License, Version 1.1; the package's copyright and licence text\n"
        "follows verbatim.\n\n" % (FONT_FILE, os.path.basename(src), FONT_UPEM))
    with open(os.path.join(RES, FONT_LICENCE_FILE), "w", encoding="utf-8", newline="\n") as f:
        f.write(header + "-" * 72 + "\n\n" + debian_copyright)


# ---------------------------------------------------------------------------
# Pad buttons (189 x 169): dark bakelite pads in a brass rim, gold numbers;
# the lit image glows amber with a dark number and a lit lamp.
# ---------------------------------------------------------------------------
PAD_SS = 4


def draw_pad(number, lit):
    w, h = IMAGE_SIZES["btn_normal_1.png"]
    cv = Canvas(w, h, PAD_SS)
    dy = 2.0 if lit else 0.0                     # a lit pad sits pressed in
    bx, by, bw, bh, br = 8.0, 5.0 + dy, 173.0, 152.0, 20.0
    body = cv.rrect(bx, by, bw, bh, br)
    face_m = cv.rrect(bx + 5, by + 5, bw - 10, bh - 10, br - 5)

    if lit:
        cv.shadow(body, 0, 0, 7, rgba(AMBER), 0.85)
        cv.shadow(body, 0, 1, 2, (0, 0, 0, 255), 0.55)
    else:
        cv.shadow(body, 0, 4, 4, (0, 0, 0, 255), 0.75)

    # brass rim
    rim = cv.gradient([(0.0, (0xF3, 0xD3, 0x80)), (0.45, (0xC0, 0x8E, 0x38)),
                       (1.0, (0x5C, 0x3E, 0x12))], 0, by, 0, by + bh)
    cv.fill(body, rim)
    cv.inner_shadow(body, 0, -1.5, 0.8, (0x3A, 0x24, 0x08, 255), 0.6)

    cx, cy = bx + bw / 2, by + bh / 2
    if lit:
        face = cv.radial([(0.0, (0xFF, 0xF6, 0xD2)), (0.35, (0xFF, 0xD9, 0x7A)),
                          (0.75, (0xF5, 0xAE, 0x35)), (1.05, (0xC8, 0x74, 0x14))],
                         cx, cy - 6, bw * 0.62, bh * 0.66)
        cv.fill(face_m, face)
        cv.inner_shadow(face_m, 0, 3, 3, (0x6A, 0x38, 0x00, 255), 0.55)
    else:
        face = cv.gradient([(0.0, (0x66, 0x4A, 0x2C)), (0.5, (0x45, 0x30, 0x1B)),
                            (1.0, (0x2A, 0x1C, 0x0F))], 0, by + 5, 0, by + bh - 5)
        cv.fill(face_m, face)
        sheen = cv.radial([(0.0, (255, 240, 210, 46)), (1.0, (255, 240, 210, 0))],
                          cx - 30, by + 30, 95, 60)
        cv.fill(face_m, sheen)
        cv.inner_shadow(face_m, 0, 2, 1.5, (255, 236, 190, 255), 0.22)
        cv.inner_shadow(face_m, 0, -3, 3, (0, 0, 0, 255), 0.45)

    # the number
    text = str(number)
    ny = cy + 3
    num = cv.text_mask(text, "ExtraBoldItalic", 92, cx - 2, ny)
    if lit:
        cv.shadow(num, 0, 2, 1.0, (255, 250, 225, 255), 0.65)
        cv.fill(num, (0x4A, 0x2A, 0x08, 255))
    else:
        cv.shadow(num, 0, 3, 2.0, (0, 0, 0, 255), 0.7)
        cv.fill(num, cv.gradient([(0.0, (0xFF, 0xE2, 0x96)), (0.55, GOLD),
                                  (1.0, (0xA8, 0x74, 0x1E))], 0, ny - 34, 0, ny + 34))

    # pilot lamp in the upper right corner
    lx, ly, lr = bx + bw - 22, by + 20, 6.0
    cv.fill(cv.ellipse(lx, ly, lr + 1.5), (0x2A, 0x1A, 0x0A, 255))
    if lit:
        cv.shadow(cv.ellipse(lx, ly, lr), 0, 0, 5, (0xFF, 0xF0, 0xB0, 255), 0.9)
        cv.fill(cv.ellipse(lx, ly, lr),
                cv.radial([(0.0, (0xFF, 0xFF, 0xF0)), (0.5, (0xFF, 0xE0, 0x80)),
                           (1.0, (0xF0, 0x90, 0x10))], lx, ly, lr))
    else:
        cv.fill(cv.ellipse(lx, ly, lr),
                cv.radial([(0.0, (0x8A, 0x52, 0x22)), (1.0, (0x3A, 0x20, 0x0C))],
                          lx - 1.5, ly - 1.5, lr))
        cv.fill(cv.ellipse(lx - 2, ly - 2.2, 1.8), (255, 230, 190, 120))
    return cv.finish()


# ---------------------------------------------------------------------------
# Analyse button (264 x 87): a brass push button with engraved lettering.
# ---------------------------------------------------------------------------
def draw_analyse(pressed):
    w, h = IMAGE_SIZES["btn_analyse_normal.png"]
    cv = Canvas(w, h, PAD_SS)
    dy = 2.0 if pressed else 0.0
    bx, by, bw, bh, br = 7.0, 5.0 + dy, 250.0, 71.0, 16.0
    body = cv.rrect(bx, by, bw, bh, br)
    face_m = cv.rrect(bx + 4, by + 4, bw - 8, bh - 8, br - 4)
    if pressed:
        cv.shadow(body, 0, 0, 6, rgba(AMBER), 0.8)
        cv.shadow(body, 0, 1, 1.5, (0, 0, 0, 255), 0.6)
    else:
        cv.shadow(body, 0, 4, 3.5, (0, 0, 0, 255), 0.75)
    cv.fill(body, cv.gradient([(0.0, (0x8A, 0x62, 0x20)), (1.0, (0x3E, 0x28, 0x0A))],
                              0, by, 0, by + bh))
    if pressed:
        face = cv.gradient([(0.0, (0xFF, 0xE6, 0x9A)), (0.5, (0xFF, 0xC4, 0x50)),
                            (1.0, (0xE0, 0x96, 0x28))], 0, by + 4, 0, by + bh - 4)
        cv.fill(face_m, face)
        cv.inner_shadow(face_m, 0, 3, 2.5, (0x6A, 0x38, 0x00, 255), 0.6)
    else:
        face = cv.gradient([(0.0, (0xF7, 0xDA, 0x86)), (0.45, (0xDD, 0xAA, 0x44)),
                            (1.0, (0xA6, 0x74, 0x22))], 0, by + 4, 0, by + bh - 4)
        cv.fill(face_m, face)
        cv.inner_shadow(face_m, 0, 2, 1.0, (255, 250, 225, 255), 0.6)
        cv.inner_shadow(face_m, 0, -2, 2.0, (0x50, 0x30, 0x00, 255), 0.4)
    tx, ty = bx + bw / 2, by + bh / 2 + 1
    txt = cv.text_mask("ANALYSE", "ExtraBoldItalic", 36, tx, ty, tracking=3.0)
    cv.shadow(txt, 0, 1.5, 0.6, (255, 246, 210, 255), 0.7)
    cv.fill(txt, rgba(TRACK))
    return cv.finish()


# ---------------------------------------------------------------------------
# Knob (34 x 34): bakelite cap in a knurled brass skirt, cream pointer straight
# up.  Shading is concentric, so the knob looks right at every rotation.
# ---------------------------------------------------------------------------
def draw_knob():
    w, h = IMAGE_SIZES["knob.png"]
    cv = Canvas(w, h, 12)
    c = 17.0
    cv.fill(cv.ellipse(c, c, 16.6), cv.radial([(0.0, (0, 0, 0, 140)), (0.85, (0, 0, 0, 110)),
                                               (1.0, (0, 0, 0, 0))], c, c, 16.6))
    cv.fill(cv.ellipse(c, c, 15.6), cv.radial([(0.80, (0xE8, 0xC0, 0x68)),
                                               (0.93, (0xB0, 0x80, 0x2C)),
                                               (1.0, (0x6A, 0x48, 0x14))], c, c, 15.6))
    # knurling on the skirt
    knurl = cv.mask()
    d = ImageDraw.Draw(knurl)
    for i in range(36):
        a = 2 * math.pi * i / 36
        x0, y0 = c + 12.8 * math.sin(a), c - 12.8 * math.cos(a)
        x1, y1 = c + 15.4 * math.sin(a), c - 15.4 * math.cos(a)
        d.line([(x0 * cv.k, y0 * cv.k), (x1 * cv.k, y1 * cv.k)], fill=255,
               width=int(0.7 * cv.k))
    cv.fill(knurl, (0x4A, 0x30, 0x0C, 255), 0.55)
    cap = cv.ellipse(c, c, 12.4)
    cv.shadow(cap, 0, 0, 1.0, (0, 0, 0, 255), 0.6)
    cv.fill(cap, cv.radial([(0.0, (0x5E, 0x44, 0x2A)), (0.7, (0x3E, 0x2A, 0x17)),
                            (1.0, (0x22, 0x16, 0x0A))], c, c, 12.4))
    cv.fill(ImageChops.subtract(cap, cv.ellipse(c, c, 11.2)), (0xF0, 0xD0, 0x90, 255), 0.25)
    ptr = cv.line_mask([(c, c - 3.5), (c, c - 11.6)], 2.4)
    cv.shadow(ptr, 0, 0, 0.6, (0, 0, 0, 255), 0.7)
    cv.fill(ptr, rgba(CREAM))
    cv.fill(cv.ellipse(c, c, 1.3), (0x1A, 0x10, 0x06, 255), 0.8)
    return cv.finish()


# ---------------------------------------------------------------------------
# Result bubbles (360 x 113): a cream speech bubble whose tail points up at the
# needle meter.  The "wait" bubble invites the user to press ANALYSE.
# ---------------------------------------------------------------------------
def bubble_shape(cv):
    bx, by, bw, bh = 5.0, 13.0, 350.0, 92.0
    body = cv.rrect(bx, by, bw, bh, 24.0)
    tip = (NEEDLE_PIVOT[0] - BUBBLE_RECT[0]) * 2.0
    tail = cv.polygon([(tip - 15, by + 4), (tip + 15, by + 4), (tip + 1, 1.5)])
    return ImageChops.lighter(body, tail), (bx, by, bw, bh)


def draw_bubble(waiting):
    w, h = IMAGE_SIZES["resultat_naked.png"]
    cv = Canvas(w, h, PAD_SS)
    shape, (bx, by, bw, bh) = bubble_shape(cv)
    cv.shadow(shape, 0, 3, 3, (0, 0, 0, 255), 0.6)
    cv.fill(shape, (0x9A, 0x72, 0x30, 255))
    inner = shape.filter(ImageFilter.MinFilter(2 * int(1.25 * cv.k) + 1))
    cv.fill(inner, cv.gradient([(0.0, (0xFD, 0xF5, 0xE0)), (0.6, (0xF5, 0xE6, 0xC2)),
                                (1.0, (0xE6, 0xD0, 0x9C))], 0, 2, 0, by + bh))
    cv.inner_shadow(inner, 0, -2, 3, (0x9A, 0x72, 0x30, 255), 0.35)
    cv.inner_shadow(inner, 0, 2, 1.5, (255, 255, 255, 255), 0.7)
    if waiting:
        ink = rgba(BUBBLE_INK)
        cx = 180.0
        cv.fill(cv.text_mask("Prêt pour le verdict ?", "ExtraBoldItalic", 23, cx, 45), ink)
        line2 = "Appuyez sur ANALYSE"
        tw = text_width(line2, "ExtraBoldItalic", 23)
        x2 = cx - 9
        cv.fill(cv.text_mask(line2, "ExtraBoldItalic", 23, x2, 75), (0xA8, 0x5A, 0x10, 255))
        ax = x2 + tw / 2 + 10
        cv.fill(cv.polygon([(ax, 70), (ax + 14, 70), (ax + 7, 80)]), (0xA8, 0x5A, 0x10, 255))
    return cv.finish()


# ---------------------------------------------------------------------------
# Logo (653 x 196): the gold "Verdicto" wordmark, shown over the dark veil of
# the analysis report.
# ---------------------------------------------------------------------------
def draw_logo():
    w, h = IMAGE_SIZES["logo.png"]
    cv = Canvas(w, h, 3)
    cx = w / 2
    word = cv.text_mask("Verdicto", "ExtraBoldItalic", 150, cx - 4, 88)
    cv.shadow(word, 0, 0, 14, (0xFF, 0xA8, 0x30, 255), 0.35)
    outline = word.filter(ImageFilter.MaxFilter(2 * int(3 * cv.k) + 1))
    cv.shadow(outline, 3, 5, 3, (0, 0, 0, 255), 0.8)
    cv.fill(outline, (0x3A, 0x24, 0x08, 255))
    cv.fill(word, cv.gradient([(0.0, (0xFF, 0xF0, 0xB8)), (0.42, (0xF0, 0xC8, 0x60)),
                               (0.5, GOLD), (1.0, (0x9C, 0x68, 0x18))], 0, 30, 0, 140))
    cv.inner_shadow(word, 0, 2, 1.5, (255, 255, 240, 255), 0.55)
    # tagline between two rules
    ty = 172.0
    tag = cv.text_mask("TALENT  ANALYSER", "Bold", 21, cx, ty, tracking=6.0)
    cv.fill(tag, rgba(GOLD))
    half = text_width("TALENT  ANALYSER", "Bold", 21, 6.0) / 2
    for sgn in (-1, 1):
        x0 = cx + sgn * (half + 16)
        x1 = cx + sgn * (half + 104)
        rule = cv.line_mask([(x0, ty), (x1, ty)], 2.0)
        cv.fill(rule, rgba(GOLD), 0.8)
        cv.fill(cv.polygon([(x1 + sgn * 2, ty - 4), (x1 + sgn * 10, ty), (x1 + sgn * 2, ty + 4),
                            (x1 - sgn * 6, ty)]), rgba(GOLD))
    return cv.finish()


# ---------------------------------------------------------------------------
# Background (1500 x 1000 = the design space at 2x): a brass console panel
# between walnut cheeks, with a recessed well for the pads, level knob and bar
# meter, a second well for the needle meter's dial, the result bubble and the
# analyse button, and a perforated speaker grille.  Coordinates below are
# design units.
# ---------------------------------------------------------------------------
BG_SS = 3


def needle_angle(db):
    """The needle meter's angle for a level in dB (0 = straight up)."""
    d = min(0.0, max(-30.0, db))
    return ((d + 30.0) / 30.0) * (2 * NEEDLE_SWEEP) - NEEDLE_SWEEP


def polar(cx, cy, r, angle):
    return cx + r * math.sin(angle), cy - r * math.cos(angle)


def texture(img_final, cv):
    """A texture made at the final size, brought to the canvas' oversampling."""
    return img_final.resize(cv.size, Image.BICUBIC)


def brushed_panel(rng):
    w, h = IMAGE_SIZES["background.png"]
    base = np.asarray(linear_gradient((w, h), [(0.0, (0xA0, 0x7A, 0x1E)),
                                               (0.5, PANEL), (1.0, (0x74, 0x55, 0x0E))],
                                      (0, 0), (0, h)), dtype=np.float64)
    fine = smooth_noise(rng, (h, w), (h, 24), octaves=2, persistence=0.6)
    broad = smooth_noise(rng, (h, w), (6, 9), octaves=3, persistence=0.5)
    f = 1.0 + 0.07 * (fine - 0.5) + 0.10 * (broad - 0.5)
    base[..., :3] *= f[..., None]
    return Image.fromarray(np.clip(np.round(base), 0, 255).astype(np.uint8), "RGBA")


def walnut(rng, width, height):
    """Walnut side cheek texture, grain running top to bottom."""
    h, w = height, width
    warp = smooth_noise(rng, (h, w), (5, 2), octaves=4, persistence=0.55)
    fibres = smooth_noise(rng, (h, w), (8, w // 2), octaves=2, persistence=0.5)
    xs = np.arange(w, dtype=np.float64)[None, :]
    ys = np.arange(h, dtype=np.float64)[:, None]
    u = xs / w * 3.2 + 2.4 * warp + 0.0008 * ys
    rings = np.abs(np.sin(u * math.pi)) ** 0.6
    t = 0.25 + 0.55 * rings + 0.35 * (fibres - 0.5)
    dark = np.array([0x2E, 0x18, 0x0A], dtype=np.float64)
    light = np.array([0x7A, 0x48, 0x22], dtype=np.float64)
    col = dark + (light - dark) * np.clip(t, 0, 1)[..., None]
    # rounded edge: darker towards both sides
    edge = 1.0 - 0.45 * (np.abs((xs + 0.5) / w * 2 - 1) ** 3)
    col *= edge[..., None]
    out = np.dstack([col, np.full((h, w), 255.0)])
    return Image.fromarray(np.clip(np.round(out), 0, 255).astype(np.uint8), "RGBA")


def grille_cloth(rng):
    w, h = IMAGE_SIZES["background.png"]
    xs = np.arange(w, dtype=np.float64)[None, :]
    ys = np.arange(h, dtype=np.float64)[:, None]
    weave = 0.5 + 0.25 * np.sin(xs * 2.1) * np.sin(ys * 2.1) + 0.25 * np.sin((xs + ys) * 1.05)
    n = smooth_noise(rng, (h, w), (40, 60), octaves=2)
    t = np.clip(0.6 * weave + 0.4 * n, 0, 1)
    col = np.array(WELL_DARK, np.float64) + (np.array((0x4A, 0x33, 0x1C), np.float64)
                                            - np.array(WELL_DARK, np.float64)) * t[..., None]
    out = np.dstack([col, np.full((h, w), 255.0)])
    return Image.fromarray(np.clip(np.round(out), 0, 255).astype(np.uint8), "RGBA")


def engraved_text(cv, text, style, size, x, y, tracking=0.0, colour=TRACK, opacity=0.85,
                  anchor="mm"):
    m = cv.text_mask(text, style, size, x, y, anchor=anchor, tracking=tracking)
    cv.shadow(m, 0, 0.5, 0.25, (255, 232, 170, 255), 0.35)
    cv.fill(m, rgba(colour), opacity)


def gold_text(cv, text, style, size, x, y, tracking=0.0, opacity=1.0, anchor="mm"):
    m = cv.text_mask(text, style, size, x, y, anchor=anchor, tracking=tracking)
    cv.shadow(m, 0, 0.6, 0.4, (0, 0, 0, 255), 0.55 * opacity)
    cv.fill(m, rgba(GOLD), opacity)


def screw(cv, x, y, r, angle):
    head = cv.ellipse(x, y, r)
    cv.shadow(head, 0.3, 0.8, 0.6, (0, 0, 0, 255), 0.6)
    cv.fill(head, cv.radial([(0.0, (0xF4, 0xDC, 0xA0)), (0.55, (0xC4, 0x98, 0x48)),
                             (1.0, (0x6A, 0x4A, 0x16))], x - r * 0.35, y - r * 0.4, r * 1.5))
    dx, dy = math.cos(angle) * r * 0.78, math.sin(angle) * r * 0.78
    slot = cv.line_mask([(x - dx, y - dy), (x + dx, y + dy)], r * 0.28)
    cv.shadow(slot, 0, 0.25, 0.1, (255, 240, 200, 255), 0.5)
    cv.fill(slot, (0x3A, 0x26, 0x08, 255))


def recess(cv, mask, top=(0x2E, 0x1F, 0x10), bottom=(0x1C, 0x12, 0x08), y0=0.0, y1=500.0,
           depth=1.0):
    """A panel cut-out: lip highlight below, shadow above, dark floor."""
    cv.shadow(mask, 0, 0.8, 0.5, (0xFF, 0xE0, 0xA0, 255), 0.35)
    cv.shadow(mask, 0, -0.6, 0.5, (0x20, 0x14, 0x04, 255), 0.5)
    cv.fill(mask, cv.gradient([(0.0, top), (1.0, bottom)], 0, y0, 0, y1))
    cv.inner_shadow(mask, 0, 2.2 * depth, 3.0 * depth, (0, 0, 0, 255), 0.75)


def section_label(cv, text, cx, cy, size=7.5, span=None):
    """A gold label between two short rules."""
    tw = text_width(text, "Bold", size, size * 0.42)
    gold_text(cv, text, "Bold", size, cx, cy, tracking=size * 0.42)
    if span:
        for sgn in (-1, 1):
            x0 = cx + sgn * (tw / 2 + 6)
            x1 = cx + sgn * span / 2
            cv.fill(cv.line_mask([(x0, cy), (x1, cy)], 0.7), rgba(GOLD), 0.55)


def draw_background():
    w, h = IMAGE_SIZES["background.png"]
    cv = Canvas(w, h, BG_SS, unit=2.0)
    rng = np.random.default_rng(0x5EED_0001)
    full = cv.rrect(0, 0, DESIGN_W, DESIGN_H, 0)

    # -- brass panel -------------------------------------------------------
    cv.fill(full, texture(brushed_panel(rng), cv))

    # -- walnut cheeks -------------------------------------------------------
    cw_px = int(CHEEK_W * 2)
    for side, x in (("l", 0.0), ("r", DESIGN_W - CHEEK_W)):
        wood = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        wood.paste(walnut(rng, cw_px, h), (int(x * 2), 0))
        m = cv.rrect(x, 0, CHEEK_W, DESIGN_H, 0)
        shade_x = x + CHEEK_W if side == "l" else x
        cv.shadow(cv.rrect(shade_x - 3, 0, 6, DESIGN_H, 0), 0, 0, 2, (0, 0, 0, 255), 0.55)
        cv.fill(m, texture(wood, cv))
        edge = x + CHEEK_W - 0.6 if side == "l" else x
        cv.fill(cv.rrect(edge, 0, 0.6, DESIGN_H, 0), (0x14, 0x0A, 0x02, 255), 0.9)

    # -- header --------------------------------------------------------------
    title = cv.text_mask("Verdicto", "ExtraBoldItalic", 70, 56, 78, anchor="ls")
    cv.shadow(title, 1.2, 2.0, 1.6, (0x20, 0x12, 0x02, 255), 0.75)
    cv.fill(title.filter(ImageFilter.MaxFilter(2 * int(0.7 * cv.k) + 1)),
            (0x4A, 0x30, 0x08, 255), 0.8)
    cv.fill(title, cv.gradient([(0.0, (0xFF, 0xEC, 0xB0)), (0.45, (0xF0, 0xC6, 0x5E)),
                                (0.55, GOLD), (1.0, (0xA0, 0x6C, 0x1A))], 0, 28, 0, 80))
    cv.inner_shadow(title, 0, 0.8, 0.5, (255, 255, 235, 255), 0.5)
    engraved_text(cv, "TALENT ANALYSER  \u00b7  SOUND PAD", "Bold", 8.2, 59, 100,
                  tracking=3.2, anchor="lm")

    # ventilation slots on the right of the header
    for i in range(6):
        y = 44 + i * 15.5
        slot = cv.rrect(404, y, 154, 6.5, 3.25)
        recess(cv, slot, (0x3A, 0x28, 0x10), (0x24, 0x18, 0x08), y, y + 6.5, depth=0.6)

    # engraved rule under the header
    rule = cv.rrect(54, 148, 528, 0.8, 0.4)
    cv.shadow(rule, 0, 0.8, 0.2, (0xFF, 0xE0, 0xA0, 255), 0.35)
    cv.fill(rule, (0x3A, 0x28, 0x0A, 255), 0.8)

    screw(cv, 36, 14, 4.2, 0.6)
    screw(cv, 36, 486, 4.2, 2.1)
    screw(cv, 590, 14, 4.2, 1.2)
    screw(cv, 590, 486, 4.2, 0.2)

    # -- pad well --------------------------------------------------------------
    x, y, ww, hh = PAD_WELL
    well = cv.rrect(x, y, ww, hh, 12)
    recess(cv, well, y0=y, y1=y + hh)
    cv.fill(ImageChops.subtract(cv.rrect(x + 3, y + 3, ww - 6, hh - 6, 9),
                                cv.rrect(x + 3.6, y + 3.6, ww - 7.2, hh - 7.2, 8.4)),
            rgba(GOLD), 0.28)
    section_label(cv, "SOUND PAD", x + ww / 2, 179.5, span=ww - 40)

    for cx, cy in PAD_CENTRES:
        sock = cv.rrect(cx - 45.5, cy - 41.6, 91.0, 81.0, 12)
        cv.fill(sock, (0x12, 0x0B, 0x04, 255), 0.85)
        cv.inner_shadow(sock, 0, 1.5, 1.5, (0, 0, 0, 255), 0.8)
        cv.fill(ImageChops.subtract(sock, sock.filter(ImageFilter.MinFilter(3))),
                (0xFF, 0xE0, 0xA0, 255), 0.10)

    # level knob: recess and scale dots over the knob's 300 degree travel
    kx, ky = KNOB_RECT[0] + KNOB_RECT[2] / 2, KNOB_RECT[1] + KNOB_RECT[3] / 2
    hole = cv.ellipse(kx, ky, 9.6)
    cv.fill(hole, (0x0E, 0x08, 0x02, 255))
    cv.inner_shadow(hole, 0, 1.0, 1.0, (0, 0, 0, 255), 0.8)
    for i in range(11):
        a = -2.61799 + i * 5.23598 / 10
        px, py = polar(kx, ky, 11.6, a)
        big = i in (0, 5, 10)
        cv.fill(cv.ellipse(px, py, 0.85 if big else 0.55), rgba(GOLD), 0.95 if big else 0.7)
    gold_text(cv, "LEVEL", "Bold", 5.2, 78.5, ky, tracking=1.2, opacity=0.9)

    # bar meter bezel, scale underneath
    mx, my, mw, mh = BAR_METER_RECT
    bezel = cv.rrect(mx - 1.3, my - 1.4, mw + 2.6, mh + 2.8, 3.6)
    recess(cv, bezel, (0x12, 0x0B, 0x04), (0x0A, 0x06, 0x02), my, my + mh, depth=0.4)
    for db, label in ((-60, "-60"), (-40, "-40"), (-20, "-20"), (-10, "-10"), (0, "0"),
                      (6, "+6")):
        tx = mx + 2 + (mw - 4) * (db + 60) / 66.0
        cv.fill(cv.rrect(tx - 0.3, 476.2, 0.6, 2.4, 0), rgba(GOLD), 0.8)
        gold_text(cv, label, "SemiBold", 5.0, tx, 485.2, opacity=0.85)
    for db in (-50, -30, -15, -5, 3):
        tx = mx + 2 + (mw - 4) * (db + 60) / 66.0
        cv.fill(cv.rrect(tx - 0.25, 476.2, 0.5, 1.4, 0), rgba(GOLD), 0.55)

    # -- right well: needle dial, verdict bubble, analyse button ----------------
    x, y, ww, hh = RIGHT_WELL
    well = cv.rrect(x, y, ww, hh, 12)
    recess(cv, well, y0=y, y1=y + hh)
    cv.fill(ImageChops.subtract(cv.rrect(x + 3, y + 3, ww - 6, hh - 6, 9),
                                cv.rrect(x + 3.6, y + 3.6, ww - 7.2, hh - 7.2, 8.4)),
            rgba(GOLD), 0.28)
    draw_dial(cv)
    section_label(cv, "VERDICT", NEEDLE_PIVOT[0], 331, span=150)

    ax, ay, aw, ah = ANALYSE_RECT
    slot = cv.rrect(ax + 2.0, ay + 1.2, aw - 4.0, ah - 3.4, 9.5)
    recess(cv, slot, (0x10, 0x0A, 0x04), (0x08, 0x05, 0x02), ay, ay + ah, depth=0.7)

    # -- speaker grille --------------------------------------------------------
    draw_grille(cv, rng)

    img = cv.finish()

    # -- vignette and a little film grain, at the final size -------------------
    a = np.asarray(img, dtype=np.float64).copy()
    xs = (np.arange(w, dtype=np.float64)[None, :] + 0.5) / w * 2 - 1
    ys = (np.arange(h, dtype=np.float64)[:, None] + 0.5) / h * 2 - 1
    vig = 1.0 - 0.22 * np.clip((xs * xs * 0.8 + ys * ys) - 0.35, 0, None)
    grain = rng.normal(0.0, 1.6, (h, w))
    a[..., :3] = a[..., :3] * vig[..., None] + grain[..., None]
    return Image.fromarray(np.clip(np.round(a), 0, 255).astype(np.uint8), "RGBA")


def draw_dial(cv):
    """The needle meter's face: the needle itself is drawn by the editor."""
    px, py = NEEDLE_PIVOT
    fx, fy, fw, fh = DIAL_FACE
    frame = cv.rrect(fx - 4, fy - 4, fw + 8, fh + 8, 10)
    cv.shadow(frame, 0, 1.5, 1.5, (0, 0, 0, 255), 0.7)
    cv.fill(frame, cv.gradient([(0.0, (0xF4, 0xD8, 0x8A)), (0.5, (0xC0, 0x8E, 0x36)),
                                (1.0, (0x6A, 0x48, 0x14))], 0, fy - 4, 0, fy + fh + 4))
    cv.inner_shadow(frame, 0, 0.6, 0.4, (255, 250, 220, 255), 0.6)
    face = cv.rrect(fx, fy, fw, fh, 7)
    cv.fill(face, cv.radial([(0.0, (0xFF, 0xF6, 0xDC)), (0.55, (0xF6, 0xE2, 0xB0)),
                             (1.0, (0xD8, 0xB8, 0x78))], px, py - 40, 105, 85))

    ink = rgba(INK)
    red = rgba(METER_HI)
    # scale arc, red zone from -5 dB, ticks every dB, labels every 5 dB
    arc_r = 58.5
    steps = 120
    arc = [polar(px, py, arc_r, needle_angle(-30 + 30 * i / steps)) for i in range(steps + 1)]
    cv.fill(cv.line_mask(arc, 0.6), ink)
    zone = [polar(px, py, arc_r + 2.4, needle_angle(-5 + 5 * i / 40)) for i in range(41)]
    cv.fill(cv.line_mask(zone, 2.6), red)
    for db in range(-30, 1):
        a = needle_angle(db)
        major = db % 5 == 0
        r1 = arc_r + (7.0 if major else 4.2)
        col = red if db >= -5 else ink
        cv.fill(cv.line_mask([polar(px, py, arc_r, a), polar(px, py, r1, a)],
                             0.9 if major else 0.5), col)
        if major:
            lx, ly = polar(px, py, arc_r + 13.0, a)
            label = "0" if db == 0 else str(db)
            m = cv.text_mask(label, "Bold", 7.0, lx, ly)
            cv.fill(m, col)
    cv.fill(cv.text_mask("VU", "ExtraBoldItalic", 15, px, py - 36), ink, 0.75)

    # pivot hood: a dome on a dark base strip; the needle comes out from under
    # the dome at its inner radius
    hood_r = NEEDLE_INNER + 0.4
    strip_top = py + 5.0
    hood = ImageChops.lighter(cv.ellipse(px, py, hood_r),
                              cv.rrect(fx, strip_top, fw, fy + fh - strip_top, 0))
    hood = ImageChops.multiply(hood, face)
    cv.shadow(hood, 0, -1.0, 1.2, (0, 0, 0, 255), 0.45, clip=face)
    cv.fill(hood, cv.gradient([(0.0, (0x5A, 0x40, 0x24)), (1.0, (0x24, 0x17, 0x0A))],
                              0, py - hood_r, 0, fy + fh))
    cv.inner_shadow(hood, 0, 0.8, 0.5, (0xFF, 0xE4, 0xA8, 255), 0.35)
    cv.fill(cv.ellipse(px, py, 3.0), cv.radial([(0.0, (0xE8, 0xC8, 0x80)),
                                                (1.0, (0x6A, 0x48, 0x14))], px - 1, py - 1, 4))
    label_y = (strip_top + fy + fh) / 2 + 0.6
    cv.fill(cv.text_mask("INPUT", "Bold", 5.4, fx + 20, label_y, tracking=1.2), rgba(CREAM), 0.85)
    cv.fill(cv.text_mask("dB", "Bold", 5.8, fx + fw - 16, label_y), rgba(CREAM), 0.85)

    # glass: depth shadow from the frame and a soft reflection
    cv.inner_shadow(face, 0, 2.5, 3.0, (0x30, 0x1E, 0x08, 255), 0.55)
    glare = cv.polygon([(fx, fy), (fx + fw * 0.55, fy), (fx, fy + fh * 0.75)])
    glare = ImageChops.multiply(glare.filter(ImageFilter.GaussianBlur(6 * cv.k)), face)
    cv.fill(glare, (255, 255, 255, 255), 0.22)


def draw_grille(cv, rng):
    x, y, ww, hh = GRILLE
    frame = cv.rrect(x, y, ww, hh, 10)
    cv.shadow(frame, 0, 1.5, 1.8, (0, 0, 0, 255), 0.6)
    cv.fill(frame, cv.gradient([(0.0, (0xD6, 0xAE, 0x58)), (0.5, (0xA8, 0x7C, 0x2A)),
                                (1.0, (0x5E, 0x40, 0x10))], 0, y, 0, y + hh))
    cv.inner_shadow(frame, 0, 0.7, 0.4, (255, 245, 210, 255), 0.55)
    plate = cv.rrect(x + 4, y + 4, ww - 8, hh - 8, 7)
    cv.fill(plate, texture(brushed_panel(rng), cv))
    cv.fill(plate, (0x30, 0x20, 0x06, 255), 0.25)
    cv.inner_shadow(plate, 0, 1.2, 1.2, (0, 0, 0, 255), 0.6)

    # perforations, staggered rows, showing the cloth behind
    holes = cv.mask()
    d = ImageDraw.Draw(holes)
    pitch, r = 6.0, 1.9
    cols = int((ww - 20) / pitch)
    left = x + (ww - (cols - 1) * pitch - pitch / 2) / 2
    rows = int((hh - 58) / (pitch * 0.866))
    for j in range(rows):
        cy = y + 12 + j * pitch * 0.866
        off = pitch / 2 if j % 2 else 0.0
        for i in range(cols):
            cx = left + off + i * pitch
            d.ellipse([(cx - r) * cv.k, (cy - r) * cv.k, (cx + r) * cv.k, (cy + r) * cv.k],
                      fill=255)
    cv.shadow(holes, 0, 0.35, 0.15, (0xFF, 0xE8, 0xB0, 255), 0.45)
    cv.fill(holes, texture(grille_cloth(rng), cv))
    cv.inner_shadow(holes, 0, 0.7, 0.4, (0, 0, 0, 255), 0.85)

    # maker's badge
    bx, by = x + ww / 2, y + hh - 25
    badge = cv.rrect(bx - 34, by - 10, 68, 20, 10)
    cv.shadow(badge, 0, 1.0, 1.0, (0, 0, 0, 255), 0.7)
    cv.fill(badge, cv.gradient([(0.0, (0xFA, 0xE2, 0x9C)), (0.5, GOLD),
                                (1.0, (0x8E, 0x5E, 0x16))], 0, by - 10, 0, by + 10))
    inner = cv.rrect(bx - 31.5, by - 7.5, 63, 15, 7.5)
    cv.fill(inner, (0x2A, 0x1A, 0x08, 255))
    cv.inner_shadow(inner, 0, 0.8, 0.6, (0, 0, 0, 255), 0.8)
    gold_text(cv, "ZEMBO", "ExtraBoldItalic", 9.0, bx, by + 0.3, tracking=1.6)


# ---------------------------------------------------------------------------
# Preview of the assembled editor at the largest window (scale 2), with the
# widgets the editor draws itself (bar meter, needle) imitated, so that the fit
# of the artwork can be judged on the contact sheet.
# ---------------------------------------------------------------------------
def assembled_preview(images, lit_pads=(), bar_db=-9.0, needle_db=-12.0, bubble_text=None):
    s = 2.0
    cv = Canvas(1500, 1000, 2, unit=s)
    cv.img.paste(images["background.png"].resize(cv.size, Image.BICUBIC), (0, 0))

    def place(name, x, y, w, h):
        im = images[name]
        box = (round(x * s), round(y * s), round(w * s), round(h * s))
        im = im.resize((box[2] * cv.ss, box[3] * cv.ss), Image.BICUBIC)
        cv.img.alpha_composite(im, (box[0] * cv.ss, box[1] * cv.ss))

    for i, (cx, cy) in enumerate(PAD_CENTRES):
        kind = "pressed" if i in lit_pads else "normal"
        place("btn_%s_%d.png" % (kind, i + 1), cx - 47.25, cy - 42.25, PAD_W, PAD_H)
    place("btn_analyse_normal.png", *ANALYSE_RECT)
    place("knob.png", *KNOB_RECT)
    place("resultat_wait.png" if bubble_text is None else "resultat_naked.png", *BUBBLE_RECT)
    if bubble_text:
        font = ImageFont.truetype(os.path.join(RES, FONT_FILE), int(12 * s * cv.ss),
                                  layout_engine=ImageFont.Layout.BASIC)
        tx, ty, tw, th = BUBBLE_TEXT_RECT
        d = ImageDraw.Draw(cv.img)
        d.multiline_text(((tx + tw / 2) * s * cv.ss, (ty + th / 2) * s * cv.ss), bubble_text,
                         font=font, fill=rgba(BUBBLE_INK), anchor="mm", align="center")

    # bar meter
    mx, my, mw, mh = BAR_METER_RECT
    cv.fill(cv.rrect(mx, my, mw, mh, 0.3 * mh), rgba(TRACK))
    frac = min(1.0, max(0.0, (bar_db + 60.0) / 66.0))
    iw = mw - 4
    cv.fill(cv.rrect(mx + 2, my + 2, iw * frac, mh - 4, 0.3 * mh - 1.0),
            cv.gradient([(0.0, METER_LO), (0.7, METER_MID), (1.0, METER_HI)],
                        mx + 2, 0, mx + 2 + iw, 0))
    # needle
    px, py = NEEDLE_PIVOT
    a = needle_angle(needle_db)
    inner = polar(px, py, NEEDLE_INNER, a)
    outer = polar(px, py, NEEDLE_OUTER, a)
    cv.fill(cv.line_mask([(inner[0] + 0.5, inner[1] + 0.5), (outer[0] + 0.5, outer[1] + 0.5)],
                         1.4), (0, 0, 0, 0x25))
    cv.fill(cv.line_mask([inner, outer], 0.9), rgba(NEEDLE))
    return cv.finish()


# ---------------------------------------------------------------------------
# Sounds.  Each sound is synthesised here with numpy (oscillators, envelopes,
# filters), given its room by sox (reverb, fade, peak normalisation to -1 dBFS,
# dither to 16 bits, all in sox's repeatable mode) and encoded by lame as
# MPEG-1 Layer III, 48000 Hz, joint stereo, CBR 320 kbit/s, no CRC, no tag and
# no Xing/Info frame.  At that rate and bit rate every frame is exactly 960
# bytes and carries 1152 samples per channel; an input of (frames - 1) x 1152
# samples makes lame write exactly `frames` frames.
# ---------------------------------------------------------------------------
SR = 48000
MP3_FRAME_BYTES = 960
MP3_FRAME_SAMPLES = 1152
MP3_HEADER = b"\xff\xfb\xe4"       # MPEG-1 L3, no CRC, 320 kbit/s, 48 kHz, no padding
PEAK_DBFS = -1.0

# file name -> frame count (and so byte size: frames x 960)
SOUND_FRAMES = {
    "sample_1.mp3": 55,    # kick
    "sample_2.mp3": 83,    # snare
    "sample_3.mp3": 157,   # riser
    "sample_4.mp3": 60,    # bass stab
    "sample_5.mp3": 155,   # chord stab
    "sample_6.mp3": 153,   # brass hit
    "sample_7.mp3": 21,    # hi-hat
    "sample_8.mp3": 28,    # clap
    "sample_9.mp3": 154,   # crowd "hey!"
    "ringbell.mp3": 143,   # desk bell for the verdict
}


def n_samples(name):
    return (SOUND_FRAMES[name] - 1) * MP3_FRAME_SAMPLES


def timeline(n):
    return np.arange(n, dtype=np.float64) / SR


def attack(t, seconds):
    return np.clip(t / seconds, 0.0, 1.0)


def release_at(t, start, seconds):
    """1 until `start`, then a raised-cosine fall to 0 over `seconds`."""
    x = np.clip((t - start) / seconds, 0.0, 1.0)
    return 0.5 + 0.5 * np.cos(math.pi * x)


def phase_of(freq):
    """Running phase (in cycles) of a frequency curve or constant."""
    return np.cumsum(np.broadcast_to(freq, freq.shape) / SR)


def saw(freq, start_phase=0.0):
    """Band-limited (polyBLEP) sawtooth in [-1, 1] for a frequency curve."""
    dt = np.asarray(freq, dtype=np.float64) / SR
    ph = np.mod(np.cumsum(dt) + start_phase, 1.0)
    y = 2.0 * ph - 1.0
    lo = ph < dt
    t = ph[lo] / dt[lo]
    y[lo] -= t + t - t * t - 1.0
    hi = ph > 1.0 - dt
    t = (ph[hi] - 1.0) / dt[hi]
    y[hi] -= t * t + t + t + 1.0
    return y


def square(freq, start_phase=0.0):
    f = np.asarray(freq, dtype=np.float64)
    return 0.5 * (saw(f, start_phase) - saw(f, start_phase + 0.5))


def biquad(x, kind, f0, q):
    """RBJ cookbook biquad: kind is 'lp', 'hp' or 'bp' (constant 0 dB peak)."""
    w0 = 2 * math.pi * f0 / SR
    cw, sw = math.cos(w0), math.sin(w0)
    alpha = sw / (2 * q)
    if kind == "lp":
        b = [(1 - cw) / 2, 1 - cw, (1 - cw) / 2]
    elif kind == "hp":
        b = [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2]
    else:
        b = [alpha, 0.0, -alpha]
    a0 = 1 + alpha
    b0, b1, b2 = (v / a0 for v in b)
    a1, a2 = -2 * cw / a0, (1 - alpha) / a0
    out = np.empty_like(x)
    x1 = x2 = y1 = y2 = 0.0
    for i, xi in enumerate(x.tolist()):
        yi = b0 * xi + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, xi, y1, yi
        out[i] = yi
    return out


def svf(x, cutoff, q, mode="lp"):
    """Zero-delay state-variable filter with a cutoff curve (Hz per sample)."""
    cutoff = np.broadcast_to(np.asarray(cutoff, dtype=np.float64), x.shape)
    g = np.tan(math.pi * np.clip(cutoff, 10.0, SR * 0.45) / SR).tolist()
    k = 1.0 / q
    ic1 = ic2 = 0.0
    out = np.empty_like(x)
    for i, v0 in enumerate(x.tolist()):
        gi = g[i]
        a1 = 1.0 / (1.0 + gi * (gi + k))
        v3 = v0 - ic2
        v1 = a1 * ic1 + gi * a1 * v3
        v2 = ic2 + gi * v1
        ic1 = 2 * v1 - ic1
        ic2 = 2 * v2 - ic2
        out[i] = v2 if mode == "lp" else v1 if mode == "bp" else v0 - k * v1 - v2
    return out


def resonators(x, formants, bandwidths):
    """Cascade of two-pole resonators with unit gain at 0 Hz; formants is a
    list of frequency curves, one per resonator."""
    y = x
    for fc, bw in zip(formants, bandwidths):
        fc = np.broadcast_to(np.asarray(fc, dtype=np.float64), x.shape)
        r = math.exp(-math.pi * bw / SR)
        c1 = (2 * r * np.cos(2 * math.pi * fc / SR)).tolist()
        c2 = -r * r
        src = y.tolist()
        out = np.empty_like(x)
        y1 = y2 = 0.0
        for i, v in enumerate(src):
            g = 1.0 - c1[i] - c2
            yi = g * v + c1[i] * y1 + c2 * y2
            y2, y1 = y1, yi
            out[i] = yi
        y = out
    return y


def delay(x, seconds):
    d = int(round(seconds * SR))
    out = np.zeros_like(x)
    if d < len(x):
        out[d:] = x[:len(x) - d]
    return out


def ping_pong(left, right, seconds, feedback, repeats, tone_hz=3500.0):
    """Echoes bouncing between the channels, each repeat darker and softer."""
    l_out, r_out = left.copy(), right.copy()
    src = 0.5 * (left + right)
    gain = 1.0
    for i in range(1, repeats + 1):
        gain *= feedback
        src = biquad(src, "lp", tone_hz, 0.6)
        echo = delay(src, seconds * i) * gain
        if i % 2:
            r_out += echo
        else:
            l_out += echo
    return l_out, r_out


def pan(x, position):
    """Constant-power pan, position -1 (left) .. +1 (right)."""
    a = (position + 1) * math.pi / 4
    return x * math.cos(a), x * math.sin(a)


def kick(n, rng):
    t = timeline(n)
    freq = 47.0 + 125.0 * np.exp(-t / 0.032) + 260.0 * np.exp(-t / 0.004)
    body = np.sin(2 * math.pi * phase_of(freq))
    body *= attack(t, 0.0008) * np.exp(-t / 0.30) * release_at(t, 0.75, 0.4)
    click = biquad(rng.standard_normal(n) * np.exp(-t / 0.0025), "hp", 1800.0, 0.7)
    x = np.tanh(1.8 * (body + 0.35 * click)) / math.tanh(1.8)
    return x, x.copy()


def snare(n, rng):
    t = timeline(n)
    f = 178.0 + 30.0 * np.exp(-t / 0.02)
    tone = (np.sin(2 * math.pi * phase_of(f)) * np.exp(-t / 0.055)
            + 0.45 * np.sin(2 * math.pi * phase_of(f * 1.78)) * np.exp(-t / 0.035))
    chans = []
    shared = rng.standard_normal(n)
    for _ in range(2):
        nz = 0.8 * shared + 0.6 * rng.standard_normal(n)
        nz = biquad(nz, "hp", 1400.0, 0.7) + 0.6 * biquad(nz, "bp", 5200.0, 0.9)
        env = attack(t, 0.001) * (0.75 * np.exp(-t / 0.10) + 0.25 * np.exp(-t / 0.26))
        chans.append(np.tanh(1.4 * (0.8 * tone + 0.9 * nz * env)))
    return chans[0], chans[1]


def riser(n, rng):
    t = timeline(n)
    rise = 3.15
    u = np.clip(t / rise, 0.0, 1.0)
    gate = release_at(t, rise, 0.025)
    swell = u ** 2.2 * gate
    stutter = 0.75 + 0.25 * np.cos(2 * math.pi * np.cumsum(3.0 + 13.0 * u ** 2) / SR)
    pitch = 110.0 * 2 ** (3.0 * u ** 1.4)
    chans = []
    for side, detunes in ((0, (-0.11, 0.0, 0.07)), (1, (-0.07, 0.0, 0.11))):
        nz = svf(rng.standard_normal(n), 250.0 * (36.0 ** u), 2.2, "bp")
        synth = sum(saw(pitch * 2 ** (d / 12), 0.31 * i + 0.2 * side)
                    for i, d in enumerate(detunes)) / 3
        synth = svf(synth, 400.0 + 7000.0 * u ** 1.5, 0.9)
        chans.append((0.55 * synth + 0.9 * nz) * swell * stutter)
    return chans[0], chans[1]


def bass_stab(n, rng):
    t = timeline(n)
    f0 = 65.41                                    # C2
    osc = (saw(np.full(n, f0)) + saw(np.full(n, f0 * 1.006), 0.37)
           + 0.8 * square(np.full(n, f0 / 2), 0.1)) / 2.8
    cutoff = 160.0 + 3200.0 * np.exp(-t / 0.085)
    x = svf(osc, cutoff, 3.2)
    x *= attack(t, 0.003) * np.exp(-t / 0.55) * release_at(t, 0.55, 0.35)
    x = np.tanh(2.2 * x) / math.tanh(2.2)
    return x, x.copy()


def chord_stab(n, rng):
    t = timeline(n)
    notes = [130.81, 155.56, 196.00, 233.08, 293.66]     # C minor 9
    env = attack(t, 0.002) * np.exp(-t / 0.16) * release_at(t, 0.32, 0.12)
    cutoff = 450.0 + 5200.0 * np.exp(-t / 0.10)
    chans = []
    for side, cents in ((0, -7.0), (1, 7.0)):
        osc = sum(saw(np.full(n, f * 2 ** (cents / 1200)), 0.13 * i + 0.5 * side)
                  + saw(np.full(n, f * 2 ** (-cents / 2400)), 0.29 * i)
                  for i, f in enumerate(notes)) / 10
        chans.append(svf(osc, cutoff, 1.3) * env)
    left, right = ping_pong(chans[0], chans[1], 0.375, 0.55, 8)
    return left, right


def brass(n, rng):
    t = timeline(n)
    notes = [(233.08, -0.55), (293.66, 0.35), (349.23, -0.2), (466.16, 0.6)]   # B flat
    left = np.zeros(n)
    right = np.zeros(n)
    hold, fall = 1.35, 0.45
    for vi, (f, position) in enumerate(notes):
        for player, cents in enumerate((-6.0, 5.0)):
            onset = 0.004 * ((vi * 3 + player * 5) % 7)
            tt = np.clip(t - onset, 0.0, None)
            vib = 1.0 + 0.004 * np.sin(2 * math.pi * 5.6 * tt + vi) * np.clip((tt - 0.25) / 0.3, 0, 1)
            drop = 2 ** (-5.0 / 12 * np.clip((tt - hold) / fall, 0, 1) ** 2)
            freq = f * 2 ** (cents / 1200) * vib * drop
            env = (attack(tt, 0.045) * (0.82 + 0.35 * np.exp(-tt / 0.06))
                   * release_at(tt, hold + fall * 0.55, fall * 0.6) * (t >= onset))
            tone = saw(freq, 0.17 * vi + 0.41 * player)
            tone = svf(tone, 350.0 + 3800.0 * env ** 1.6, 0.8)
            l, r = pan(tone * env, position + (0.15 if player else -0.15))
            left += l
            right += r
    return left, right


def hihat(n, rng):
    t = timeline(n)
    metal = sum(square(np.full(n, f), 0.07 * i)
                for i, f in enumerate((205.3, 304.4, 369.6, 522.7, 540.0, 800.0))) / 6
    chans = []
    shared = rng.standard_normal(n)
    for side in range(2):
        x = 0.7 * metal + 0.35 * shared + 0.3 * rng.standard_normal(n)
        x = biquad(biquad(x, "bp", 10000.0, 0.9), "hp", 7000.0, 0.7)
        env = attack(t, 0.0005) * (0.7 * np.exp(-t / 0.045) + 0.3 * np.exp(-t / 0.11))
        chans.append(x * env * release_at(t, 0.38, 0.08))
    return chans[0], chans[1]


def clap(n, rng):
    t = timeline(n)
    shared = rng.standard_normal(n)
    chans = []
    for side, offsets in ((0, (0.0, 0.0095, 0.0195, 0.031)), (1, (0.0012, 0.0105, 0.0205, 0.0318))):
        nz = 0.8 * shared + 0.6 * rng.standard_normal(n)
        nz = biquad(biquad(nz, "bp", 1150.0, 1.1), "hp", 600.0, 0.7)
        env = np.zeros(n)
        for k, off in enumerate(offsets):
            tt = t - off
            burst = np.where(tt >= 0, np.exp(-np.clip(tt, 0, None) / (0.0045 if k < 3 else 0.13)), 0.0)
            env = np.maximum(env, burst * (0.8 if k < 3 else 1.0))
        chans.append(nz * env * release_at(t, 0.45, 0.15))
    return chans[0], chans[1]


def hey(n, rng):
    """A small crowd shouting "hey!": glottal buzz and breath through moving
    vocal-tract formants, from /h/ through /e/ to the /i/ off-glide."""
    voices = [  # f0, onset (s), pan, formant scale, level
        (128.0, 0.000, -0.6, 1.00, 1.0),
        (152.0, 0.012, 0.45, 1.02, 0.9),
        (112.0, 0.021, 0.15, 0.96, 0.85),
        (215.0, 0.007, -0.25, 1.14, 0.8),
        (238.0, 0.017, 0.7, 1.17, 0.75),
    ]
    dur = 0.42
    left = np.zeros(n)
    right = np.zeros(n)
    m = int(0.5 * SR)
    for f0, onset, position, fs, level in voices:
        tt = timeline(m)
        u = np.clip(tt / dur, 0.0, 1.0)
        glide = np.clip((tt - 0.22) / 0.16, 0.0, 1.0)
        contour = 1.0 + 0.14 * np.sin(math.pi * np.clip(tt / 0.16, 0, 1)) - 0.16 * u
        freq = f0 * contour * (1.0 + 0.006 * rng.standard_normal(m).cumsum() / math.sqrt(m))
        buzz = biquad(saw(freq, rng.random()), "lp", 6000.0, 0.6)
        breath = biquad(rng.standard_normal(m), "hp", 500.0, 0.7)
        voicing = np.clip((tt - 0.045) / 0.03, 0.0, 1.0)
        src = (buzz * voicing * (0.9 + 0.1 * voicing)
               + breath * (0.35 * (1.0 - voicing) + 0.04))
        f1 = fs * (600.0 + (300.0 - 600.0) * glide)
        f2 = fs * (1850.0 + (2250.0 - 1850.0) * glide)
        f3 = fs * (2550.0 + (2950.0 - 2550.0) * glide)
        f4 = np.full(m, fs * 3500.0)
        f5 = np.full(m, fs * 4500.0)
        voice = resonators(src, [f1, f2, f3, f4, f5], [90.0, 110.0, 160.0, 250.0, 300.0])
        env = attack(tt, 0.03) * release_at(tt, dur - 0.12, 0.12)
        voice = np.tanh(2.5 * voice * env / (np.max(np.abs(voice)) + 1e-9)) * level
        placed = np.zeros(n)
        start = int(onset * SR)
        placed[start:start + m] = voice[:n - start]
        l, r = pan(placed, position)
        left += l
        right += r
    return ping_pong(left, right, 0.3, 0.42, 8, tone_hz=2800.0)


def bell(n, rng):
    """A desk bell: inharmonic partials, each a beating pair, and a strike."""
    t = timeline(n)
    f0 = 1568.0                                      # G6
    partials = [(1.0, 1.0, 2.4), (2.76, 0.55, 1.3), (5.40, 0.28, 0.65),
                (8.93, 0.16, 0.35), (13.34, 0.08, 0.2)]
    chans = []
    for side in range(2):
        x = np.zeros(n)
        for i, (ratio, amp, decay) in enumerate(partials):
            beat = 1.3 + 0.9 * i + 0.4 * side
            f = f0 * ratio
            x += amp * np.exp(-t / decay) * (
                np.sin(2 * math.pi * f * t + 0.7 * i + side)
                + 0.6 * np.sin(2 * math.pi * (f + beat) * t + 1.3 * i))
        strike = biquad(rng.standard_normal(n) * np.exp(-t / 0.003), "hp", 3000.0, 0.7)
        x = (x / 1.6 + 0.5 * strike) * attack(t, 0.0005) * release_at(t, n / SR - 0.5, 0.5)
        chans.append(x)
    return chans[0], chans[1]


# name -> (synth, sox effects applied before the fade and normalisation)
SOUNDS = {
    "sample_1.mp3": (kick, []),
    "sample_2.mp3": (snare, ["reverb", "35", "60", "45", "80", "6", "-6"]),
    "sample_3.mp3": (riser, ["reverb", "75", "40", "100", "100", "20", "-2"]),
    "sample_4.mp3": (bass_stab, []),
    "sample_5.mp3": (chord_stab, ["reverb", "60", "50", "90", "100", "15", "-4"]),
    "sample_6.mp3": (brass, ["reverb", "55", "45", "85", "100", "18", "-5"]),
    "sample_7.mp3": (hihat, ["reverb", "20", "50", "25", "60", "0", "-10"]),
    "sample_8.mp3": (clap, ["reverb", "40", "50", "40", "80", "5", "-5"]),
    "sample_9.mp3": (hey, ["reverb", "50", "55", "70", "100", "10", "-4"]),
    "ringbell.mp3": (bell, ["reverb", "45", "40", "60", "100", "5", "-8"]),
}


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)


def mp3_frames(data):
    """Split an MP3 stream into frames; every frame must be a 960-byte
    MPEG-1 Layer III frame at 320 kbit/s, 48 kHz, without CRC or padding."""
    frames = []
    pos = 0
    while pos < len(data):
        if data[pos:pos + 3] != MP3_HEADER:
            raise ValueError("no 320 kbit/s 48 kHz frame header at byte %d" % pos)
        mode = data[pos + 3] >> 6
        if mode != 1:
            raise ValueError("frame at byte %d is not joint stereo" % pos)
        frames.append(data[pos:pos + MP3_FRAME_BYTES])
        pos += MP3_FRAME_BYTES
    if frames and len(frames[-1]) != MP3_FRAME_BYTES:
        raise ValueError("truncated last frame")
    return frames


def build_sound(name, tmp):
    synth, effects = SOUNDS[name]
    n = n_samples(name)
    rng = np.random.default_rng(zlib.crc32(name.encode("ascii")))
    left, right = synth(n, rng)
    left, right = np.asarray(left)[:n], np.asarray(right)[:n]
    peak = max(np.max(np.abs(left)), np.max(np.abs(right)))
    dry = np.empty(2 * n, dtype="<f4")
    dry[0::2] = left / peak * 0.5           # headroom for the reverb
    dry[1::2] = right / peak * 0.5
    raw = os.path.join(tmp, name + ".f32")
    wav = os.path.join(tmp, name + ".wav")
    mp3 = os.path.join(tmp, name)
    dry.tofile(raw)
    # Normalise to the target peak; if the encoded file decodes hotter than
    # half a dB under full scale, lower the gain by the overshoot and encode
    # again.
    target = PEAK_DBFS
    for _ in range(6):
        run(["sox", "-R", "-V1", "-t", "f32", "-r", str(SR), "-c", "2", raw,
             "-t", "wav", "-b", "16", "-e", "signed-integer", wav]
            + effects
            + ["trim", "0", "%ds" % n, "fade", "t", "0", "%ds" % n, "0.02",
               "gain", "-n", "%.2f" % target])
        run(["lame", "--quiet", "--cbr", "-b", "320", "-m", "j", "-t", "--noreplaygain",
             "-q", "0", "--resample", "48", wav, mp3])
        peak = decoded_peak_dbfs(mp3, tmp)
        if peak <= PEAK_DBFS + 0.5:
            break
        target -= max(0.25, peak - PEAK_DBFS)
    with open(mp3, "rb") as f:
        data = f.read()
    frames = mp3_frames(data)
    want = SOUND_FRAMES[name]
    if len(frames) < want:
        raise RuntimeError("%s: lame wrote %d frames, %d wanted" % (name, len(frames), want))
    data = b"".join(frames[:want])
    with open(os.path.join(RES, name), "wb") as f:
        f.write(data)


def decoded_peak_dbfs(mp3, tmp):
    out = os.path.join(tmp, "decoded.wav")
    run(["lame", "--quiet", "--decode", mp3, out])
    with wave.open(out, "rb") as w:
        pcm = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    os.remove(out)
    peak = max(1, int(np.max(np.abs(pcm.astype(np.int32)))))
    return 20 * math.log10(peak / 32768.0)


def build_sounds():
    tmp = tempfile.mkdtemp(prefix="verdicto-assets-")
    try:
        for name in SOUND_FRAMES:
            build_sound(name, tmp)
    finally:
        shutil.rmtree(tmp)


# ---------------------------------------------------------------------------
# Images: draw, check and save
# ---------------------------------------------------------------------------
def draw_images():
    images = {"background.png": draw_background(),
              "btn_analyse_normal.png": draw_analyse(False),
              "btn_analyse_pressed.png": draw_analyse(True)}
    for n in range(1, 10):
        images["btn_normal_%d.png" % n] = draw_pad(n, False)
        images["btn_pressed_%d.png" % n] = draw_pad(n, True)
    images["knob.png"] = draw_knob()
    images["logo.png"] = draw_logo()
    images["resultat_naked.png"] = draw_bubble(False)
    images["resultat_wait.png"] = draw_bubble(True)
    return images


def save_png(img, path):
    assert img.mode == "RGBA"
    img.save(path, "PNG", compress_level=9)
    with open(path, "rb") as f:
        head = f.read(33)
    w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", head[16:29])
    if (head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR" or (w, h) != img.size
            or depth != 8 or colour != 6 or interlace != 0):
        raise RuntimeError("%s is not an 8-bit RGBA, non-interlaced PNG" % path)


def build_images():
    images = draw_images()
    for name, img in images.items():
        if img.size != IMAGE_SIZES[name]:
            raise RuntimeError("%s drawn at %s, %s wanted" % (name, img.size, IMAGE_SIZES[name]))
        save_png(img, os.path.join(RES, name))
    return images


def load_images():
    return {name: Image.open(os.path.join(RES, name)).convert("RGBA") for name in IMAGE_SIZES}


# ---------------------------------------------------------------------------
# Contact sheet: every image, labelled, on a checkerboard that shows its
# transparency, plus the images assembled as the editor shows them.
# ---------------------------------------------------------------------------
def checkerboard(size, cell=10):
    w, h = size
    yy, xx = np.mgrid[0:h, 0:w]
    on = ((xx // cell + yy // cell) % 2).astype(bool)
    a = np.empty((h, w, 4), dtype=np.uint8)
    a[...] = (0x4A, 0x44, 0x3E, 255)
    a[on] = (0x5C, 0x55, 0x4E, 255)
    return Image.fromarray(a, "RGBA")


def build_contact_sheet(images):
    sheet_w, margin, gap = 1940, 40, 24
    label_font = inter("SemiBold", 17)
    note_font = inter("Regular", 15)
    title_font = inter("ExtraBoldItalic", 34)
    ink, dim = (0xF2, 0xE6, 0xCC, 255), (0xB8, 0xA8, 0x88, 255)

    def tile(name, scale=1.0, note=None):
        img = images[name]
        size = (int(img.width * scale), int(img.height * scale))
        if scale == 1.0:
            shown = img
        elif scale > 1.0:
            shown = img.resize(size, Image.NEAREST)
        else:
            shown = downsample(img, size)
        note_text = "%d x %d px%s" % (img.width, img.height, "  " + note if note else "")
        width = int(max(shown.width, label_font.getlength(name), note_font.getlength(note_text)))
        t = Image.new("RGBA", (width, shown.height + 48), (0, 0, 0, 0))
        back = checkerboard(shown.size)
        back.alpha_composite(shown)
        t.paste(back, (0, 0))
        d = ImageDraw.Draw(t)
        d.text((0, shown.height + 8), name, font=label_font, fill=ink)
        d.text((0, shown.height + 29), note_text, font=note_font, fill=dim)
        return t

    preview = assembled_preview(images, lit_pads=(4,), bar_db=-9.0, needle_db=-12.0)
    preview_t = Image.new("RGBA", (750, 548), (0, 0, 0, 0))
    preview_t.paste(downsample(preview, (750, 500)), (0, 0))
    d = ImageDraw.Draw(preview_t)
    d.text((0, 508), "assembled as the editor draws them", font=label_font, fill=ink)
    d.text((0, 529), "pad 5 lit; bar meter and needle imitated; shown at 50 %",
           font=note_font, fill=dim)

    rows = [
        [tile("background.png", 0.5, "(shown at 50 %)"), preview_t],
        [tile("logo.png"), tile("resultat_wait.png"), tile("resultat_naked.png")],
        [tile("btn_analyse_normal.png"), tile("btn_analyse_pressed.png"), tile("knob.png"),
         tile("knob.png", 4.0, "(shown at 400 %)")],
        [tile("btn_normal_%d.png" % n) for n in range(1, 10)],
        [tile("btn_pressed_%d.png" % n) for n in range(1, 10)],
    ]
    head_h = 90
    height = head_h + sum(max(t.height for t in row) for row in rows) + gap * len(rows) + margin
    sheet = Image.new("RGBA", (sheet_w, height), (0x24, 0x1A, 0x10, 255))
    d = ImageDraw.Draw(sheet)
    d.text((margin, 28), "Verdicto \u2014 embedded artwork", font=title_font, fill=rgba(GOLD))
    d.text((margin + title_font.getlength("Verdicto \u2014 embedded artwork") + 24, 44),
           "25 images, drawn by scripts/generate_assets.py", font=note_font, fill=dim)
    y = head_h
    for row in rows:
        x = margin
        for t in row:
            sheet.alpha_composite(t, (x, y))
            x += t.width + gap
        y += max(t.height for t in row) + gap
    os.makedirs(DOCS, exist_ok=True)
    path = os.path.join(DOCS, "assets-contact-sheet.png")
    sheet.convert("RGB").save(path, "PNG", compress_level=9)


# ---------------------------------------------------------------------------
def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--only", choices=["images", "font", "sounds", "sheet"],
                        help="rebuild one group of assets only")
    args = parser.parse_args()
    os.makedirs(RES, exist_ok=True)
    todo = [args.only] if args.only else ["font", "images", "sounds", "sheet"]
    images = None
    if "font" in todo:
        build_font()
    if "images" in todo:
        images = build_images()
    if "sounds" in todo:
        build_sounds()
    if "sheet" in todo:
        build_contact_sheet(images or load_images())

    print("%-28s %9s" % ("file", "bytes"))
    names = [FONT_FILE] + sorted(IMAGE_SIZES) + sorted(SOUND_FRAMES)
    for name in sorted(names, key=lambda n: n.replace(".", "_").encode("ascii")):
        path = os.path.join(RES, name)
        if os.path.exists(path):
            print("%-28s %9d" % (name, os.path.getsize(path)))


if __name__ == "__main__":
    main()
