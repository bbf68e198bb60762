"""Levels 1-5: moving and jumping, turns, climbing, narrow beams, water over lava."""

from course import Level, Palette, Route
from sections import crumble, extend, target_from


def level1():
    """Morning meadow boardwalk: walk, step up, jump a shallow ditch, turn, jump for a star."""
    p = Palette(path=(0.86, 0.74, 0.56), trim=(0.45, 0.3, 0.18), accent=(0.3, 0.55, 0.95),
                land=(0.46, 0.7, 0.38), rock=(0.5, 0.46, 0.4), water=(0.3, 0.62, 0.9))
    lv = Level("Level1", "00:12.500", -10, p,
               sky={"zenith": (0.33, 0.6, 0.95), "horizon": (0.86, 0.92, 0.98),
                    "ground": (0.55, 0.7, 0.5), "fogStart": 70, "fogEnd": 300},
               sun={"rotation": (42, 35, 0), "color": (1.0, 0.95, 0.84),
                    "ambient": (0.76, 0.84, 0.97)})
    lv.start(0, 0, 0)
    lv.platform(-3, 3, -3, 14, 0)
    for i, z in enumerate((14, 15, 16)):  # three low steps the walker climbs
        lv.platform(-3, 3, z, z + 1, 0.3 * (i + 1), edge=i == 2)
    lv.platform(-3, 3, 17, 26, 0.9)
    # Two ledges a metre high, across the whole boardwalk: too high to walk up, one jump each.
    lv.platform(-3, 3, 26, 34, 1.9, color=(0.92, 0.82, 0.62))
    lv.platform(3, 21, 28, 34, 1.9, color=(0.92, 0.82, 0.62))
    lv.platform(21, 34, 28, 34, 2.9, color=p.finish)
    # A side deck up one jump holds the second star.
    lv.platform(10, 14, 34, 38.5, 2.8, color=(0.96, 0.9, 0.74))
    lv.star(0, 0.9 + 2.9, 19.6)
    lv.star(12, 2.8 + 1.0, 36.5)
    lv.finish(30, 31, 2.9, "E")
    # Rails keep a first-time player on the boardwalk.
    lv.railing(-3, 3, -3.1, -3.1, 0, solid=True)
    lv.railing(-3.1, -3.1, -3, 14, 0, solid=True)
    lv.railing(-3.1, -3.1, 14, 26, 0.9, solid=True)
    lv.railing(-3.1, -3.1, 26, 34, 1.9, solid=True)
    lv.railing(3.1, 3.1, -3, 14, 0, solid=True)
    lv.railing(3.1, 3.1, 14, 26, 0.9, solid=True)
    lv.railing(3.1, 3.1, 26, 28, 1.9, solid=True)
    lv.railing(-3, 10, 34.1, 34.1, 1.9, solid=True)
    lv.railing(14, 21, 34.1, 34.1, 1.9, solid=True)
    lv.railing(21, 34, 34.1, 34.1, 2.9, solid=True)
    lv.railing(3, 21, 27.9, 27.9, 1.9, solid=True)
    lv.railing(21, 34, 27.9, 27.9, 2.9, solid=True)
    lv.railing(34.1, 34.1, 28, 34, 2.9, solid=True)
    lv.railing(9.9, 9.9, 34, 38.5, 2.8, solid=True)
    lv.railing(14.1, 14.1, 34, 38.5, 2.8, solid=True)
    lv.railing(10, 14, 38.6, 38.6, 2.8, solid=True)
    for z in (4, 12, 20):
        lv.banner(-3.8, z, 0.0)
    lv.arch("MidArch", 6, 31, 0.9, "E", 6.4, p.accent)
    # The meadow below and around.
    lv.ground((0.45, 0.68, 0.36))
    for x, z, r in ((-40, 60, 10), (50, 80, 14), (70, -10, 9), (-60, 0, 12)):
        lv.hill(x, z, 0, r * 2, r, r * 2)
    for x, z in ((-25, 50), (40, 10), (20, 70), (-30, 15)):
        lv.tower(x, z, -1, 0.5, 4, (0.45, 0.32, 0.2), cap=(0.35, 0.6, 0.3))
    for x, y, z, s in ((-50, 35, 90, 60), (30, 40, 120, 80), (90, 30, 40, 50), (-80, 45, 30, 70)):
        lv.cloud(x, y, z, s / 8)

    r = Route(0, 0)
    r.go("N", 19.6).jump().go("N", 25.5).jump().go("N", 31).go("E", 12)
    r.go("N", 33.6).jump().go("N", 36.5).wait(0.2)
    r.go("S", 31).go("E", 20.5).jump().go("E", 31)
    target_from(lv, r, 0.45)
    r.stop()
    # Holding forward, then right, with no jump: the first ledge stops it.
    nojump = Route(0, 0)
    nojump.go("N", 31).go("E", 31).stop()
    return lv, {"finish": (r, """
Level1 from the start to the finish: up the steps, a jump for the star over the way, a jump up
the first ledge, the turn to the east, up onto the side deck for the second star and back, a jump
up the last ledge into the finish.""")
              , "bypass": (nojump, """
Level1 with no jump: forward up the boardwalk and right toward the finish, as a player who has not
found the jump key would. The ledges a metre high stop it: it must not finish.""")}




