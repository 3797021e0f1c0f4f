"""Pixels of a screenshot (a PNG under test-output/), read through ImageMagick as raw RGB."""

import subprocess


class ScreenImage:
    def __init__(self, path, x, y, width, height):
        """The rectangle (x, y, width, height) of the picture at `path`, in screen coordinates."""
        self.x, self.y, self.width, self.height = x, y, width, height
        self.data = subprocess.run(
            ["convert", path, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
            capture_output=True, check=True).stdout
        if len(self.data) != width * height * 3:
            raise ValueError(f"{path}: the rectangle lies outside the picture")

    def pixel(self, x, y):
        """The colour at screen coordinates (x, y) as lower-case hex "rrggbb"."""
        offset = ((y - self.y) * self.width + (x - self.x)) * 3
        return self.data[offset:offset + 3].hex()

    def count(self, colour, x, y, width, height):
        """How many pixels of the sub-rectangle have exactly this colour."""
        return sum(1 for py in range(y, y + height) for px in range(x, x + width) if self.pixel(px, py) == colour)

    def leftmost(self, colours, x, y, width, height):
        """The colour, among `colours`, of the sub-rectangle's leftmost pixel that has one of them, or None."""
        for px in range(x, x + width):
            for py in range(y, y + height):
                found = self.pixel(px, py)
                if found in colours:
                    return found
        return None
