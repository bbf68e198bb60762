#!/usr/bin/env python3
"""Writes the level scenes (assets/levels/LevelN.json) and their scripted runs
(tests/runs/LevelN_*.input) from the course descriptions in levels_*.py.

    python3 tools/levelgen/levelgen.py [Level3 ...]    # every level, or the ones named
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import levels_a  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def all_levels():
    return levels_a.LEVELS + getattr(__import__("levels_b"), "LEVELS", [])


def main(names):
    for make in all_levels():
        level, runs = make()
        if names and level.name not in names:
            continue
        if "finish" in runs:  # a variant's scene is the same course with another target time
            level.write(os.path.join(ROOT, "assets", "levels", level.name + ".json"))
        for kind, (route, header) in runs.items():
            route.script(os.path.join(ROOT, "tests", "runs", f"{level.name}_{kind}.input"), header)
        print(level.name, "written")


if __name__ == "__main__":
    main(sys.argv[1:])