def level2(die=False):
    """Sunset zig-zag over open air: lava strips to jump, corners, a side island, a checkpoint."""
    p = Palette(path=(0.93, 0.86, 0.78), trim=(0.4, 0.22, 0.5), accent=(0.55, 0.35, 0.9),
                land=(0.62, 0.5, 0.36), rock=(0.48, 0.32, 0.3), water=(0.55, 0.35, 0.45),
                cloud=(1.0, 0.78, 0.6))
    lv = Level("Level2", "00:15.500", -12, p,
               sky={"zenith": (0.26, 0.2, 0.5), "horizon": (1.0, 0.62, 0.36),
                    "ground": (0.45, 0.28, 0.32), "fogStart": 60, "fogEnd": 280},
               sun={"rotation": (14, -60, 0), "color": (1.0, 0.72, 0.45), "intensity": 1.0,
                    "ambient": (0.72, 0.6, 0.75), "ambientIntensity": 0.75})
    r, t = lv.begin()
    t.run(13)
    t.gap(2, floor="lava")
    t.run(8)
    t.turn("E")
    t.run(6)
    # The first star waits on an island south of the way.
    lv.platform(7.5, 10.5, 9, 14.5, 0)
    lv.star(9, 1, 12)
    t.walk_to(1)
    r.go("S", 16.55).jump().go("S", 11).go("N", 13.95).jump().go("N", 18.5)
    t.run(6)
    t.gap(3)
    t.run(4)
    t.turn("N")
    t.run(6)
    cp = t.checkpoint()
    t.run(6)
    if die:
        t.walk_to(-3)
        r.go("E", 22.5).die_and_continue(0.75, checkpoint=cp, heading="N")
    t.gap(2, floor="lava")
    sx, sz = t.here(-1)
    lv.star(sx, 2.8, sz)
    t.run(6)
    hx, hz = t.here(-3)
    lv.heart(hx, 1, hz)
    t.turn("W")
    t.run(10)
    t.gap(3)
    t.run(9, color=p.finish)
    t.finish()
    target_from(lv, r, 0.45)
    lv.banner(-2.8, 8, 0)
    lv.banner(21.8, 24, 0)
    lv.arch("CornerArch", 19, 18, 0, "N", 4.6, p.accent)
    lv.ground((0.42, 0.25, 0.35))
    for x, z, y, rad in ((-30, 40, -8, 9), (45, 60, -12, 12), (60, 0, -6, 7), (-45, -10, -10, 10),
                         (10, 90, -14, 14)):
        lv.island(x, z, y, rad, height=rad * 1.2)
    for x, y, z, s in ((-60, 20, 80, 9), (40, 28, 110, 12), (100, 18, 30, 8)):
        lv.cloud(x, y, z, s)
    runs = {"finish": (r, """
Level2 from the start to the finish: over the first lava strip, the turn east with the hop to the
star island and back, the jump over the gap, north past the checkpoint, the jump over the second
lava strip through the star, the heart, west over the last gap into the finish.""")}
    return lv, runs


