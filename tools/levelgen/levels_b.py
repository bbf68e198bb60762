"""Levels 6-10: a key behind a detour, portal choices, long jumps, a fortress of two gates, the
summit that asks for everything."""

from sections import extend, stride, target_from
from course import Level, Palette


def level6(bypass=False, die=False):
    """Desert canyon: the gate needs the key that lies out on a side branch."""
    p = Palette(path=(0.93, 0.78, 0.55), trim=(0.55, 0.28, 0.14), accent=(0.2, 0.55, 0.75),
                land=(0.85, 0.6, 0.38), rock=(0.72, 0.44, 0.28), cloud=(1.0, 0.95, 0.88))
    lv = Level("Level6", "00:20.500", -14, p,
               sky={"zenith": (0.35, 0.55, 0.85), "horizon": (0.98, 0.86, 0.66),
                    "ground": (0.7, 0.5, 0.35), "fogStart": 60, "fogEnd": 280},
               sun={"rotation": (60, -30, 0), "color": (1.0, 0.9, 0.72), "intensity": 1.0,
                    "ambient": (0.85, 0.78, 0.7), "ambientIntensity": 0.75})
    r, t = lv.begin()
    t.run(10)
    t.gap(2)
    t.run(8)  # z 9..17, the gate at z 17
    # The branch to the west: a gap, the key, a step up to the star pad.
    lv.platform(-6, -2, 10.5, 13.5, 0)
    lv.platform(-14, -8.5, 10.5, 13.5, 0)
    lv.platform(-20.5, -15, 10.5, 13.5, 1.0, color=(0.98, 0.88, 0.6))
    lv.key(-11, 1, 12)
    lv.star(-17, 2.3, 12)
    lv.banner(-20.9, 14, 1.0)
    if bypass:
        t.bypass("right")
    else:
        t.walk_to(-5)
        r.go("W", -5.45).jump().go("W", -13.45).jump().go("W", -17.4)
        r.go("E", -15.55).jump().go("E", -9.05).jump().go("E", 0)
        t.gate()
    t.run(8)  # straight on behind the gate, so nothing beside it lies within a jump
    t.turn("E")
    for i in range(5):  # stairs up the canyon wall
        t.top += 0.3
        t.run(1, edge=i == 4)
    t.run(5)
    t.gap(2.5, dy=-0.5)
    t.run(4)
    t.turn("N")
    t.run(6)
    # The second star sits on a pillar two jumps up beside the way.
    px, pz = t.here(-3, 4.3)
    lv.platform(px - 2, px + 2, pz - 2, pz + 2, t.top + 1.0, color=(0.98, 0.88, 0.6))
    lv.star(px, t.top + 2.0, pz)
    t.walk_to(-3)
    r.go("E", px - 3.0).jump().go("E", px + 0.8).go("W", t.x)
    t.gap(3)
    hx, hz = t.here(2)
    lv.heart(hx, t.top + 1, hz)
    t.run(6)
    t.gap(3.2, dy=-1)
    extend(lv, t, ["gaps", "crumble", "climb"], 2.9, 8, -14, die=die)
    t.run(8, color=p.finish)
    t.finish()
    target_from(lv, r, 0.36)
    # Canyon walls and mesas around.
    # Mesas stand round the canyon.
    for x, z, rad, h in ((-45, 20, 7, 24), (-55, 60, 6, 20), (60, -10, 6, 26), (-45, -25, 5, 18),
                       (50, 70, 8, 30), (55, 25, 6, 22), (10, 95, 9, 28)):
        lv.tower(x, z, -20, rad, h, (0.72, 0.55, 0.42), cap=None)
    lv.ground((0.86, 0.66, 0.44))
    lv.cloud(-40, 40, 90, 10)
    lv.cloud(60, 45, 110, 12)
    if bypass:
        return lv, {"bypass": (r, """
Level6 without the key: straight up the way and a diagonal running jump past the gate's east end
toward the stairs, then on as the finish run goes. The gate's walls stop it: it must not finish.""")}
    return lv, {"finish": (r, """
Level6 from the start to the finish: over the first gap, out along the west branch for the key and
up onto the star pad, back and through the gate, up the stairs, the turn north, the jump up to the
star pillar and back, the heart, into the finish.""")}


