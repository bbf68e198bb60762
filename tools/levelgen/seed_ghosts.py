#!/usr/bin/env python3
"""Records the seed ghosts: plays every listed level's committed finish run and variants of it
(pauses at corners for slower paces, the checkpoint run, a run that misses its jumps and dies)
with an echorun that writes ghost records, under several nicknames and flags, and copies each
ghost_records/<level>.json to OUTDIR/<level>_<n>.json.

    python3 tools/levelgen/seed_ghosts.py ECHORUN OUTDIR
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
    return json.load(open(record)) if os.path.exists(record) else None


def main(echorun, outdir):
    os.makedirs(outdir, exist_ok=True)
    levels = json.load(open(os.path.join(ROOT, "assets", "level_list.json")))["sceneNames"]
    work = tempfile.mkdtemp(prefix="seed-ghosts-")
    person = 0
    for level in levels:
        finish = read_script(os.path.join(RUNS, f"{level}_finish.input"))
        points = pause_points(finish)
        variants = [("finish", finish)]
        # Slower paces: a pause of growing length at spread-out points, kept while they finish.
        for n in range(8):
            if points:
                at, key = points[(n * 7 + 3) * len(points) // 61 % len(points)]
                variants.append((f"pace{n}", with_pauses(finish, [(at, key, 0.8 + 0.7 * n)])))
        checkpoint = os.path.join(RUNS, f"{level}_checkpoint.input")
        if os.path.exists(checkpoint):
            variants.append(("checkpoint", read_script(checkpoint)))
        for share in (0.5, 0.35, 0.65):
            variants.append(("fail", without_late_jumps(finish, share)))
        kept, paced, failed, times = 0, 0, False, set()
        for name, events in variants:
            if (name.startswith("pace") and paced == 4) or (name == "fail" and failed):
                continue
            script = os.path.join(work, f"{level}_{name}.input")
            write_script(events, script)
            record = play(echorun, level, script, NICKS[person % len(NICKS)],
                          FLAGS[person % len(FLAGS)], work)
            person += 1
            wanted = "fail" if name == "fail" else "success"
            if not record or record.get("type") != wanted or record["time"] in times:
                print(f"{level} {name}: no new {wanted} record, left out")
                continue
            times.add(record["time"])
            kept += 1
            paced += name.startswith("pace")
            failed = failed or name == "fail"
            shutil.copy(os.path.join(work, "data", "ghost_records", level + ".json"),
                        os.path.join(outdir, f"{level}_{kept}.json"))
            print(f"{level} {name}: {record['type']} {record['time'] / 1000:.2f} s "
                  f"as {record['nick']}")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
