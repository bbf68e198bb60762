#!/usr/bin/env python3
"""Writes the level scenes (assets/levels/LevelN.json) and their scripted runs
(tests/runs/LevelN_*.input) from the course descriptions in levels_*.py.

    python3 tools/levelgen/levelgen.py [Level3 ...]    # every level, or the ones named
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import levels_a  # noqa: E402

TARGET = re.compile(r'"targetTime": "[^"]*"')
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def all_levels():
    return (levels_a.LEVELS + getattr(__import__("levels_b"), "LEVELS", []) +
            getattr(__import__("levels_c"), "LEVELS", []))


def main(names):
    # Several descriptions may build the same scene (a level and its checkpoint or bypass runs):
    # the scene is written once, with every run of every description of it.
    scenes, runs_of = {}, {}
    for make in all_levels():
        level, runs = make()
        if names and level.name not in names:
            continue
        text = level.text()
        # The target time comes from the finish run; a variant's route (a fall, a bypass) may
        # set another, the rest of the scene must be the same.
        if "finish" in runs or level.name not in scenes:
            scenes[level.name] = text
        if TARGET.sub("", scenes[level.name]) != TARGET.sub("", text):
            sys.exit(f"levelgen: two descriptions build {level.name} differently")
        for kind, run in runs.items():
            if kind in runs_of.setdefault(level.name, {}):
                sys.exit(f"levelgen: {level.name} has two '{kind}' runs")
            runs_of[level.name][kind] = run
    for name, text in scenes.items():
        with open(os.path.join(ROOT, "assets", "levels", name + ".json"), "w") as f:
            f.write(text)
        for kind, (route, header) in runs_of[name].items():
            route.script(os.path.join(ROOT, "tests", "runs", f"{name}_{kind}.input"), header)
        print(name, "written")


if __name__ == "__main__":
    main(sys.argv[1:])