def level2_checkpoint():
    lv, runs = level2(die=True)
    return lv, {"checkpoint": (runs["finish"][0], """
Level2 with a fall: past the checkpoint the runner steps off the east edge and falls below the
death height; the death panel's checkpoint button puts it back on the pad with the star and the
running clock, and it runs on to the finish.""")}



def level3():
    """Dusk tower: a square spiral that climbs two turns round a lit spire, one jump up at a time."""
    p = Palette(path=(0.78, 0.8, 0.92), trim=(0.32, 0.85, 0.85), accent=(0.5, 0.35, 0.95),
                land=(0.3, 0.42, 0.5), rock=(0.36, 0.34, 0.48), cloud=(0.88, 0.8, 1.0))
    lv = Level("Level3", "00:17.000", -8, p,
               sky={"zenith": (0.16, 0.16, 0.42), "horizon": (0.82, 0.56, 0.72),
                    "ground": (0.25, 0.24, 0.38), "fogStart": 60, "fogEnd": 260},
               sun={"rotation": (22, 120, 0), "color": (1.0, 0.78, 0.7), "intensity": 0.85,
                    "ambient": (0.62, 0.62, 0.9), "ambientIntensity": 0.85})
    r, t = lv.begin(width=3.5)
    t.run(9)
    t.gap(1.5, dy=1)
    t.run(4)
    # A star floats over the second gap: jump through it.
    t.gap(1.6, dy=1)
    sx, sz = t.here(-0.8)
    lv.star(sx, 2 + 1.8, sz)
    t.run(5)
    t.turn("E")
    t.run(3)
    t.gap(1.5, dy=1)
    t.run(4)
    t.gap(1.5, dy=1)
    t.run(5.5)
    t.turn("S")
    t.run(3)
    t.gap(1.5, dy=1)
    t.run(4)
    cp = t.checkpoint()
    t.gap(1.5, dy=1)
    t.run(5.5)
    t.turn("W")
    t.run(3)
    t.gap(1.5, dy=1)
    t.run(4)
    # Second star: over the next gap, higher than the first, so only a jump from the edge meets it.
    t.gap(1.5, dy=1)
    sx, sz = t.here(-0.6)
    lv.star(sx, t.top + 1.9, sz)
    t.run(5.5)
    t.turn("N")
    t.run(3)
    hx, hz = t.here(-1.5)
    lv.heart(hx, t.top + 1, hz)
    t.gap(1.5, dy=1)
    t.run(4)
    t.gap(1.5, dy=1)
    t.run(5.5)
    t.turn("E")
    t.run(3)
    t.gap(1.5, dy=1)
    t.run(4)
    # A short bridge of tiles that drop soon after they are stood on, before the top.
    crumble(t, 2, 1.4, delay=0.6)
    t.gap(1.4)
    t.run(4.3)
    t.gap(3.4, takeoff=0.5)  # the longest jump so far, onto the top
    t.run(7, color=p.finish)
    t.finish()
    target_from(lv, r, 0.45)
    # The spire rises from the depths in the middle of the spiral and ends in its lamp just below
    # the first turn: looking down across the spiral the camera sees it under the way, never in
    # front of it. Towers far around.
    lv.tower(7, 8, -30, 0.9, 28.5, (0.42, 0.4, 0.6), cap=(0.6, 0.9, 1.0))
    for x, z, h in ((-50, 30, 40), (60, 50, 55), (70, -20, 35), (-60, -30, 45), (10, 100, 60)):
        lv.tower(x, z, -30, 3, h, (0.38, 0.36, 0.52), cap=(0.95, 0.75, 0.5))
    for x, y, z, s in ((-70, 10, 60, 10), (70, 14, 80, 12), (0, 6, -70, 9)):
        lv.cloud(x, y, z, s)
    lv.ground((0.22, 0.22, 0.38))
    return lv, {"finish": (r, """
Level3 from the start to the finish: two turns of the square spiral, one jump up at a time, through
the floating star, past the checkpoint, through the second star over a gap, the heart, over the
crumbling tiles and the long last jump into the finish at the top.""")}



