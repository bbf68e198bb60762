"""Levels 11-15: the moving and timed pieces, one idea a level (a ferry chain, crumbling bridges,
a piston gauntlet, bounce pads up a cliff), and a last course that asks for all of them."""

from course import Level, Palette
from sections import bay, extend, ferry, stride, target_from


def _level(name, death, palette, sky, sun):
    return Level(name, "00:30.000", death, palette, sky=sky, sun=sun)


def _scenery(lv, ground, towers, cloud):
    lv.ground(ground)
    for x, z, rad, h in towers:
        lv.tower(x, z, -25, rad, h, cap=None)
    for x, y, z, s in cloud:
        lv.cloud(x, y, z, s)


def level11(die=False):
    """Ferry chain: platforms that shuttle across open air, one after another."""
    p = Palette(path=(0.82, 0.9, 0.86), trim=(0.1, 0.45, 0.5), accent=(0.2, 0.7, 0.75),
                land=(0.4, 0.6, 0.55), rock=(0.45, 0.5, 0.55), cloud=(0.95, 1.0, 1.0))
    lv = _level("Level11", -16, p,
                sky={"zenith": (0.25, 0.5, 0.75), "horizon": (0.8, 0.92, 0.95),
                     "ground": (0.45, 0.6, 0.7), "fogStart": 70, "fogEnd": 300},
                sun={"rotation": (40, 20, 0), "color": (1.0, 0.97, 0.9), "ambient": (0.75, 0.85, 0.9)})
    r, t = lv.begin()
    t.run(10)
    ferry(t, 8.0)  # the first ferry: step on, stand, step off
    sx, sz = t.here(-2)
    lv.star(sx, t.top + 1, sz)
    t.run(6)
    ferry(t, 10.0, speed=3.5)
    t.run(4)
    t.turn("E")
    t.run(4)
    sx, sz = t.here(-2)
    lv.star(sx, t.top + 1, sz)
    extend(lv, t, ["ferry", "gaps"], 3.1, 8, -16, die=die)
    stride(t, 0.94)  # the tightest press: a long jump onto a short stone
    t.run(8, color=p.finish)
    t.finish()
    target_from(lv, r, 0.21)
    _scenery(lv, (0.42, 0.58, 0.68), ((-50, 40, 6, 30), (60, 80, 7, 34), (70, -20, 5, 26)),
             ((-40, 40, 90, 12), (50, 45, 120, 14)))
    return lv, {"finish": (r, """
Level11 from the start to the finish: onto the first ferry and off at the far bank, the star, the
faster second ferry, the turn east, the star, then ferries and jumps in turn to the finish.""")}


def level12(die=False):
    """Crumbling bridges: tiles that drop soon after they are stood on, a jump apart."""
    p = Palette(path=(0.9, 0.86, 0.8), trim=(0.35, 0.3, 0.55), accent=(0.45, 0.4, 0.85),
                land=(0.5, 0.45, 0.6), rock=(0.45, 0.42, 0.5), cloud=(0.9, 0.88, 1.0))
    lv = _level("Level12", -16, p,
                sky={"zenith": (0.3, 0.25, 0.55), "horizon": (0.85, 0.75, 0.9),
                     "ground": (0.4, 0.35, 0.5), "fogStart": 60, "fogEnd": 280},
                sun={"rotation": (30, -40, 0), "color": (1.0, 0.9, 0.95), "ambient": (0.7, 0.65, 0.85)})
    r, t = lv.begin()
    t.run(10)
    bay(t, "crumble", 3.2, 0)
    sx, sz = t.here(-2)
    lv.star(sx, t.top + 1, sz)
    bay(t, "crumble", 3.2, 0)
    t.turn("W")
    t.run(4)
    sx, sz = t.here(-2)
    lv.star(sx, t.top + 1, sz)
    extend(lv, t, ["crumble", "gaps"], 3.2, 9, -16, die=die)
    stride(t, 0.85)  # the tightest press: a long jump onto a short stone
    t.run(8, color=p.finish)
    t.finish()
    target_from(lv, r, 0.18)
    _scenery(lv, (0.38, 0.33, 0.48), ((-60, 30, 6, 28), (55, 70, 7, 30), (-40, -30, 5, 24)),
             ((-50, 40, 100, 12), (60, 45, 110, 14)))
    return lv, {"finish": (r, """
Level12 from the start to the finish: over two bridges of crumbling tiles without stopping, the
stars, then crumbling tiles and jumps in turn to the finish.""")}


