"""Checks that a figure image may stand in for an earlier rendering of the same figure.

Usage: image_rule.py PREVIOUS_IMAGE NEW_IMAGE   (exits 0 when the rule holds, 1 with the reasons, else 2)

The rule: both images have the same size and channels; every pixel that differs lies within 2 px (in both
directions) of a band boundary of the previous image; every colour of a solid area (a pixel whose 3 x 3
neighbourhood is one colour) of either image is a colour of the other; and every dark grey pixel of either
image (red, green and blue equal and below 128: axes, ticks and the cores of texts) is the same in both,
but where a band's own edge pixel covers it (the 3-D figure's layers overlap its axis lines). A
band boundary is a coloured (not grey, not white) pixel of the previous image with a 4-neighbour of another
colour. Band edges may so move by a pixel of antialiasing, while a band colour, a tick or a text that
changes does not pass. (A band thinner than three pixels may be solid in one rendering and not in the
other, so the solid colours of one are looked for among all colours of the other.)"""

import sys

import numpy
from PIL import Image

REACH = 2  # px, in both directions


def pixels(path):
    with Image.open(path) as image:
        return image.mode, numpy.asarray(image.convert("RGBA"), dtype=numpy.uint8)


def grown(mask, reach):
    """The mask grown by `reach` pixels in every direction (a square neighbourhood)."""
    out = mask.copy()
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            shifted = numpy.zeros_like(mask)
            ys = slice(max(dy, 0), mask.shape[0] + min(dy, 0))
            yd = slice(max(-dy, 0), mask.shape[0] + min(-dy, 0))
            xs = slice(max(dx, 0), mask.shape[1] + min(dx, 0))
            xd = slice(max(-dx, 0), mask.shape[1] + min(-dx, 0))
            shifted[yd, xd] = mask[ys, xs]
            out |= shifted
    return out


def packed(image):
    return image.astype(numpy.uint32) @ numpy.array([1 << 24, 1 << 16, 1 << 8, 1], dtype=numpy.uint32)


def grey(image, below=255):
    r, g, b = (image[..., i].astype(int) for i in range(3))
    return (r == g) & (g == b) & (r < below)


def band_boundary(image):
    colour = packed(image)
    differs = numpy.zeros(colour.shape, dtype=bool)
    differs[:, 1:] |= colour[:, 1:] != colour[:, :-1]
    differs[:, :-1] |= colour[:, :-1] != colour[:, 1:]
    differs[1:, :] |= colour[1:, :] != colour[:-1, :]
    differs[:-1, :] |= colour[:-1, :] != colour[1:, :]
    return differs & ~grey(image) & ~(colour == 0xFFFFFFFF)


def solid_colours(image):
    colour = packed(image)
    core = colour[1:-1, 1:-1]
    solid = numpy.ones(core.shape, dtype=bool)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            solid &= colour[1 + dy:colour.shape[0] - 1 + dy, 1 + dx:colour.shape[1] - 1 + dx] == core
    return set(numpy.unique(core[solid]).tolist())


def problems(previous_path, new_path):
    (old_mode, old), (new_mode, new) = pixels(previous_path), pixels(new_path)
    if old.shape != new.shape or old_mode != new_mode:
        return [f"{new_path}: size or channels differ: {old_mode} {old.shape} against {new_mode} {new.shape}"]
    found = []
    changed = (old != new).any(axis=2)
    boundary = band_boundary(old)
    allowed = grown(boundary, REACH)
    stray = changed & ~allowed
    if stray.any():
        ys, xs = numpy.nonzero(stray)
        found.append(f"{len(ys)} changed pixels away from band boundaries (first at x {xs[0]}, y {ys[0]})")
    texts = (grey(old, 128) | grey(new, 128)) & changed & ~grown(boundary, 1)
    if texts.any():
        ys, xs = numpy.nonzero(texts)
        found.append(f"{len(ys)} dark grey pixels (axes, ticks, texts) changed (first at x {xs[0]}, y {ys[0]})")
    old_colours, new_colours = set(numpy.unique(packed(old)).tolist()), set(numpy.unique(packed(new)).tolist())
    gone, added = solid_colours(old) - new_colours, solid_colours(new) - old_colours
    if gone or added:
        found.append(f"colours of solid areas differ: {len(gone)} gone, {len(added)} new "
                     f"({', '.join(f'{c:08x}' for c in sorted(gone | added)[:4])})")
    return [f"{new_path}: {reason}" for reason in found]


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    reasons = problems(sys.argv[1], sys.argv[2])
    for reason in reasons:
        print(reason)
    sys.exit(1 if reasons else 0)
