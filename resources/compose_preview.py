#!/usr/bin/env python3
"""Composes whole-window previews from the committed bitmaps, as the editor draws them.

Every control of the window and of the preset strip is drawn at its device
rectangle with a chosen frame over bitmap 128, at each density (100 %, 150 %,
200 %). Writes PNG files to a folder (default /tmp/tyx27-preview), one folder
per density: one picture per state plus enlarged crops, for looking at seams.

    python3 resources/compose_preview.py [OUT_DIR]
"""

import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
BITMAPS = os.path.join(HERE, "bitmaps")

# Window controls in creation order: bitmap, left, top, frame height, frames.
WINDOW_CONTROLS = [
    (130, 162, 29, 36, 101), (130, 209, 29, 36, 101), (131, 162, 93, 36, 101),
    (131, 209, 93, 36, 101), (132, 486, 29, 36, 101), (133, 440, 28, 37, 101),
    (134, 533, 29, 36, 101), (135, 392, 93, 37, 101), (136, 439, 93, 37, 101),
    (137, 486, 93, 37, 101), (137, 532, 93, 37, 101), (138, 600, 29, 36, 101),
    (139, 672, 29, 36, 101), (139, 719, 29, 36, 101), (139, 766, 29, 36, 101),
    (140, 599, 93, 36, 101), (141, 646, 93, 36, 101), (142, 758, 93, 36, 101),
    (143, 805, 93, 36, 101), (144, 814, 44, 22, 2), (149, 67, 70, 20, 2),
    (145, 258, 54, 20, 2), (146, 258, 118, 20, 2), (147, 258, 27, 20, 2),
    (148, 258, 91, 20, 2), (150, 87, 25, 13, 2), (150, 87, 89, 13, 2),
    (153, 122, 25, 13, 3), (153, 122, 89, 13, 3), (151, 321, 89, 12, 2),
    (154, 397, 25, 11, 3), (154, 397, 55, 11, 3), (152, 721, 89, 12, 2),
    (152, 721, 120, 12, 2), (158, 382, 19, 25, 2), (157, 585, 19, 25, 2),
    (159, 657, 18, 35, 2), (160, 290, 82, 26, 2), (155, 584, 83, 26, 2),
    (161, 697, 82, 26, 2), (165, 298, 26, 16, 13), (164, 314, 26, 16, 11),
    (164, 330, 26, 16, 11), (164, 347, 26, 16, 11), (163, 311, 40, 2, 2),
    (163, 327, 40, 2, 2), (163, 343, 40, 2, 2), (166, 311, 30, 8, 2),
    (166, 327, 30, 8, 2), (166, 344, 30, 8, 2), (168, 91, 50, 19, 2),
    (167, 127, 50, 19, 2), (170, 91, 114, 19, 2), (169, 128, 114, 19, 2),
    (172, 305, 114, 19, 2), (171, 341, 114, 19, 2), (174, 370, 81, 56, 5),
    (173, 43, 23, 45, 21), (173, 43, 87, 45, 21),
]

# Preset strip controls with a bitmap of their own: bitmap, left, top, frame height, frames.
STRIP_CONTROLS = [
    (995, 342, 156, 13, 5), (990, 87, 156, 15, 3), (991, 36, 156, 15, 3),
    (992, 53, 156, 13, 3), (990, 179, 156, 15, 3), (991, 116, 156, 15, 3),
    (993, 134, 156, 13, 3), (990, 423, 156, 15, 3), (991, 390, 156, 15, 3),
    (990, 488, 156, 15, 3), (991, 454, 156, 15, 3), (998, 790, 155, 16, 3),
    (990, 660, 156, 15, 3), (991, 612, 156, 15, 3), (994, 630, 156, 13, 3),
    (999, 815, 155, 16, 3),
]


DENSITIES = (100, 150, 200)


def R(v):
    """The rounding rule of platform/gui/device_scale.h and make_bitmaps.py."""
    return math.ceil(v - 0.5)


def device(v, density):
    return R(v * density / 100)


def load(bid, density, cache={}):
    key = (bid, density)
    if key not in cache:
        name = "%d.bmp" % bid if density == 100 else "%d/%d.png" % (density, bid)
        cache[key] = Image.open(os.path.join(BITMAPS, name)).convert("RGB")
    return cache[key]


