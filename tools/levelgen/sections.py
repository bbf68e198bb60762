"""Stretches of course built on one idea, laid by a Track in bays that zig-zag away from what the
level has already laid, with checkpoints between them; and the target time set from the route.

A level's own opening teaches its idea; `extend` carries the idea on for the length a level
needs, harder by the jump lengths the caller gives (a longer gap leaves a shorter jump window).
"""

import math

from course import HEADINGS, air_distance

TURN_LEFT = {"N": "W", "W": "S", "S": "E", "E": "N"}
TURN_RIGHT = {v: k for k, v in TURN_LEFT.items()}


def _pieces(lv):
    """(x0, x1, z0, z1) of every solid course piece laid so far; a moving platform's covers its
    whole path."""
    out = []
    for o in lv.course:
        x, _, z = o["transform"]["position"]
        size = o.get("components", [{}])[0].get("fields", {}).get("size")
        if o.get("template", "").endswith(("moving_platform.json", "drop_platform.json",
                                           "bounce_pad.json")):
            sx, _, sz = o["transform"].get("scale", [3, 1, 3])
            path = o["components"][0]["fields"].get("path", [[0, 0, 0]])
            xs = [x] + [x + p[0] for p in path]
            zs = [z] + [z + p[2] for p in path]
            out.append((min(xs) - sx / 2, max(xs) + sx / 2, min(zs) - sz / 2, max(zs) + sz / 2))
        elif size:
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

    def room(heading):
        """Metres of open air beside the way toward heading (up to 14)."""
        hx, hz = HEADINGS[heading]
        for d in range(int(t.width / 2) + 2, 14):
            if any(b[0] - 1 <= r.x + hx * d <= b[1] + 1 and b[2] - 1 <= r.z + hz * d <= b[3] + 1
                   for b in _pieces(t.lv)):
                return d
        return 14

    side = max((TURN_RIGHT[t.heading], TURN_LEFT[t.heading]), key=room)
    assert room(side) >= t.width / 2 + 3, "no side of the way to fall off"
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


def bay(t, idea, gap, dy, land=3.0):
    """One stretch of the idea, ending on a run of ground; land: the ground between two lava
    strips (a longer one leaves more time between landing and the next press)."""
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
        t.run(land)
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
    elif idea == "ferry":  # a platform shuttles across open air
        t.run(5)
        ferry(t, 8.0 + 2 * gap)
        t.run(5)
    elif idea == "crumble":  # tiles that drop soon after they are stood on
        t.run(5)
        crumble(t, 3, gap - 0.9)
        t.gap(gap - 0.9)
        t.run(5)
    elif idea == "bounce":  # a bounce pad up to a ledge no jump reaches
        t.run(5)
        bounce(t, 2.5, 1.5 + gap / 2, height=5.0)
        t.run(6)
        t.gap(gap, dy=-2.5 if t.top > -2 else 0)
        t.run(4)
    elif idea == "piston":  # a piston that shoots across the way
        t.run(6)
        piston_lane(t)
        t.run(3)
        t.gap(gap - 0.5)
        t.run(4)
    elif idea == "long":  # long jumps down and across at full speed
        t.run(6)
        t.gap(gap + 0.3, dy=-0.5)
        t.run(5)
        t.gap(gap - 0.5, dy=0.5)
        t.run(4)
    else:
        raise ValueError(idea)


