"""Stretches of course built on one idea, laid by a Track in bays that zig-zag away from what the
level has already laid, with checkpoints between them; and the target time set from the route.

A level's own opening teaches its idea; `extend` carries the idea on for the length a level
needs, harder by the jump lengths the caller gives (a longer gap leaves a shorter jump window).
"""

import math

from course import HEADINGS

TURN_LEFT = {"N": "W", "W": "S", "S": "E", "E": "N"}
TURN_RIGHT = {v: k for k, v in TURN_LEFT.items()}


def _pieces(lv):
    out = []
    for o in lv.course:
        size = o.get("components", [{}])[0].get("fields", {}).get("size")
        if not size:
            continue
        x, _, z = o["transform"]["position"]
        out.append((x - size[0] / 2, x + size[0] / 2, z - size[2] / 2, z + size[2] / 2))
    return out


def _away(lv, t):
    """The two headings (main, side) that lead away from the middle of what is laid so far."""
    boxes = _pieces(lv)
    cx = sum((b[0] + b[1]) / 2 for b in boxes) / len(boxes)
    cz = sum((b[2] + b[3]) / 2 for b in boxes) / len(boxes)
    vx, vz = t.x - cx, t.z - cz
    ranked = sorted(HEADINGS, key=lambda h: -(HEADINGS[h][0] * vx + HEADINGS[h][1] * vz))
    main = ranked[0]
    side = next(h for h in ranked[1:] if HEADINGS[h][0] * HEADINGS[main][0] + HEADINGS[h][1] * HEADINGS[main][1] == 0)
    return main, side


def _face(t, heading):
    """Turns the track to heading (through a side turn when it points the other way)."""
    if t.heading == heading:
        return
    if HEADINGS[t.heading] == tuple(-c for c in HEADINGS[heading]):
        t.run(4)
        t.turn(TURN_LEFT[t.heading])
        t.run(6)
    t.run(4)
    t.turn(heading)


def fall_off(t, cp, death):
    """The checkpoint run's fall: from the middle of the piece just laid (4 m long), step off its
    side into the void, then continue from the checkpoint facing the way on. A heart picked up
    earlier puts the runner back on the piece first, so it steps off a second time."""
    r = t.route
    t.walk_to(-2)
    side = TURN_RIGHT[t.heading]
    dx, dz = HEADINGS[side]
    fall = math.sqrt(2 * max(t.top - death, 1.0) / 30.0)
    mx, mz = r.x, r.z
    out = (mx + dx * (t.width / 2 + 1.5)) if dx else (mz + dz * (t.width / 2 + 1.5))
    if any(o["name"].startswith("Heart") for o in t.lv.items):
        r.go(side, out)
        r.t += fall + 0.45
        r._event(r.t, f"key up {r.held}")
        r.held = None
        r.t += 0.5  # standing again in the middle of the piece
        r.x, r.z = mx, mz
        r.heading = None
    r.go(side, out)
    r.die_and_continue(min(fall, 0.6), checkpoint=cp, heading=t.heading)


def bay(t, idea, gap, dy):
    """One stretch of the idea, ending on a run of ground."""
    lv = t.lv
    if idea == "gaps":  # jumps over open air, up and down
        t.run(5)
        t.gap(gap)
        t.run(4)
        t.gap(gap - 0.6, dy=dy)
        t.run(4)
    elif idea == "lava":  # strips of lava flush with the way
        t.run(5)
        t.gap(gap, floor="lava")
        t.run(3)
        t.gap(gap, floor="lava")
        t.run(4)
    elif idea == "beams":  # a metre-wide beam over lava that kills by its layer
        width = t.width
        t.run(3)
        t.width = 1.0
        t.run(7)
        t.width = width
        t.gap(gap - 0.4)
        t.run(3)
    elif idea == "swim":  # water sheets over lava, then a jump
        x, z = t.here(0)
        t.water(8)
        ex, ez = t.here(0)
        w = t.width + 6
        lv.lava(min(x, ex) - (w / 2 if x == ex else 0), max(x, ex) + (w / 2 if x == ex else 0),
                min(z, ez) - (w / 2 if z == ez else 0), max(z, ez) + (w / 2 if z == ez else 0), t.top - 1.5)
        t.run(4)
        t.gap(gap, floor="lava", floor_drop=1.5)
        t.run(4)
    elif idea == "stones":  # small square stones over lava
        width = t.width
        t.run(3)
        t.width = 2.0
        for _ in range(3):  # a stone as long as a landing needs before the next take-off
            t.gap(gap, floor="lava", floor_drop=1.5)
            t.run(3)
        t.width = width
        t.gap(gap, floor="lava", floor_drop=1.5)
        t.run(4)
    elif idea == "climb":  # jumps up, then a long drop
        t.run(4)
        for _ in range(2):
            t.gap(1.6, dy=1)
            t.run(3)
        t.gap(gap + 0.4, dy=-2)
        t.run(4)
    elif idea == "long":  # long jumps down and across at full speed
        t.run(6)
        t.gap(gap + 0.3, dy=-0.5)
        t.run(5)
        t.gap(gap, dy=0.5)
        t.run(4)
    else:
        raise ValueError(idea)


def extend(lv, t, ideas, gap, bays, death, die=False, checkpoints=2, dy=0.5, heart=True):
    """Carries the level on for `bays` bays of the ideas (in turn), zig-zagging away from what is
    laid; `checkpoints` pads spread among them. Returns the checkpoint run's fall (if die) taken
    after the first checkpoint."""
    main, side = _away(lv, t)
    _face(t, main)
    every = max(1, bays // (checkpoints + 1))
    laid = 0
    for k in range(bays):
        bay(t, ideas[k % len(ideas)], gap, dy if k % 2 == 0 else -dy)
        if (k + 1) % every == 0 and laid < checkpoints and k + 1 < bays:
            cp = t.checkpoint()
            laid += 1
            t.run(4)
            if heart and laid == 2:
                hx, hz = t.here(-2)
                lv.heart(hx, t.top + 1, hz)
            if die and laid == 1:
                fall_off(t, cp, death)
        # Zig-zag: a side turn after every other bay, back to the main heading after the next.
        if k % 2 == 1 and k + 1 < bays:
            t.run(2)
            t.turn(side if t.heading == main else main)
            t.run(2)


def target_from(lv, route, margin):
    """Sets the level's target time `margin` above the route's finish (the timer starts at the
    first key; the trigger is met about where the route's last step ends)."""
    run = route.t - route.first - 0.1
    target = run * (1 + margin)
    minutes, seconds = divmod(target, 60)
    lv.head[0]["components"][0]["fields"]["targetTime"] = f"{int(minutes):02d}:{seconds:06.3f}"
    return run