def level4(die=False):
    """Moonlit beams: one-metre beams over channels of lava, turning on small pads."""
    p = Palette(path=(0.55, 0.6, 0.75), trim=(0.4, 0.95, 1.0), accent=(0.3, 0.8, 1.0),
                lava=(1.0, 0.3, 0.1), land=(0.16, 0.2, 0.3), rock=(0.2, 0.2, 0.28),
                cloud=(0.55, 0.6, 0.75), prop=(0.75, 0.8, 0.95))
    lv = Level("Level4", "00:15.500", -15, p,
               sky={"zenith": (0.02, 0.03, 0.1), "horizon": (0.16, 0.2, 0.36),
                    "ground": (0.06, 0.06, 0.1), "fogStart": 50, "fogEnd": 220},
               sun={"rotation": (48, -150, 0), "color": (0.7, 0.78, 1.0), "intensity": 0.75,
                    "ambient": (0.35, 0.42, 0.7), "ambientIntensity": 0.9})
    r, t = lv.begin()
    t.run(9)
    t.width = 1.0
    t.run(9)
    t.width = 3.0
    t.run(3)
    t.turn("E")
    t.width = 1.0
    t.run(4)
    t.gap(2)
    t.run(5)
    t.width = 3.0
    t.run(3)
    t.turn("N")
    cp = t.checkpoint()
    t.width = 1.0
    t.run(8)
    # A dead-end beam to the west holds a star.
    bx, bz = t.here(-2)
    lv.platform(bx - 7, bx - 0.5, bz - 0.4, bz + 0.4, 0, name="StarBeam")
    lv.star(bx - 6.5, 1, bz)
    t.walk_to(-2)
    r.go("W", bx - 6.5).go("E", bx)
    if die:
        r.go("N", bz + 1.0).go("E", bx + 2.0).die_and_continue(0.4, checkpoint=cp, heading="N")
    t.width = 3.0
    t.run(3)
    t.turn("W")
    t.width = 1.0
    t.run(6)
    # Two beams, a jump apart, with the second star over the jump.
    t.gap(2.5)
    sx, sz = t.here(-1.2)
    lv.star(sx, 2.8, sz)
    t.run(6)
    t.width = 3.0
    t.run(3)
    t.turn("N")
    t.width = 1.0
    t.run(3)
    t.gap(2, floor="layer", floor_drop=0.0)
    t.run(6)
    t.width = 3.0
    extend(lv, t, ["beams", "piston", "lava"], 2.4, 8, -15, land=3.4)
    t.width = 4.0
    t.run(8, color=p.finish)
    t.finish()
    target_from(lv, r, 0.42)
    # Lava below the way (lethal by its layer) and the night around it.
    lv.lava_beneath(-3, 1.2, by_layer=True)  # narrow channels: a glowing lake costs every pixel
    for x, z in ((-8, 6), (8, 10), (-10, 30), (12, 34)):
        lv.banner(x, z, -3, color=(0.3, 0.8, 1.0), height=6)
    for x, z, y, rad in ((-60, 40, -5, 8), (55, 70, -8, 10), (70, -10, -6, 7), (-50, -30, -8, 8)):
        lv.island(x, z, y, rad, height=rad, tree=False)
    lv.cloud(-40, 30, 100, 12)
    lv.cloud(50, 36, 120, 14)
    lv.scenery.append({"name": "Moon", "transform": {"position": [-60, 70, 160], "scale": [14, 14, 14]},
                       "components": [{"type": "MeshRenderer", "fields": {
                           "mesh": "sphere", "color": [0.95, 0.95, 1.0], "emission": 1.0,
                           "castShadows": False}}]})
    return lv, {"finish": (r, """
Level4 from the start to the finish: along the beams over the lava lake, the turns on the pads,
the jump between the beams of the east arm, the checkpoint, out to the end of the dead-end beam
for a star and back, the jump through the second star, over the strip that is lethal by its
layer, into the finish.""")}


def level4_checkpoint():
    lv, runs = level4(die=True)
    return lv, {"checkpoint": (runs["finish"][0], """
Level4 with a fall: after the star at the end of the dead-end beam the runner steps off the beam
into the lava lake; the checkpoint button puts it back on the pad, it walks out along the beam
again and runs on to the finish.""")}


