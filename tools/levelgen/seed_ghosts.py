#!/usr/bin/env python3
"""Records the seed ghosts: plays every listed level's committed finish run and runs of other
styles made from it with an echorun that writes ghost records, under several nicknames and
flags, and copies each ghost_records/<level>.json to OUTDIR/<level>_<n>.json beside the script
that played it (OUTDIR/scripts/<level>_<n>.input). The styles:

- fast: the finish run itself;
- careful: short stops on the ground before several jumps;
- steady: one long stop, a slower pace all through;
- wide: a step aside at the start, so the whole run keeps to another line of the way;
- fall: the checkpoint run, which falls, continues from the checkpoint and still finishes;
- failed: a run that stops jumping part of the way and dies.

A success is kept only when it ends in the finish trigger, a failure only when it is one.

A run a heart put back (1.5 above the last platform it stood on) is kept like any other: ghostd's
run check knows where hearts put players. LEVEL... records only those levels.

    python3 tools/levelgen/seed_ghosts.py ECHORUN OUTDIR [LEVEL...]
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
RUNS = os.path.join(ROOT, "tests", "runs")
DIRECTION_KEYS = {"W", "A", "S", "D"}
NICKS = ["Mira", "Kestrel", "Tomasz", "Ayla", "Bruno", "Yuki", "Noor", "Sven", "Lina", "Otto",
         "Ines", "Ravi", "Greta", "Jonah", "Selin", "Pablo"]
FLAGS = ["de", "fr", "br", "gb", "es", "cz", "ar", "fi", "at", "cl", "be", "dk", "gr", "hu",
         "bo", "ch"]


def read_script(path):
    events = []
    for line in open(path):
        text = line.split("#", 1)[0].strip()
        if text:
            t, event = text.split(None, 1)
            events.append((float(t), event))
    return events


def pause_points(events):
    """Moments on the ground between jumps while a direction key is held, away from every
    other event: a pause there only delays the rest of the run."""
    jumps = [t for t, e in events if e == "key down Space"]
    held, points = None, []
    ticks = [round(k * 0.1, 1) for k in range(int(max(t for t, _ in events) * 10))]
    changes = iter(events)
    upcoming = next(changes, None)
    for at in ticks:
        while upcoming and upcoming[0] <= at:
            word, key = upcoming[1].split()[1:3] if upcoming[1].startswith("key") else ("", "")
            if key in DIRECTION_KEYS:
                held = key if word == "down" else (None if held == key else held)
            upcoming = next(changes, None)
        if held and at < ticks[-1] - 1.6 and all(not (at - 0.85 < j < at + 0.25) for j in jumps) and not any(
                abs(at - t) < 0.25 for t, _ in events):
            points.append((at, held))
    return points


def with_pauses(events, pauses):
    """The script with the held key let go for `seconds` at each (time, key, seconds)."""
    out = list(events)
    for at, key, seconds in sorted(pauses, reverse=True):
        shifted = [(t + seconds + 0.07 if t > at else t, e) for t, e in out]
        shifted += [(at, f"key up {key}"), (at + seconds, f"key down {key}")]
        out = sorted(shifted, key=lambda x: x[0])
    return out


def without_late_jumps(events, share):
    """The script with every jump after `share` of it left out: the runner falls or burns."""
    last = max(t for t, _ in events)
    return [(t, e) for t, e in events if not (t > last * share and "Space" in e)]


def write_script(events, path):
    with open(path, "w") as f:
        for t, e in events:
            f.write(f"{t:.3f} {e}\n")


def play(echorun, level, script, nick, flag, work):
    data = os.path.join(work, "data")
    shutil.rmtree(data, ignore_errors=True)
    os.makedirs(data)
    prefs = {"format": "echorun-preferences", "version": 1, "values": [
        {"key": "PlayerNick", "text": nick}, {"key": "SelectedFlag", "text": flag}]}
    json.dump(prefs, open(os.path.join(data, "preferences.json"), "w"))
    subprocess.run([echorun, "--headless", "--scene", level, "--scene-dir",
                    os.path.join(ROOT, "assets", "levels"), "--input", script, "--data-dir", data],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    record = os.path.join(data, "ghost_records", level + ".json")
    if not os.path.exists(record):
        return None
    ghost = json.load(open(record))
    return ghost


def sidestep(events, key, seconds):
    """The script with a step aside (key held for seconds) half a second after the first key."""
    start = min(t for t, _ in events) + 0.5
    return sorted(events + [(start, f"key down {key}"), (start + seconds, f"key up {key}")],
                  key=lambda x: x[0])


def finish_box(level):
    """(x, z, half-width) of the level's finish trigger, from its scene file."""
    scene = json.load(open(os.path.join(ROOT, "assets", "levels", level + ".json")))
    sonu = next(o for o in scene["objects"] if o["name"] == "LevelSonu")
    x, _, z = sonu["transform"]["position"]
    return x, z, 2.6


