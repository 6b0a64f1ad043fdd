"""Exits 0 when two image files decode to the same size, the same channels and the same pixels, else 1.

Usage: same_pixels.py IMAGE IMAGE
PNG files of one picture may differ byte for byte (another compressor, another filter choice); this
compares what a viewer shows."""

import sys

from PIL import Image


def decoded(path):
    with Image.open(path) as image:
        return image.size, image.mode, image.tobytes()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(0 if decoded(sys.argv[1]) == decoded(sys.argv[2]) else 1)