def level5(die=False):
    """Lagoon over fire: swim across water sheets with lava glowing beneath them."""
    p = Palette(path=(0.95, 0.9, 0.74), trim=(0.2, 0.55, 0.5), accent=(0.15, 0.75, 0.7),
                water=(0.2, 0.75, 0.8), land=(0.35, 0.62, 0.35), rock=(0.6, 0.52, 0.4),
                lava=(1.0, 0.42, 0.1))
    lv = Level("Level5", "00:15.000", -12, p,
               sky={"zenith": (0.2, 0.62, 0.85), "horizon": (0.82, 0.96, 0.96),
                    "ground": (0.5, 0.7, 0.65), "fogStart": 70, "fogEnd": 300},
               sun={"rotation": (55, 20, 0), "color": (1.0, 0.96, 0.86), "intensity": 0.95,
                    "ambient": (0.7, 0.86, 0.92)})
    r, t = lv.begin()
    t.run(10)
    wx0, wz0 = t.here(0)
    t.water(8)
    lv.lava(wx0 - 6, wx0 + 6, wz0, wz0 + 8, -1.5)
    t.run(5)
    t.turn("E")
    t.run(2)
    ex, ez = t.here(0)
    t.water(10)
    lv.lava(ex, ex + 10, ez - 6, ez + 6, -1.5)
    sx, sz = t.here(-5)
    lv.star(sx, 1, sz)
    t.run(4)
    t.turn("N")
    cp = t.checkpoint()
    t.run(3)
    if die:
        t.walk_to(-0.5)
        r.go("W", t.x - 3.5).die_and_continue(0.9, checkpoint=cp, heading="N")
    t.gap(2, floor="lava")
    t.run(3.7)
    t.gap(2, floor="lava")
    t.run(4)
    nx, nz = t.here(0)
    t.water(12)
    lv.lava(nx - 6, nx + 6, nz, nz + 12, -1.5)
    hx, hz = t.here(-6)
    lv.heart(hx, 1, hz)
    t.run(4)
    t.turn("W")
    t.run(3)
    # Stepping stones over the lava to the finish; the second star waits on the middle stone.
    # Each stone is long enough to land, take a step and jump again: no jump is pressed on landing.
    t.gap(2, floor="lava", floor_drop=1.5)
    t.run(4.5)
    sx, sz = t.here(-2.25)
    lv.star(sx, 1, sz)
    t.gap(2, floor="lava", floor_drop=1.5)
    t.run(4.5)
    t.gap(2, floor="lava", floor_drop=1.5)
    extend(lv, t, ["swim", "ferry", "stones"], 2.5, 8, -12)
    t.run(9, color=p.finish)
    t.finish()
    target_from(lv, r, 0.39)
    # From the water's corner a running jump reaches the first stepping stone past the turn.
    lv.shortcut(6.75, 50.5)
    for x, z in ((-3, 6), (3, 6), (5, 20), (23, 20)):
        lv.tower(x, z, -1.5, 0.3, 3.5, (0.45, 0.3, 0.2), cap=(0.25, 0.65, 0.3))
    lv.ground((0.12, 0.55, 0.65))
    for x, z, y, rad in ((-45, 30, -3, 7), (55, 55, -3, 9), (50, -15, -3, 6), (-40, 70, -3, 8)):
        lv.island(x, z, y, rad, height=rad)
    for x, y, z, s in ((-60, 30, 90, 10), (60, 35, 110, 12), (90, 25, 10, 8)):
        lv.cloud(x, y, z, s)
    return lv, {"finish": (r, """
Level5 from the start to the finish: across the first water sheet over the lava, east across the
second past the star, the checkpoint, over two lava strips, north across the long sheet with the
heart, west over the stepping stones with the second star into the finish.""")}


def level5_checkpoint():
    lv, runs = level5(die=True)
    return lv, {"checkpoint": (runs["finish"][0], """
Level5 with a fall: between the two lava strips the runner steps off the west side and falls into
the lava below; the checkpoint button puts it back on the pad and it runs on to the finish.""")}


LEVELS = [level1, level2, level2_checkpoint, level3, level4, level4_checkpoint, level5,
          level5_checkpoint]