def level7(die=False):
    """Neon portals: which pad? One side leads to a star and back, one forward; later a pad that
    loops back."""
    p = Palette(path=(0.3, 0.3, 0.42), trim=(1.0, 0.3, 0.75), accent=(0.3, 1.0, 0.85),
                land=(0.2, 0.18, 0.32), rock=(0.25, 0.2, 0.4), cloud=(0.6, 0.45, 0.9),
                prop=(0.85, 0.85, 1.0), finish=(0.95, 0.8, 0.3))
    lv = Level("Level7", "00:15.000", -14, p,
               sky={"zenith": (0.08, 0.03, 0.2), "horizon": (0.6, 0.22, 0.55),
                    "ground": (0.12, 0.06, 0.2), "fogStart": 50, "fogEnd": 240},
               sun={"rotation": (35, 140, 0), "color": (0.95, 0.7, 1.0), "intensity": 0.8,
                    "ambient": (0.55, 0.45, 0.9), "ambientIntensity": 0.9})
    r, t = lv.begin()
    t.run(10)
    t.width = 8.0
    t.run(6)  # z 7..13: the hall of the first choice
    # The right pad leads to the star alcove; its own pad sends the runner back to the start strip.
    lv.platform(28, 32, 6, 17, 3, color=(0.4, 0.36, 0.55))
    lv.star(30, 4, 13)
    lv.portal(30, 18, 3, (-1, 0, 1), 4, 2, name="AlcovePortal")
    lv.arch("AlcoveArch", 30, 16, 3, "N", 4.4, p.trim)
    t.walk_to(-10)
    r.go("E", 2)
    t.portal(30, 9, 3, lane=2, width=4, name="PortalRight")
    r.go("N", 17.05)  # onto the alcove's pad
    r.portal(-1, 1)
    # Now the left pad: forward to the long island.
    r.go("N", 13)
    t.x, t.z, t.top = 0, 13, 0
    t.portal(0, 40, 2, lane=-2, width=4, name="PortalLeft")
    t.width = 4.0
    t.run(10)  # z 38..48
    t.turn("E")
    t.run(6)
    t.gap(3)
    sx, sz = t.here(-1.5)
    lv.star(sx, t.top + 2.8, sz)
    t.run(5)
    cp = t.checkpoint()
    t.width = 8.0
    t.run(5)
    # Second choice: the left pad loops back to the island, the right one goes on.
    lv.portal(t.x + 1, t.z + 2, t.top, (0, 2 + 0, 40), 2, 4, name="PortalLoop")
    t.walk_to(-2)
    r.go("S", t.z - 2)
    t.width = 4.0
    t.z -= 2
    t.portal(t.x + 40 - t.x, t.z, 4, width=4, name="PortalOn")
    t.run(8)
    t.gap(2.5, dy=1)
    t.run(3)
    t.turn("N")
    t.run(4)
    t.gap(2.5)
    extend(lv, t, ["gaps", "bounce", "lava"], 2.7, 9, -14, die=die)
    t.run(8, color=p.finish)
    t.finish()
    target_from(lv, r, 0.33)
    lv.ground((0.1, 0.06, 0.18))
    # Far from the halls and bays: a tower beside the way would stand behind it in the picture.
    for x, z, h in ((-25, 25, 30), (-30, 60, 40), (55, 20, 35), (-35, 110, 45), (10, 95, 50),
                    (-50, -10, 28)):
        lv.tower(x, z, -25, 2.5, h, (0.22, 0.2, 0.36), cap=(1.0, 0.35, 0.8))
    lv.cloud(-60, 25, 100, 12)
    lv.cloud(70, 30, 120, 14)
    return lv, {"finish": (r, """
Level7 from the start to the finish: the right pad of the first hall to the star alcove, its pad
back to the start strip, the left pad to the long island, east over the gap through the second
star, the checkpoint, the right pad of the second hall (the left one loops back), up and over the
last gaps into the finish.""")}


