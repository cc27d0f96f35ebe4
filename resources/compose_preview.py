#!/usr/bin/env python3
"""Composes whole-window previews from the committed bitmaps, as the editor draws them.

Every control of the window and of the preset strip is drawn at its rectangle
with a chosen frame over bitmap 128. Writes PNG files to a folder (default
/tmp/tyx27-preview): one per state plus enlarged crops, for looking at seams.

    python3 resources/compose_preview.py [OUT_DIR]
"""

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


def load(bid, cache={}):
    if bid not in cache:
        cache[bid] = Image.open(os.path.join(BITMAPS, "%d.bmp" % bid)).convert("RGB")
    return cache[bid]


def compose(pick_frame):
    """pick_frame(index, bitmap, frames) -> frame to show."""
    img = load(128).copy()
    controls = WINDOW_CONTROLS + STRIP_CONTROLS
    for i, (bid, x, y, fh, frames) in enumerate(controls):
        strip = load(bid)
        assert strip.height == fh * frames, bid
        k = pick_frame(i, bid, frames)
        img.paste(strip.crop((0, k * fh, strip.width, (k + 1) * fh)), (x, y))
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


def with_texts(img, name, controller):
    d = ImageDraw.Draw(img)
    f = ImageFont.truetype(FONT, 9)
    d.text(NAME_FIELD_CENTRE, name, font=f, fill=TEXT_COLOUR, anchor="mm")
    d.text(CONTROLLER_DISPLAY_CENTRE, controller, font=f, fill=TEXT_COLOUR, anchor="mm")
    return img


def about_view():
    img = load(129).copy()
    ImageDraw.Draw(img).text(VERSION_AT, "v.1.6.0", font=ImageFont.truetype(FONT, 11),
                             fill=(255, 255, 255))
    return img


def enlarged(img, box, scale):
    crop = img.crop(box)
    return crop.resize((crop.width * scale, crop.height * scale), Image.NEAREST)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/tyx27-preview"
    os.makedirs(out, exist_ok=True)
    for name, pick in (("first", first), ("last", last), ("mixed", mixed)):
        img = compose(pick)
        if pick is mixed:
            with_texts(img, "Stereo Slapback", "not assigned")
        img.save(os.path.join(out, "window-%s.png" % name))
        img.resize((img.width * 2, img.height * 2), Image.LANCZOS).save(
            os.path.join(out, "window-%s-x2.png" % name))
        for part, box in (("left", (0, 0, 292, 171)), ("centre", (286, 0, 584, 171)),
                          ("right", (578, 0, 875, 171))):
            enlarged(img, box, 4).save(os.path.join(out, "%s-%s-x4.png" % (name, part)))
    about = about_view()
    about.save(os.path.join(out, "about.png"))
    about.resize((about.width * 2, about.height * 2), Image.LANCZOS).save(
        os.path.join(out, "about-x2.png"))
    print(out)


if __name__ == "__main__":
    main()
