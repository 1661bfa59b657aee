#!/usr/bin/env python3
"""Draws KRInterface's four status icons: the program's emblem (a white kestrel
wing over a "K" bar) on dark grey, blue, purple and green. Writes .ico files with
16x16 and 32x32 images in 32-bit colour. Run it from anywhere:
    python3 tools/icons/make_status_icons.py interface/core/res
"""
import struct
import sys
from pathlib import Path

BACKGROUNDS = {
    "status-idle.ico": (0x3A, 0x3A, 0x3A),       # no simulator, no device
    "status-simulator.ico": (0x1E, 0x5A, 0xC8),  # simulator only
    "status-devices.ico": (0x7A, 0x2E, 0xB0),    # devices only
    "status-both.ico": (0x1E, 0x9A, 0x3C),       # simulator and devices
}


def emblem(x, y):
    """True where the emblem covers the point (x, y) of the unit square."""
    # Vertical bar of the K.
    if 0.22 <= x <= 0.36 and 0.18 <= y <= 0.82:
        return True
    # Upper arm: a swept wing rising to the right.
    d = abs((y - 0.52) + 0.75 * (x - 0.36))
    if 0.36 <= x <= 0.82 and d <= 0.07:
        return True
    # Lower arm.
    d = abs((y - 0.50) - 0.85 * (x - 0.36))
    if 0.40 <= x <= 0.78 and d <= 0.07:
        return True
    return False


def image(size, rgb):
    rows = []
    for py in range(size - 1, -1, -1):  # bottom-up
        row = bytearray()
        for px in range(size):
            inside_round = True
            # Rounded corners of the background square.
            cx = min(px, size - 1 - px)
            cy = min(py, size - 1 - py)
            r = size // 6
            if cx < r and cy < r and (r - cx) ** 2 + (r - cy) ** 2 > r * r:
                inside_round = False
            hits = 0
            for sx in (0.25, 0.75):  # 2x2 supersampling for soft edges
                for sy in (0.25, 0.75):
                    if emblem((px + sx) / size, 1 - (py + sy) / size):
                        hits += 1
            a = hits / 4
            if not inside_round:
                row += bytes((0, 0, 0, 0))
                continue
            b = int(rgb[2] * (1 - a) + 255 * a)
            g = int(rgb[1] * (1 - a) + 255 * a)
            rr = int(rgb[0] * (1 - a) + 255 * a)
            row += bytes((b, g, rr, 255))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def icon(rgb):
    images = [image(s, rgb) for s in (16, 32)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip((16, 32), images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def main():
    target = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    for name, rgb in BACKGROUNDS.items():
        (target / name).write_bytes(icon(rgb))


if __name__ == "__main__":
    main()