def ends_in_finish(level, record):
    x, z, half = finish_box(level)
    last = record["moves"][-1]
    return abs(last["x"] / 1000 - x) <= half and abs(last["z"] / 1000 - z) <= half


def styles(level, finish):
    """(style, script events) to try, in order."""
    points = pause_points(finish)
    out = [("fast", finish)]
    if points:
        spread = [points[k * len(points) // 4] for k in range(1, 4)]
        out.append(("careful", with_pauses(finish, [(at, key, 0.5) for at, key in spread])))
        for n in range(6):
            at, key = points[(n * 7 + 3) * len(points) // 61 % len(points)]
            out.append(("steady", with_pauses(finish, [(at, key, 1.5 + 0.8 * n)])))
        # Stops late in the run leave the moving pieces before them as the finish run met them.
        for n, (at, key) in enumerate(reversed(points[-6:])):
            out.append(("steady", with_pauses(finish, [(at, key, 1.2 + 0.6 * n)])))
    for key, seconds in (("A", 0.1), ("D", 0.1), ("A", 0.06), ("D", 0.06), ("A", 0.03), ("D", 0.03)):
        out.append(("wide", sidestep(finish, key, seconds)))
    checkpoint = os.path.join(RUNS, f"{level}_checkpoint.input")
    if os.path.exists(checkpoint):
        out.append(("fall", read_script(checkpoint)))
    for share in (0.5, 0.35, 0.65, 0.8):
        out.append(("failed", without_late_jumps(finish, share)))
    return out


def main(echorun, outdir, only=()):
    os.makedirs(os.path.join(outdir, "scripts"), exist_ok=True)
    levels = json.load(open(os.path.join(ROOT, "assets", "level_list.json")))["sceneNames"]
    work = tempfile.mkdtemp(prefix="seed-ghosts-")
    person = 0
    for level in levels:
        if only and level not in only:
            continue
        for old in os.listdir(outdir):
            if old.startswith(level + "_"):
                os.remove(os.path.join(outdir, old))
        for old in os.listdir(os.path.join(outdir, "scripts")):
            if old.startswith(level + "_"):
                os.remove(os.path.join(outdir, "scripts", old))
        finish = read_script(os.path.join(RUNS, f"{level}_finish.input"))
        kept, done, times = 0, {}, set()
        for style, events in styles(level, finish):
            if done.get(style, 0) >= {"steady": 3, "wide": 2}.get(style, 1):
                continue
            script = os.path.join(work, f"{level}_{style}.input")
            write_script(events, script)
            record = play(echorun, level, script, NICKS[person % len(NICKS)],
                          FLAGS[person % len(FLAGS)], work)
            person += 1
            wanted = "fail" if style == "failed" else "success"
            if not record or record.get("type") != wanted or record["time"] in times or (
                    wanted == "success" and not ends_in_finish(level, record)):
                print(f"{level} {style}: no new {wanted} record ending where it should, left out")
                continue
            times.add(record["time"])
            kept += 1
            done[style] = done.get(style, 0) + 1
            shutil.copy(os.path.join(work, "data", "ghost_records", level + ".json"),
                        os.path.join(outdir, f"{level}_{kept}.json"))
            with open(os.path.join(outdir, "scripts", f"{level}_{kept}.input"), "w") as f:
                f.write(f"# {level}, seed ghost {kept}: the {style} style (tools/levelgen/seed_ghosts.py)\n")
                for t, e in events:
                    f.write(f"{t:.3f} {e}\n")
            print(f"{level} {style}: {record['type']} {record['time'] / 1000:.2f} s as {record['nick']}")
        if kept < 5:
            print(f"{level}: only {kept} seed ghosts")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