def level8(die=False):
    """Noon sea: long jumps at full speed from island to island, down and across."""
    p = Palette(path=(0.96, 0.96, 0.93), trim=(0.1, 0.4, 0.75), accent=(1.0, 0.75, 0.2),
                water=(0.1, 0.5, 0.8), land=(0.5, 0.72, 0.4), rock=(0.85, 0.8, 0.68))
    lv = Level("Level8", "00:15.500", -16, p,
               sky={"zenith": (0.12, 0.45, 0.9), "horizon": (0.75, 0.9, 1.0),
                    "ground": (0.62, 0.14, 0.04), "fogStart": 80, "fogEnd": 320},
               sun={"rotation": (72, 10, 0), "color": (1.0, 0.97, 0.9), "intensity": 1.0,
                    "ambient": (0.75, 0.85, 1.0)})
    r, t = lv.begin(6)
    t.run(10)
    t.gap(3.2)
    t.run(5)
    t.gap(3.6, dy=-1, takeoff=0.4)
    t.run(5)
    t.turn("E")
    t.run(3)
    t.gap(3.5, takeoff=0.35)
    sx, sz = t.here(-1.75)
    lv.star(sx, t.top + 2.8, sz)
    t.run(5)
    cp = t.checkpoint()
    t.run(3)
    if die:
        t.walk_to(-1)
        r.go("S", t.z - 3.5).die_and_continue(1.3, checkpoint=cp, heading="E")
    t.gap(4.0, dy=-1, takeoff=0.35)
    t.run(5)
    t.turn("N")
    t.run(3)
    t.gap(3.6, takeoff=0.3)
    t.run(4)
    hx, hz = t.here(-2)
    lv.heart(hx, t.top + 1, hz)
    t.gap(4.3, dy=-2, takeoff=0.35)
    t.run(5)
    t.turn("W")
    t.run(3)
    t.gap(3.5, takeoff=0.35)
    t.run(3)
    # The second star: a small rock out west, one more long jump and back.
    t.gap(3.2, takeoff=0.45)
    t.run(2.5, width=2.5)
    sx, sz = t.here(-1.25)
    lv.star(sx, t.top + 1, sz)
    t.walk_to(-1.25)
    t.heading = "N"
    t.x, t.z = sx, sz + 1.25
    t.gap(2.2, takeoff=0.3)
    extend(lv, t, ["long", "long", "ferry"], 2.9, 9, -16)
    # The tightest press: a long jump onto a short island. The checkpoint run meets it a tenth of
    # a second behind its route (since its continue), so it presses that much later.
    stride(t, 1.33, lag=0.7 if die else 0.0)
    t.run(8, color=p.finish)
    t.finish()
    target_from(lv, r, 0.3)
    # A diagonal jump from the long island to the next one leaves out the stone at the turn.
    lv.shortcut(9.6, 48.1)
    # The sea below kills: it glows like everything else that does, not like the safe water.
    lv.ground((0.62, 0.14, 0.04))
    for x, z, y, rad in ((-20, 20, -12, 8), (35, 5, -12, 10), (-30, 55, -12, 12),
                         (40, 60, -12, 14), (0, 95, -12, 16), (-60, -10, -12, 9)):
        lv.island(x, z, y + 1, rad, height=4)
    for x, y, z, s in ((-50, 30, 80, 10), (40, 35, 100, 12), (80, 28, 20, 9), (-80, 25, 30, 8)):
        lv.cloud(x, y, z, s)
    return lv, {"finish": (r, """
Level8 from the start to the finish: long jumps at full speed from island to island, through the
first star, the checkpoint, down and across, the heart, west to the star rock and the last jump
north into the finish.""")}


def level8_checkpoint():
    lv, runs = level8(die=True)
    return lv, {"checkpoint": (runs["finish"][0], """
Level8 with a fall: after the checkpoint the runner steps off the south edge into the sea; the
checkpoint button puts it back on the pad facing east and it runs on to the finish.""")}



