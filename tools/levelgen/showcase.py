#!/usr/bin/env python3
"""Writes the small show courses of the moving and timed pieces (tests/fixtures/showcase/
Showcase*.json): one piece each in front of the player's start, for looking at them and for
screenshots. They are fixtures, not levels: no level list names them.

    python3 tools/levelgen/showcase.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from course import Level, Palette  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

PALETTE = Palette(path=(0.86, 0.8, 0.7), trim=(0.4, 0.34, 0.3), accent=(0.35, 0.55, 0.95))
SKY = {"zenith": (0.35, 0.58, 0.92), "horizon": (0.85, 0.9, 0.97), "ground": (0.5, 0.62, 0.5)}
SUN = {"rotation": (45, 30, 0), "color": (1.0, 0.96, 0.88), "ambient": (0.75, 0.82, 0.95)}


def course(name):
    lv = Level(name, "00:30.000", -15, PALETTE, SKY, SUN)
    lv.start(0, 0, 0)
    lv.platform(-3, 3, -3, 4, 0)
    return lv


def lift():
    lv = course("ShowcaseLift")
    # Two platforms over the gap to the far side: one across, one that climbs.
    lv.moving_platform(0, 7, 0, [(0, 0, 9)], speed=3.0, wait=1.5)
    lv.moving_platform(6, 10, 0, [(0, 4, 6)], speed=2.0, wait=0.6, phase=1.5)
    lv.platform(-3, 9, 18, 26, 0)
    lv.platform(3, 9, 14, 18, 4)
    lv.finish(0, 24, 0)
    return lv


def drop():
    lv = course("ShowcaseDrop")
    for k, z in enumerate((6.5, 10.0, 13.5)):
        lv.drop_platform(0, z, 0, delay=0.6, return_time=3.0)
    lv.platform(-3, 3, 15.5, 22, 0)
    lv.finish(0, 40, 0)  # out of the way: the camera turns back to watch the platforms fall
    return lv


def push():
    lv = course("ShowcasePush")
    lv.platform(-6, 6, 4, 30, 0)
    lv.piston(-4.5, 9, 0, heading="E", stroke=4.5, phase=1.0)
    lv.piston(4.5, 13, 0, heading="W", stroke=4.5, phase=2.0)
    lv.sweeper(0, 21, 0, arm=11.6, dps=80.0, phase=30.0)
    lv.finish(0, 28, 0)
    return lv


def bounce():
    lv = course("ShowcaseBounce")
    lv.bounce_pad(0, 6, 0, height=5.0, size=(2.5, 2.5))
    lv.platform(-3, 3, 10, 18, 4.5)
    lv.finish(0, 16, 4.5)
    return lv


def crowd(still):
    """Forty platforms and eight sweepers over a wide floor, moving or (still) the same boxes
    standing: the pair that level_render_bench's PiecesFrame times against each other."""
    lv = course("ShowcaseCrowdStill" if still else "ShowcaseCrowd")
    lv.platform(-30, 30, 6, 66, -2)
    for k in range(40):
        x, z = -25 + (k % 8) * 7, 10 + (k // 8) * 11
        if still:
            lv.platform(x - 1.5, x + 1.5, z - 1.5, z + 1.5, 1.0)
        else:
            lv.moving_platform(x, z, 1.0, [(0, 2, 4)], speed=2.0, wait=0.3, phase=k * 0.37,
                               size=(3.0, 3.0))
    for k in range(8):
        x, z = -21 + (k % 4) * 14, 20 + (k // 4) * 30
        if still:
            lv.platform(x - 3, x + 3, z - 0.2, z + 0.2, -0.8)
        else:
            lv.sweeper(x, z, -2, arm=6.0, dps=60.0 + 10 * k)
    lv.finish(0, 64, -2)
    return lv


# The walk of each show course (keyboard script: forward, and stops).
WALKS = {
    "ShowcaseLift": [(0.3, "W", "down"), (1.15, "W", "up")],
    "ShowcaseDrop": [(0.3, "W", "down"), (2.6, "W", "up")] + [(2.7 + 0.02 * k, "motion", "60 0") for k in range(24)],
    "ShowcasePush": [(0.3, "W", "down"), (1.1, "W", "up"), (2.1, "W", "down"), (4.5, "W", "up")],
    "ShowcaseBounce": [(0.3, "W", "down"), (2.6, "W", "up")],
    "ShowcaseCrowd": [],
    "ShowcaseCrowdStill": [],
}


def main():
    folder = os.path.join(ROOT, "tests", "fixtures", "showcase")
    for make in (lift, drop, push, bounce, lambda: crowd(False), lambda: crowd(True)):
        lv = make()
        lv.write(os.path.join(folder, lv.name + ".json"))
        with open(os.path.join(folder, lv.name + ".input"), "w") as f:
            f.write("# The walk for looking at %s (tools/levelgen/showcase.py).\n" % lv.name)
            for t, key, how in WALKS[lv.name]:
                if key == "motion":  # turning the camera: mouse look by dx dy pixels
                    f.write("%.2f mouse motion %s\n" % (t, how))
                else:
                    f.write("%.2f key %s %s\n" % (t, how, key))
        print(lv.name, "written")


if __name__ == "__main__":
    main()
