"""Finds a text, as an independent shaper sets it, on a rendered page.

Usage: compare_shaping.py PAGE.png FONT_FILE SIZE_PX TEXT...

For each TEXT, hb-view sets it in FONT_FILE at SIZE_PX pixels per em twice: with OpenType shaping (joining forms,
conjuncts, reordering, right-to-left runs) and with HarfBuzz's fallback shaper, which maps each character
to its glyph and does nothing else. Each rendering is trimmed to its ink and looked for on the page's ink at
every position; the best overlap (ink in both / ink in either) is printed for each, one line per TEXT,
as "shaped 0.93 unshaped 0.41".
"""
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image


def ink(image):
    return (np.asarray(image.convert("L"), dtype=np.float64) < 128).astype(np.float64)


def trimmed(mask):
    rows = np.flatnonzero(mask.any(axis=1))
    cols = np.flatnonzero(mask.any(axis=0))
    return mask[rows[0] : rows[-1] + 1, cols[0] : cols[-1] + 1]


def shaped(font_file, size_px, text, shapers):
    with tempfile.NamedTemporaryFile(suffix=".png") as out:
        subprocess.run(
            ["hb-view", "--font-file=" + font_file, "--font-size=%d" % size_px, "--margin=4",
             "--shapers=" + shapers, "-O", "png", "-o", out.name, "--", text],
            check=True)
        return trimmed(ink(Image.open(out.name)))


def correlate(page, template):
    """Sum of page * template for the template's top-left corner at every position (FFT)."""
    shape = (page.shape[0] + template.shape[0], page.shape[1] + template.shape[1])
    product = np.fft.irfft2(np.fft.rfft2(page, shape) * np.conj(np.fft.rfft2(template, shape)), shape)
    return product[: page.shape[0] - template.shape[0] + 1, : page.shape[1] - template.shape[1] + 1]


def best_overlap(page, template):
    both = correlate(page, template)
    summed = np.pad(page.cumsum(0).cumsum(1), ((1, 0), (1, 0)))
    h, w = template.shape
    window = summed[h:, w:] - summed[:-h, w:] - summed[h:, :-w] + summed[:-h, :-w]
    either = template.sum() + window - both
    return float((both / np.maximum(either, 1)).max())


def main():
    page_file, font_file, size_px = sys.argv[1:4]
    page = ink(Image.open(page_file))
    for text in sys.argv[4:]:
        scores = [best_overlap(page, shaped(font_file, int(size_px), text, s)) for s in ("ot", "fallback")]
        print("shaped %.3f unshaped %.3f" % tuple(scores))


main()