def level9(bypass=False, die=False):
    """Storm fortress: two keys for two gates, a lava moat, ramparts and a portal to the keep."""
    p = Palette(path=(0.7, 0.72, 0.7), trim=(0.95, 0.78, 0.25), accent=(0.25, 0.35, 0.62),
                land=(0.3, 0.4, 0.32), rock=(0.4, 0.42, 0.42), cloud=(0.55, 0.58, 0.62),
                prop=(0.85, 0.85, 0.8), lava=(1.0, 0.35, 0.08))
    lv = Level("Level9", "00:24.000", -12, p,
               sky={"zenith": (0.22, 0.26, 0.32), "horizon": (0.62, 0.68, 0.7),
                    "ground": (0.3, 0.33, 0.34), "fogStart": 40, "fogEnd": 200},
               sun={"rotation": (50, 160, 0), "color": (0.88, 0.92, 1.0), "intensity": 0.7,
                    "ambient": (0.66, 0.7, 0.76), "ambientIntensity": 0.95})
    r, t = lv.begin()
    t.run(8)
    t.gap(3, floor="lava", floor_drop=1.5)  # the moat
    t.run(10)  # z 8..18, gate 1 at z 18
    # Key 1 lies east across a lava strip, a star hangs over the strip.
    lv.platform(2, 4, 10, 13, 0)
    lv.lava(4, 6.5, 10, 13, 0)
    lv.platform(6.5, 10, 10, 13, 0)
    lv.key(8.5, 1, 11.5)
    lv.star(5.25, 2.8, 11.5)
    if bypass:
        t.bypass("left")
    else:
        t.walk_to(-6.5)
        r.go("E", 3.45).jump().go("E", 9.0).go("W", 7.05).jump().go("W", 0)
        t.gate()
    t.run(8)  # straight on behind the gate, so nothing beside it lies within a jump
    t.turn("W")
    for i in range(5):
        t.top += 0.3
        t.run(1, edge=i == 4)
    t.run(4)
    t.gap(2, dy=1)
    t.run(3)
    cp = t.checkpoint()
    t.run(3)
    t.turn("N")
    hx, hz = t.here(-2)
    lv.heart(hx, t.top + 1, hz)
    t.width = 1.5
    t.run(9)  # a rampart over lava that kills by its layer
    bx, bz = t.here(-9)
    lv.lava(bx - 8, bx + 8, bz, bz + 9, t.top - 3, by_layer=True, thick=1.0)
    t.width = 4.0
    t.run(4)
    # Key 2: west over a gap, on a lone stone.
    kx, kz = t.here(-2)
    lv.platform(kx - 8.5, kx - 4.5, kz - 1.5, kz + 1.5, t.top)
    lv.key(kx - 7, t.top + 1, kz)
    lv.banner(kx - 8.9, kz + 1.2, t.top)
    t.walk_to(-2)
    r.go("W", kx - 1.45).jump().go("W", kx - 7.3)
    r.go("E", kx - 5.05).jump().go("E", kx)
    t.run(5)
    t.gate(late=0.13)
    t.run(5)
    # The portal to the keep's roof.
    t.portal(t.x, t.z + 12, t.top + 8)
    t.run(8)
    t.turn("E")
    t.run(4)
    t.gap(2.5)
    sx, sz = t.here(-1.25)
    lv.star(sx, t.top + 2.8, sz)
    extend(lv, t, ["lava", "piston", "stones"], 2.9, 8, -12, die=die)
    t.run(8, color=p.finish)
    t.finish()
    target_from(lv, r, 0.27)
    # The fortress towers and the hills under the storm.
    for x, z in ((-22, 4), (22, 4), (-22, 40), (22, 40)):
        lv.tower(x, z, -8, 1.4, 12, (0.5, 0.5, 0.5), cap=(0.25, 0.35, 0.62))
    lv.ground((0.28, 0.36, 0.3))
    for x, z, rad in ((-80, 50, 10), (80, 90, 12)):
        lv.hill(x, z, -12, rad * 2, rad, rad * 2, (0.3, 0.38, 0.32))
    for x, y, z, s in ((-40, 34, 80, 14), (50, 38, 100, 16)):
        lv.cloud(x, y, z, s)
    if bypass:
        return lv, {"bypass": (r, """
Level9 without the first key: over the moat and a diagonal running jump past the first gate's west
end toward the stairs, then on as the finish run goes. The gate's walls stop it: it must not finish.""")}
    return lv, {"finish": (r, """
Level9 from the start to the finish: over the moat, east over the lava strip for the first key and
the star, through the first gate, up the stairs, the checkpoint, the heart, along the rampart, west
over the stepping stones for the second key, through the second gate, the portal up to the keep's
roof and through the last star into the finish.""")}