def extend(lv, t, ideas, gap, bays, death, die=False, checkpoints=2, dy=0.5, heart=True,
           land=3.0):
    """Carries the level on for `bays` bays of the ideas (in turn), zig-zagging away from what is
    laid; `checkpoints` pads spread among them, `land` as in bay. Returns the checkpoint run's fall (if die) taken
    after the first checkpoint."""
    main, side = _away(lv, t)
    _face(t, main)
    every = max(1, bays // (checkpoints + 1))
    laid, turns = 0, 0
    for k in range(bays):
        bay(t, ideas[k % len(ideas)], gap, dy if k % 2 == 0 else -dy, land)
        padded = False
        if (k + 1) % every == 0 and laid < checkpoints and k + 1 < bays:
            padded = True
            cp = t.checkpoint()
            laid += 1
            t.run(4)
            if heart and laid == 2:
                hx, hz = t.here(-2)
                lv.heart(hx, t.top + 1, hz)
            if die and laid == 1:
                fall_off(t, cp, death)
        # Zig-zag: a side turn after every other bay, back to the main heading after the next;
        # never right after a checkpoint, so a fall beside its pad meets no way laid later.
        if k % 2 == 1 and k + 1 < bays and not padded:
            turns += 1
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


# --- moving and timed pieces on the way ------------------------------------------------------

def _hold_until(r, when):
    """The route stands still (its key let go) until game time when, if that is still to come."""
    if when <= r.t + 0.02:
        return
    key = r.held
    r._event(r.t, f"key up {key}")
    r.held = None
    r.t = when
    r._event(r.t, f"key down {key}")
    r.held = key
    r.t += 0.05  # the walker takes a moment to run again


# The phase of each timed piece, by level and piece, as the level's finish run set it: a variant of
# the level (its checkpoint run) is built after it and must build the very same scene.
PHASES = {}


def _phase(lv, kind, wanted):
    key = (lv.name, kind, lv.counts.get(kind, 0))
    return PHASES.setdefault(key, round(wanted, 3))


def ferry(t, length, speed=3.0, wait=1.6, size=4.0):
    """A gap of `length` crossed on a platform that shuttles along the way, waiting `wait` s at
    each bank; its phase puts it at the near bank when the finish run comes, and the route waits
    on the bank for it when it comes at another time (after a continue), rides standing and
    walks off."""
    lv, r = t.lv, t.route
    dx, dz = HEADINGS[t.heading]
    travel = length / speed
    cycle = 2 * (wait + travel)
    t.walk_to(-0.6)
    phase = _phase(lv, "MovingPlatform", (0.05 - (r.t - r.clock0)) % cycle)
    cx, cz = t.here(size / 2)
    lv.moving_platform(cx, cz, t.top, [(dx * length, 0, dz * length)], speed=speed, wait=wait,
                       phase=phase, size=(size, size))
    # On board in the platform's wait at the near bank: from clock0 - phase + k cycles on.
    k = math.floor((r.t - r.clock0 + phase) / cycle)
    while True:
        start = r.clock0 - phase + k * cycle
        board = max(r.t, start + 0.05)
        if board + 0.45 < start + wait:
            break
        k += 1
    _hold_until(r, board)
    t.walk_to(size / 2)
    r._event(r.t, f"key up {r.held}")
    key, r.held = r.held, None
    # The platform sets off at start + wait and waits at the far bank from start + wait + travel.
    r.t = max(r.t, start + wait + travel + 0.1)
    r._event(r.t, f"key down {key}")
    r.held = key
    r.t += 0.05
    t.x, t.z = t.here(length + size)
    # Let go over the middle, the runner comes to rest 0.38 m past it (seen in traces).
    if dx:
        r.x = t.x - dx * (size / 2 - 0.38)
    else:
        r.z = t.z - dz * (size / 2 - 0.38)
    return t


def crumble(t, tiles, gap, size=3.0, delay=0.5):
    """Tiles that drop `delay` s after they are stood on, a jump apart: keep running."""
    lv = t.lv
    for _ in range(tiles):
        t.gap(gap)
        cx, cz = t.here(size / 2)
        lv.drop_platform(cx, cz, t.top, size=(t.width if t.width <= 4 else 4, size), delay=delay)
        # The track's cursor moves over the tile like over a run of ground.
        t.x, t.z = t.here(size)
    return t


def bounce(t, dy, gap, height=4.0, pad=2.0):
    """A bounce pad at the end of the ground, a gap, and ground dy higher that only the bounce
    reaches; the route runs over the pad without pressing jump."""
    lv, r = t.lv, t.route
    px, pz = t.here(pad / 2)
    lv.bounce_pad(px, pz, t.top, height=height, size=(t.width, pad) if HEADINGS[t.heading][1]
                  else (pad, t.width))
    up = math.sqrt(2 * 30.0 * height)
    air = (up + math.sqrt(up * up - 2 * 30.0 * dy)) / 30.0
    t.walk_to(0.3)  # the pad throws as soon as the feet are on it
    takeoff = r.x if HEADINGS[t.heading][0] else r.z
    assert air * 7.0 > pad + gap + 1.0, "the bounce falls short"
    t.x, t.z = t.here(pad + gap)
    t.top += dy
    dx, dz = HEADINGS[t.heading]
    r.t += air
    if dx:
        r.x = takeoff + dx * 7.0 * air
    else:
        r.z = takeoff + dz * 7.0 * air
    return air * 7.0 - pad - gap  # how far past the gap it lands


def piston_lane(t, extend=0.35, hold=0.8, retract=1.0, rest=1.4):
    """A stretch of way with a piston beside it that shoots across it: the route waits before the
    lane for the head to be back and runs through while it rests."""
    lv, r = t.lv, t.route
    dx, dz = HEADINGS[t.heading]
    width = t.width
    t.width = max(width, 3.0)
    t.run(3)
    side = TURN_LEFT[t.heading]
    sx, sz = HEADINGS[side]
    lx, lz = t.here(-1.5)
    reach = t.width / 2 + 1.2
    # Its head rests beside the way on a plinth and shoots across it, off the far side.
    hx, hz = lx + sx * reach, lz + sz * reach
    lv.platform(hx - 1.6 * abs(sx) - 1.4 * abs(dx), hx + 1.6 * abs(sx) + 1.4 * abs(dx),
                hz - 1.6 * abs(sz) - 1.4 * abs(dz), hz + 1.6 * abs(sz) + 1.4 * abs(dz), t.top,
                name=lv._name("PistonPlinth"))
    back = {"N": "S", "S": "N", "E": "W", "W": "E"}[side]
    cycle = extend + hold + retract + rest
    t.walk_to(-3.0 - 0.7)  # short of the head's reach along the way (its trigger is 2.6 m wide)
    calm = extend + hold + retract  # from here to the end of the cycle the head rests
    phase = _phase(lv, "Piston", (calm + 0.1 - (r.t - r.clock0)) % cycle)
    lv.piston(hx, hz, t.top, heading=back, stroke=t.width + 0.6, extend=extend, hold=hold,
              retract=retract, rest=rest, phase=phase)
    k = math.floor((r.t - r.clock0 + phase) / cycle)
    while True:
        safe = r.clock0 - phase + k * cycle + calm + 0.05
        go = max(r.t, safe)
        if go + 0.6 < safe - 0.05 + rest:
            break
        k += 1
    _hold_until(r, go)
    t.run(3)
    t.width = width
    return t





def stride(t, stone, takeoff=0.5, lag=0.0):
    """A long jump onto a short stone and straight on over a short gap: a press too early falls
    short of the stone, one too late overshoots it, so the stone's length sets how far the press
    may move (measured: 155 ms for a 0.57 m stone, 260 ms for a 1.33 m one; how the run meets the
    stone moves that by a physics step or so, so measure the level). The route lands a
    third of the way along the stone and jumps again at two thirds; lag: metres the route presses
    later than that (a run that reaches the stone behind its route)."""
    assert stone > 0.3, f"a stone of {stone} m is too short to land on"
    t.run(5)
    t.gap(air_distance(0) - takeoff - stone / 3, takeoff=takeoff - lag)
    t.run(stone)
    t.gap(2.0, takeoff=stone / 3)
    t.run(5)
    return t