def level13(die=False):
    """Piston gauntlet: pistons beside the way shoot across it; run through while they rest."""
    p = Palette(path=(0.72, 0.74, 0.78), trim=(0.15, 0.2, 0.3), accent=(0.3, 0.5, 0.8),
                land=(0.35, 0.38, 0.42), rock=(0.4, 0.42, 0.46), cloud=(0.8, 0.82, 0.86),
                prop=(0.85, 0.87, 0.9))
    lv = _level("Level13", -16, p,
                sky={"zenith": (0.2, 0.24, 0.32), "horizon": (0.65, 0.7, 0.78),
                     "ground": (0.3, 0.32, 0.36), "fogStart": 50, "fogEnd": 240},
                sun={"rotation": (55, 120, 0), "color": (0.95, 0.95, 1.0), "ambient": (0.7, 0.72, 0.8)})
    r, t = lv.begin()
    t.run(8)
    bay(t, "piston", 3.3, 0)
    sx, sz = t.here(-2)
    lv.star(sx, t.top + 1, sz)
    bay(t, "piston", 3.3, 0)
    t.turn("E")
    t.run(4)
    sx, sz = t.here(-2)
    lv.star(sx, t.top + 1, sz)
    extend(lv, t, ["piston", "gaps"], 3.3, 8, -16, die=die)
    stride(t, 0.88)  # the tightest press: a long jump onto a short stone
    t.run(8, color=p.finish)
    t.finish()
    target_from(lv, r, 0.15)
    # Over the first piston's plinth, a jump cuts the bay's corner.
    lv.shortcut(8.0, 56.1)
    _scenery(lv, (0.28, 0.3, 0.34), ((-55, 40, 6, 30), (60, 60, 6, 26), (20, 110, 8, 36)),
             ((-30, 40, 100, 12), (60, 42, 90, 12)))
    return lv, {"finish": (r, """
Level13 from the start to the finish: past the pistons while their heads rest, the stars, then
pistons and jumps in turn to the finish.""")}


def level14(die=False):
    """Bounce cliffs: bounce pads throw the runner up ledges no jump reaches."""
    p = Palette(path=(0.9, 0.92, 0.8), trim=(0.2, 0.45, 0.2), accent=(0.3, 0.7, 0.35),
                land=(0.4, 0.62, 0.35), rock=(0.55, 0.52, 0.45), cloud=(1.0, 1.0, 0.96))
    lv = _level("Level14", -16, p,
                sky={"zenith": (0.3, 0.55, 0.9), "horizon": (0.88, 0.94, 0.9),
                     "ground": (0.45, 0.6, 0.45), "fogStart": 70, "fogEnd": 300},
                sun={"rotation": (45, 60, 0), "color": (1.0, 0.96, 0.86), "ambient": (0.78, 0.86, 0.8)})
    r, t = lv.begin()
    t.run(8)
    bay(t, "bounce", 3.4, 0)
    sx, sz = t.here(-2)
    lv.star(sx, t.top + 1, sz)
    bay(t, "bounce", 3.4, 0)
    t.turn("W")
    t.run(4)
    sx, sz = t.here(-2)
    lv.star(sx, t.top + 1, sz)
    extend(lv, t, ["bounce", "gaps"], 3.4, 8, -16, die=die)
    stride(t, 0.70)  # the tightest press: a long jump onto a short stone
    t.run(8, color=p.finish)
    t.finish()
    target_from(lv, r, 0.15)
    _scenery(lv, (0.42, 0.58, 0.42), ((-60, 50, 8, 32), (65, 75, 7, 30), (-30, -40, 6, 24)),
             ((-50, 45, 100, 13), (40, 40, 120, 14)))
    return lv, {"finish": (r, """
Level14 from the start to the finish: onto the bounce pads and up the ledges, the stars, then
bounces and jumps in turn to the finish.""")}


def level15(die=False):
    """The last course: ferries, crumbling tiles, pistons and bounce pads, with long jumps."""
    p = Palette(path=(0.95, 0.93, 0.88), trim=(0.55, 0.2, 0.6), accent=(0.6, 0.3, 0.85),
                land=(0.5, 0.45, 0.65), rock=(0.5, 0.48, 0.58), cloud=(1.0, 0.92, 1.0),
                finish=(1.0, 0.84, 0.35))
    lv = _level("Level15", -18, p,
                sky={"zenith": (0.15, 0.1, 0.35), "horizon": (0.95, 0.7, 0.8),
                     "ground": (0.35, 0.28, 0.45), "fogStart": 70, "fogEnd": 320},
                sun={"rotation": (20, -110, 0), "color": (1.0, 0.85, 0.9), "ambient": (0.7, 0.62, 0.85)})
    r, t = lv.begin()
    t.run(8)
    bay(t, "gaps", 3.5, 0.5)
    sx, sz = t.here(-2)
    lv.star(sx, t.top + 1, sz)
    bay(t, "crumble", 3.5, 0)
    t.turn("E")
    t.run(4)
    sx, sz = t.here(-2)
    lv.star(sx, t.top + 1, sz)
    extend(lv, t, ["ferry", "piston", "bounce", "crumble", "long"], 3.5, 10, -18, die=die)
    stride(t, 0.57)  # the tightest press of the game
    t.run(8, color=p.finish)
    t.finish()
    target_from(lv, r, 0.15)
    _scenery(lv, (0.32, 0.25, 0.42), ((-70, 60, 9, 40), (70, 90, 8, 36), (90, -10, 6, 28)),
             ((-50, 40, 110, 14), (60, 50, 130, 16)))
    return lv, {"finish": (r, """
Level15 from the start to the finish: long jumps, a crumbling bridge, the stars, then ferries,
pistons, bounce pads, crumbling tiles and long jumps in turn to the finish.""")}


def _checkpoint(make, name):
    def variant():
        lv, runs = make(die=True)
        return lv, {"checkpoint": (runs["finish"][0], f"""
{name} with a fall: after the first checkpoint the runner steps off the way (a heart picked up
before puts it back once, so it steps off again); the checkpoint button puts it back on the pad
and it runs on to the finish.""")}
    return variant


LEVELS = []
for _make, _name in ((level11, "Level11"), (level12, "Level12"), (level13, "Level13"),
                     (level14, "Level14"), (level15, "Level15")):
    LEVELS += [_make, _checkpoint(_make, _name)]
