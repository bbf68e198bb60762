#!/usr/bin/env python3
"""Measures how hard each listed level is from its committed finish run and writes the
"window" and "margin" columns of the level table in assets/levels/README.md (and its "target"
and "scripted finish" cells).

- window: the tightest jump of the run. Each jump press (with its release) is moved earlier and
  later, one press at a time, and the run is played headless again; a press's window is how far
  it can move in all, early plus late, while the run still finishes with no death and no heart
  lost. The level's window is the smallest of its presses' windows.
- margin: the slack the target time leaves the scripted run, (target - run) / run.

    python3 tools/difficulty/difficulty.py ECHORUN [Level3 ...]   # every listed level, or those named
    python3 tools/difficulty/difficulty.py ECHORUN --check         # measure, write nothing
    python3 tools/difficulty/difficulty.py ECHORUN --presses       # also print every press's window
    python3 tools/difficulty/difficulty.py --from-logs LOG...      # write the table from what runs printed

A release build of echorun plays the same steps as the dev build about twenty times faster.

The search moves a press by up to LIMIT seconds each way and halves its step down to RESOLUTION.
Measuring every listed level also checks the curve the levels keep (FIRST, LAST, STEP): a level
out of it is printed ("curve: ...") and the tool ends with 1.
"""

import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
RUNS = os.path.join(ROOT, "tests", "runs")
README = os.path.join(ROOT, "assets", "levels", "README.md")
LIMIT = 0.45  # seconds a press is moved at most, each way
RESOLUTION = 0.01  # of the search, seconds
FINISHED = "Oyuncu Level Sonu Trigger'ına girdi!"
FIRST, LAST, STEP = 0.4, 0.18, 0.04  # the curve: the first level's window, the last's, a step
HURT = ("zemin ray hit", "levelSettings.ypos_die hit", "1 can yandi player isinlandi")


def read_script(path):
    events = []
    for line in open(path, encoding="utf-8"):
        text = line.split("#", 1)[0].strip()
        if text:
            t, event = text.split(None, 1)
            events.append((float(t), event))
    return events


def presses(events):
    """(index of the press, index of its release) for every jump."""
    out = []
    for i, (_, e) in enumerate(events):
        if e == "key down Space":
            release = next((j for j in range(i + 1, len(events)) if events[j][1] == "key up Space"), None)
            out.append((i, release))
    return out


def shifted(events, press, delta):
    moved = set(i for i in press if i is not None)
    out = [(t + delta if i in moved else t, e) for i, (t, e) in enumerate(events)]
    return sorted(((max(t, 0.0), e) for t, e in out), key=lambda x: x[0])


class Runner:
    def __init__(self, echorun, work):
        self.echorun, self.work, self.count = echorun, work, 0

    def play(self, level, events):
        """(clean finish, run seconds) of the script played headless."""
        self.count += 1
        run = os.path.join(self.work, f"{level}_{self.count}")
        os.makedirs(run)
        script = os.path.join(run, "run.input")
        with open(script, "w") as f:
            for t, e in events:
                f.write(f"{t:.3f} {e}\n")
        log = subprocess.run([self.echorun, "--headless", "--scene", level, "--input", script,
                              "--data-dir", os.path.join(run, "data")],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False).stderr
        text = log.decode("utf-8", "replace")
        best = None
        prefs = os.path.join(run, "data", "preferences.json")
        if os.path.exists(prefs):
            for value in json.load(open(prefs))["values"]:
                if value["key"] == "Best_" + level:
                    best = value.get("float", value.get("number"))
        shutil.rmtree(run, ignore_errors=True)
        clean = FINISHED in text and not any(h in text for h in HURT)
        return clean, best


def reach(runner, level, events, press, sign):
    """How far (seconds) the press moves toward sign and the run still finishes clean: the
    bisection takes a press that fails at some distance to fail at every larger one."""
    if runner.play(level, shifted(events, press, sign * LIMIT))[0]:
        return LIMIT
    good, bad = 0.0, LIMIT
    while bad - good > RESOLUTION:
        mid = (good + bad) / 2
        if runner.play(level, shifted(events, press, sign * mid))[0]:
            good = mid
        else:
            bad = mid
    return good


def measure(pool, echorun, level):
    """(level, every press's (window, press time, early, late) tightest first, run seconds,
    error): the presses' searches run side by side in the pool."""
    work = tempfile.mkdtemp(prefix=f"difficulty-{level}-")
    events = read_script(os.path.join(RUNS, f"{level}_finish.input"))
    clean, run_time = Runner(echorun, work).play(level, events)
    if not clean:
        shutil.rmtree(work, ignore_errors=True)
        return level, [], run_time, "the finish run itself does not finish clean"
    jobs = []
    for n, press in enumerate(presses(events)):
        for sign in (-1, 1):
            runner = Runner(echorun, os.path.join(work, f"{n}{'e' if sign < 0 else 'l'}"))
            os.makedirs(runner.work)
            jobs.append((press, sign, pool.submit(reach, runner, level, events, press, sign)))
    windows = {}
    for press, sign, job in jobs:
        windows.setdefault(press, {})[sign] = job.result()
    shutil.rmtree(work, ignore_errors=True)
    found = [(w[-1] + w[1], events[p[0]][0], w[-1], w[1]) for p, w in windows.items()]
    return level, sorted(found), run_time, None