def compose(pick_frame, density):
    """pick_frame(index, bitmap, frames) -> frame to show."""
    img = load(128, density).copy()
    controls = WINDOW_CONTROLS + STRIP_CONTROLS
    for i, (bid, x, y, fh, frames) in enumerate(controls):
        strip = load(bid, density)
        fh = device(fh, density)
        assert strip.height == fh * frames, bid
        k = pick_frame(i, bid, frames)
        img.paste(strip.crop((0, k * fh, strip.width, (k + 1) * fh)),
                  (device(x, density), device(y, density)))
    return img


def first(_i, _bid, _frames):
    return 0


def last(_i, _bid, _frames):
    return _frames - 1


def mixed(i, bid, frames):
    if frames == 101:
        return (i * 37 + 13) % 101
    if bid == 165:
        return 11
    if bid == 164:
        return (1 + i) % 11
    if bid == 173:
        return (14, 18)[i % 2]
    return i % frames


# Text the editor draws itself, with a stand-in font: where, what, size, colour.
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
NAME_FIELD_CENTRE = (266, 163)
CONTROLLER_DISPLAY_CENTRE = (737, 163)
TEXT_COLOUR = (36, 36, 32)
VERSION_AT = (740, 70)


def with_texts(img, name, controller, density):
    d = ImageDraw.Draw(img)
    f = ImageFont.truetype(FONT, device(9, density))
    s = density / 100
    for (x, y), t in ((NAME_FIELD_CENTRE, name), (CONTROLLER_DISPLAY_CENTRE, controller)):
        d.text((x * s, y * s), t, font=f, fill=TEXT_COLOUR, anchor="mm")
    return img


def about_view(density):
    img = load(129, density).copy()
    at = (device(VERSION_AT[0], density), device(VERSION_AT[1], density))
    ImageDraw.Draw(img).text(at, "v.1.6.0", font=ImageFont.truetype(FONT, device(11, density)),
                             fill=(255, 255, 255))
    return img


def enlarged(img, box, scale):
    crop = img.crop(box)
    return crop.resize((crop.width * scale, crop.height * scale), Image.NEAREST)


# Crops in 100 % coordinates: whole thirds of the window, and close-ups of details.
PARTS = (("left", (0, 0, 292, 171)), ("centre", (286, 0, 584, 171)),
         ("right", (578, 0, 875, 171)))
DETAILS = (("knobs", (150, 15, 290, 142)), ("switches", (30, 15, 160, 142)),
           ("display", (286, 15, 400, 142)), ("strip", (0, 150, 520, 171)),
           ("strip-right", (500, 150, 875, 171)))


def device_box(box, density):
    return tuple(device(v, density) for v in box)


def write_density(out, density):
    """Whole windows at the density, each third and each detail enlarged so that one
    100 % pixel becomes four screen pixels."""
    folder = os.path.join(out, str(density))
    os.makedirs(folder, exist_ok=True)
    zoom = 400 // density if density != 150 else None
    for name, pick in (("first", first), ("last", last), ("mixed", mixed)):
        img = compose(pick, density)
        if pick is mixed:
            with_texts(img, "Stereo Slapback", "not assigned", density)
        img.save(os.path.join(folder, "window-%s.png" % name))
        for part, box in PARTS + (DETAILS if pick is mixed else ()):
            crop = img.crop(device_box(box, density))
            if zoom:
                crop = crop.resize((crop.width * zoom, crop.height * zoom), Image.NEAREST)
            else:  # 150 %: shown as it is, and twice (3 screen pixels a 100 % pixel)
                crop.resize((crop.width * 2, crop.height * 2), Image.NEAREST).save(
                    os.path.join(folder, "%s-%s-x2.png" % (name, part)))
            crop.save(os.path.join(folder, "%s-%s%s.png" % (name, part, "-x%d" % zoom
                                                             if zoom else "")))
    about_view(density).save(os.path.join(folder, "about.png"))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/tyx27-preview"
    for density in DENSITIES:
        write_density(out, density)
    print(out)


if __name__ == "__main__":
    main()