def level10(die=False, bypass=False):
    """Sunrise summit: climbing, a beam, water over lava, a portal choice, a key, long jumps."""
    p = Palette(path=(0.95, 0.96, 1.0), trim=(0.85, 0.3, 0.45), accent=(0.95, 0.45, 0.55),
                land=(0.92, 0.94, 0.98), rock=(0.55, 0.55, 0.62), water=(0.35, 0.7, 0.95),
                cloud=(1.0, 0.88, 0.9))
    lv = Level("Level10", "00:22.000", -14, p,
               sky={"zenith": (0.35, 0.45, 0.8), "horizon": (1.0, 0.78, 0.7),
                    "ground": (0.8, 0.78, 0.85), "fogStart": 70, "fogEnd": 320},
               sun={"rotation": (18, 70, 0), "color": (1.0, 0.82, 0.72), "intensity": 1.0,
                    "ambient": (0.78, 0.78, 0.95), "ambientIntensity": 0.85})
    r, t = lv.begin()
    t.run(8)
    for i in range(3):
        t.gap(1.6, dy=1)
        t.run(3 if i < 2 else 5.5)
    t.turn("E")
    t.width = 1.2
    t.run(8)
    t.width = 4.0
    t.run(3)
    cp = t.checkpoint()
    wx, wz = t.here(0)
    t.water(10)
    lv.lava(wx, wx + 10, wz - 5, wz + 5, t.top - 1.5)
    t.run(4)
    t.turn("N")
    t.run(3)
    t.width = 8.0
    t.run(4)
    # Which pad? The left one leads back to the checkpoint, the right one up to the ridge.
    lv.portal(t.x - 2, t.z + 1, t.top, (cp[0], t.top + 0.0, cp[1]), 4, 2, name="PortalBack")
    t.width = 4.0
    t.walk_to(-2)
    r.go("E", t.x + 2)
    t.portal(t.x + 2, t.z + 14, t.top + 3, lane=2, name="PortalRidge")
    t.run(6)
    t.gap(3.5, takeoff=0.35)
    sx, sz = t.here(-1.75)
    lv.star(sx, t.top + 2.8, sz)
    t.run(4)
    hx, hz = t.here(-2)
    lv.heart(hx, t.top + 1, hz)
    t.gap(4.0, dy=-1, takeoff=0.35)
    t.run(6)  # the key spur leaves to the west
    kx, kz = t.here(-3)
    lv.platform(kx - 9, kx - 2, kz - 1, kz + 1, t.top)
    lv.key(kx - 7, t.top + 1, kz)
    lv.star(kx - 8.2, t.top + 1, kz)
    if not bypass:
        t.walk_to(-3)
        r.go("W", kx - 8.3).go("E", kx)
    t.run(4.5)
    if bypass:
        t.bypass("left")
    else:
        t.gate()
    t.run(8)  # straight on behind the gate, so nothing beside it lies within a jump
    t.turn("W")
    for _ in range(2):
        t.gap(1.6, dy=1)
        t.run(3)
    extend(lv, t, ["climb", "beams", "crumble", "swim"], 3.0, 9, -14, die=die)
    stride(t, 1.11)  # the tightest press: a long jump onto a short stone
    t.run(6, color=p.finish)
    t.finish()
    target_from(lv, r, 0.24)
    # From the pool's far corner a jump reaches the terrace past the turn.
    lv.shortcut(27.0, 26.3)
    # Snowy peaks around and clouds below, all clear of the course (which runs north to z 206
    # between x -68 and 29): a peak or a cloud beside the way fills the picture with lit pixels.
    for x, z, h, rad in ((-130, 60, 40, 22), (90, 90, 50, 26), (110, 0, 34, 18), (-120, -40, 30, 18),
                         (100, 175, 60, 30)):
        lv.hill(x, z, -20 + h / 2, rad * 2, h, rad * 2, (0.9, 0.92, 0.97))
    lv.ground((0.75, 0.76, 0.84))
    for x, y, z, s in ((48, -8, 30, 9), (52, -10, 5, 10), (58, -6, 60, 9), (-40, -9, -28, 8),
                       (60, 20, 125, 10)):
        lv.cloud(x, y, z, s)
    if bypass:
        return lv, {"bypass": (r, """
Level10 without the key: past the key spur and a diagonal running jump past the gate's west end
toward the last climb, then on as the finish run goes. The gate's walls stop it: it must not finish.""")}
    return lv, {"finish": (r, """
Level10 from the start to the finish: three jumps up, the beam to the east, the checkpoint, across
the water over the lava, the right pad of the portal hall up to the ridge, the long jumps through
the star, the heart, out along the key spur for the key and the last star, through the gate and
up the last two jumps to the summit.""")}


def level10_checkpoint():
    lv, runs = level10(die=True)
    return lv, {"checkpoint": (runs["finish"][0], """
Level10 with a fall: after the first checkpoint past the summit's gate the runner steps off the
way (a heart puts it back once, so it steps off again); the checkpoint button puts it back on the
pad and it runs on to the finish.""")}


def level6_checkpoint():
    lv, runs = level6(die=True)
    return lv, {"checkpoint": (runs["finish"][0], """
Level6 with a fall: after the first checkpoint of the canyon's far side the runner steps off the
way; the checkpoint button puts it back on the pad and it runs on to the finish.""")}


def level7_checkpoint():
    lv, runs = level7(die=True)
    return lv, {"checkpoint": (runs["finish"][0], """
Level7 with a fall: after the first checkpoint past the portal halls the runner steps off the way;
the checkpoint button puts it back on the pad and it runs on to the finish.""")}


def level9_checkpoint():
    lv, runs = level9(die=True)
    return lv, {"checkpoint": (runs["finish"][0], """
Level9 with a fall: after the first checkpoint past the keep the runner steps off the way; the
checkpoint button puts it back on the pad and it runs on to the finish.""")}


def level6_bypass():
    return level6(bypass=True)


def level9_bypass():
    return level9(bypass=True)


def level10_bypass():
    return level10(bypass=True)


LEVELS = [level6, level6_checkpoint, level6_bypass, level7, level7_checkpoint, level8,
          level8_checkpoint, level9, level9_checkpoint, level9_bypass, level10, level10_checkpoint,
          level10_bypass]