def target_text(level):
    scene = json.load(open(os.path.join(ROOT, "assets", "levels", level + ".json")))
    return scene["objects"][0]["components"][0]["fields"]["targetTime"]


def target_seconds(level):
    scene = json.load(open(os.path.join(ROOT, "assets", "levels", level + ".json")))
    text = scene["objects"][0]["components"][0]["fields"]["targetTime"]
    minutes, seconds = text.split(":")
    return int(minutes) * 60 + float(seconds)


def write_columns(rows):
    """Sets the window and margin cells of the level table's rows, adding the columns if new."""
    lines = open(README, encoding="utf-8").read().split("\n")
    head = next(i for i, l in enumerate(lines) if l.startswith("| level |"))
    cols = [c.strip() for c in lines[head].strip("|").split("|")]
    if "window" not in cols:
        cols += ["window", "margin"]
        lines[head] = "| " + " | ".join(cols) + " |"
        lines[head + 1] = "|" + "---|" * len(cols)
    wi, mi = cols.index("window"), cols.index("margin")
    ti = cols.index("target") if "target" in cols else None
    si = cols.index("scripted finish") if "scripted finish" in cols else None
    i = head + 2
    while i < len(lines) and lines[i].startswith("|"):
        cells = [c.strip() for c in lines[i].strip("|").split("|")]
        cells += [""] * (len(cols) - len(cells))
        if cells[0] in rows:
            window, margin, target, run = rows[cells[0]]
            cells[wi], cells[mi] = window, margin
            if ti is not None:
                cells[ti] = target
            if si is not None:
                cells[si] = run
        lines[i] = "| " + " | ".join(cells) + " |"
        i += 1
    open(README, "w", encoding="utf-8").write("\n".join(lines))


LINE = re.compile(r"^(\S+): run ([0-9.]+) s, target ([0-9.]+) s, margin (-?[0-9]+) %, window (.+?)( \(press|$)")


def from_logs(paths):
    """The rows of measurements printed by earlier runs (several runs may share the levels out)."""
    rows = {}
    for path in paths:
        for line in open(path, encoding="utf-8"):
            m = LINE.match(line.strip())
            if m:
                level, run, _, margin, window = m.group(1, 2, 3, 4, 5)
                rows[level] = (window, f"{margin} %", target_text(level), f"{float(run):.1f} s")
    return rows


def curve_faults(windows):
    """What breaks the curve the levels keep, for (level, window seconds or None) in list order:
    the window shrinks from at least FIRST in the first level to at most LAST in the last, each
    level tighter than the one before by no more than STEP."""
    faults = []
    if windows[0][1] is None or windows[0][1] < FIRST:
        faults.append(f"{windows[0][0]}'s window is under {FIRST * 1000:.0f} ms")
    if windows[-1][1] is None or windows[-1][1] > LAST:
        faults.append(f"{windows[-1][0]}'s window is over {LAST * 1000:.0f} ms")
    for (a, wa), (b, wb) in zip(windows, windows[1:]):
        if wa is None or wb is None:
            continue
        if wb > wa:
            faults.append(f"{b} ({wb * 1000:.0f} ms) is looser than {a} ({wa * 1000:.0f} ms)")
        elif wa - wb > STEP + 1e-9:
            faults.append(f"{b} ({wb * 1000:.0f} ms) is more than {STEP * 1000:.0f} ms tighter than {a}")
    return faults


def main(argv):
    if not argv:
        sys.exit(__doc__)
    if argv[0] == "--from-logs":
        write_columns(from_logs(argv[1:]))
        return 0
    echorun, names = argv[0], [a for a in argv[1:] if not a.startswith("--")]
    check = "--check" in argv
    levels = json.load(open(os.path.join(ROOT, "assets", "level_list.json")))["sceneNames"]
    levels = [l for l in levels if not names or l in names]
    rows, failed, windows = {}, False, []
    with concurrent.futures.ThreadPoolExecutor(max_workers=int(os.environ.get("JOBS", "6"))) as pool:
        for level in levels:
            level, found, run_time, error = measure(pool, echorun, level)
            tightest = found[0] if found else None
            if error:
                print(f"{level}: {error}")
                failed = True
                continue
            target = target_seconds(level)
            margin = (target - run_time) / run_time
            window = f"{tightest[0] * 1000:.0f} ms" if tightest else "no jump"
            rows[level] = (window, f"{margin * 100:.0f} %", target_text(level), f"{run_time:.1f} s")
            windows.append((level, tightest[0] if tightest else None))
            where = f" (press at {tightest[1]:.2f} s: {tightest[2] * 1000:.0f} ms early, " \
                    f"{tightest[3] * 1000:.0f} ms late)" if tightest else ""
            print(f"{level}: run {run_time:.2f} s, target {target:.2f} s, margin {margin * 100:.0f} %, "
                  f"window {window}{where}", flush=True)
            for w, t, early, late in (found if "--presses" in argv else []):
                print(f"  press at {t:.2f} s: {w * 1000:.0f} ms ({early * 1000:.0f} early, "
                      f"{late * 1000:.0f} late)", flush=True)
    total = sum(target_seconds(l) for l in levels)
    print(f"targets add up to {total / 60:.1f} min")
    if not names and len(windows) == len(levels):
        for fault in curve_faults(windows):
            print(f"curve: {fault}")
            failed = True
    if not check:
        write_columns(rows)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
