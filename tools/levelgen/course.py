"""Building blocks of the courses: a Level collects scene objects (platforms with trimmed edges,
lethal ground, water, pads, pick-ups, gates, props and far scenery) and writes the scene file; a
Route walks the course at the walker's speed and writes the keyboard script that runs it.

Platforms are given by their extents and the height of their top. A platform object sits at the
centre of its top face, so a heart puts the player back 1.5 units above the middle of the last
ordinary platform it stood on.
"""

import json
import math

WALK_SPEED = 7.0  # the walker controller's movementSpeed (m/s); the run key does not change it
START_LAG = 0.034  # the first key lands in the frame after it is due and the walker accelerates
TURN_EARLY = 0.0495  # a corner's key swap comes this much before the corner (see Route.go)
REVERSE_EARLY = 0.035  # and a reversal's before the turning point
REVERSE_LAG = 0.07  # seconds a reversal costs beyond an instant one
GATE_HOLD = 2.0  # seconds a key holder stands in a gate's trigger before the door opens
DOOR_CLEAR = 0.45  # seconds until the rising door lets the character through

# What kills has one look in every level: glowing red-orange, a colour nothing harmless uses.
KILL = (1.0, 0.3, 0.06)
KILL_GLOW = 0.6
# Safe water looks the same everywhere: light blue, striped, half clear.
WATER = (0.25, 0.62, 0.95)
# A portal's pad, the hoop over it and the mark at its exit share a colour and a sign.
PORTAL_MARKS = [((0.62, 0.4, 1.0), "sphere"), ((0.2, 0.9, 0.55), "box"), ((0.2, 0.75, 1.0), "cylinder"),
                ((0.95, 0.95, 0.35), "sphere"), ((1.0, 0.5, 0.9), "box"), ((0.6, 1.0, 0.3), "cylinder")]

# Keys that move the character along a world direction for a camera looking along +Z.
HEADINGS = {"N": (0, 1), "E": (1, 0), "S": (0, -1), "W": (-1, 0)}
KEY_ORDER = ["W", "D", "S", "A"]  # forward, right, back, left
YAW = {"N": 0, "E": 90, "S": 180, "W": 270}


def r3(values):
    return [round(float(v), 3) for v in values]


def mesh(mesh_name, color, texture="", scale=1.0, emission=0.0, shadows=True):
    fields = {"color": r3(color)}
    if mesh_name != "box":
        fields = {"mesh": mesh_name, **fields}
    if texture:
        fields["texture"] = texture
        fields["textureScale"] = scale
    if emission:
        fields["emission"] = emission
    if not shadows:
        fields["castShadows"] = False
    return {"type": "MeshRenderer", "fields": fields}


def obj(name, position, scale=None, rotation=None, components=None, children=None, tag=None,
        layer=None, template=None):
    o = {}
    if template:
        o["template"] = template
    o["name"] = name
    if tag:
        o["tag"] = tag
    if layer:
        o["layer"] = layer
    transform = {"position": r3(position)}
    if rotation is not None:
        transform["rotation"] = r3(rotation)
    if scale is not None:
        transform["scale"] = r3(scale)
    o["transform"] = transform
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


class Palette:
    """The colours of one level's mood."""

    def __init__(self, path, trim, alt=None, lava=(1.0, 0.38, 0.12), water=(0.22, 0.58, 0.95),
                 prop=(0.96, 0.96, 1.0), accent=(0.9, 0.3, 0.3), land=(0.45, 0.62, 0.38),
                 rock=(0.55, 0.52, 0.5), cloud=(1.0, 1.0, 1.0), finish=(1.0, 0.84, 0.35)):
        self.path, self.trim, self.alt = path, trim, alt or path
        self.lava, self.water, self.prop, self.accent = lava, water, prop, accent
        self.land, self.rock, self.cloud, self.finish = land, rock, cloud, finish


class Level:
    def __init__(self, name, target_time, death_height, palette, sky, sun):
        self.name = name
        self.palette = palette
        self.death_height = death_height
        self.counts = {}
        self.course, self.items, self.props, self.scenery, self.extra = [], [], [], [], []
        self.shortcuts = []
        self.head = [
            {"name": "Level", "components": [
                {"type": "LevelSettings", "fields": {
                    "targetTime": target_time, "ypos_die": death_height,
                    "starTemplate": {"template": "templates/star.json"},
                    "heartTemplate": {"template": "templates/heart.json"},
                    "keyTemplate": {"template": "templates/key.json"},
                    "gateTemplate": {"template": "templates/gate.json"}}},
                {"type": "LoadGameScene"}]},
            obj("Sun", (0, 30, 0), rotation=sun["rotation"], components=[{"type": "Light", "fields": {
                "color": r3(sun["color"]), "intensity": sun.get("intensity", 0.9),
                "ambientColor": r3(sun["ambient"]),
                "ambientIntensity": sun.get("ambientIntensity", 0.8)}}]),
            obj("Sky", (0, 0, 0), components=[{"type": "SkySettings", "fields": {
                "zenithColor": r3(sky["zenith"]), "horizonColor": r3(sky["horizon"]),
                "groundColor": r3(sky["ground"]), "fogStart": sky.get("fogStart", 60),
                "fogEnd": sky.get("fogEnd", 260)}}]),
        ]

    def _name(self, base):
        n = self.counts.get(base, 0) + 1
        self.counts[base] = n
        return f"{base}{n}"

    # --- the course --------------------------------------------------------------------------

    def begin(self, top=0.0, width=4.0):
        """The usual opening: PlayerStart at the origin facing north on a way that starts 3 m
        behind it; returns the route and the track that lay the course from there."""
        self.start(0, 0, top)
        route = Route(0, 0)
        return route, Track(self, route, 0, -3, top, "N", width)

    def start(self, x, z, top, heading="N"):
        """PlayerStart on a top at (x, z), facing heading, under a start arch."""
        self.head.append(obj("PlayerStart", (x, top, z), rotation=(0, YAW[heading], 0)))
        # The start arch stands a little ahead, wider than the way: the camera starts behind
        # the runner and would otherwise look through a post.
        dx, dz = HEADINGS[heading]
        self.arch("StartArch", x + dx * 2.0, z + dz * 2.0, top, heading, 5.4, self.palette.accent)

    def platform(self, x0, x1, z0, z1, top, thick=1.0, color=None, trim=None, tag=None,
                 layer=None, texture="checker", tscale=0.5, name=None, edge=True):
        """A solid box from x0..x1, z0..z1 with its top at `top` and a contrasting rim."""
        p = self.palette
        sx, sz = abs(x1 - x0), abs(z1 - z0)
        cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
        children = [obj("Body", (0, -thick / 2, 0), (sx, thick, sz),
                        components=[mesh("box", color or p.path, texture, tscale)])]
        if edge:
            # Four strips round the top instead of one wider box beneath it: nothing is drawn
            # twice where the top covers it.
            rim = [mesh("box", trim or p.trim, shadows=False)]  # too thin to need a shadow
            for side in (-1, 1):
                children.append(obj("Rim", (0, -0.13, side * (sz / 2 + 0.04)), (sx + 0.16, 0.24, 0.08),
                                    components=rim))
                children.append(obj("Rim", (side * (sx / 2 + 0.04), -0.13, 0), (0.08, 0.24, sz),
                                    components=rim))
        o = obj(name or self._name("Platform"), (cx, top, cz), tag=tag, layer=layer,
                components=[{"type": "BoxCollider", "fields": {
                    "size": r3((sx, thick, sz)), "center": r3((0, -thick / 2, 0))}}],
                children=children)
        self.course.append(o)
        return o

    def lava(self, x0, x1, z0, z1, top, by_layer=False, thick=0.6):
        """Lethal ground: tagged "zemin", or untagged on the layer "zemin"."""
        p = self.palette
        sx, sz = abs(x1 - x0), abs(z1 - z0)
        body = obj("Body", (0, -thick / 2, 0), (sx, thick, sz),
                   # Plain and glowing: a procedural pattern over a lava lake costs every pixel.
                   components=[mesh("box", KILL, emission=KILL_GLOW, shadows=False)])
        name = self._name("LavaLayer" if by_layer else "Lava")
        o = obj(name, ((x0 + x1) / 2, top, (z0 + z1) / 2),
                tag=None if by_layer else "zemin", layer="zemin" if by_layer else None,
                components=[{"type": "BoxCollider", "fields": {
                    "size": r3((sx, thick, sz)), "center": r3((0, -thick / 2, 0))}}],
                children=[body])
        self.course.append(o)
        return o

    def water(self, x0, x1, z0, z1, top):
        """A thin solid sheet tagged "water" that the character swims across."""
        sx, sz = abs(x1 - x0), abs(z1 - z0)
        self.course.append(obj(self._name("Water"), ((x0 + x1) / 2, top - 0.1, (z0 + z1) / 2),
                               (sx, 0.2, sz), tag="water", layer="water", components=[
            {"type": "BoxCollider"},
            mesh("box", (*WATER, 0.6), "stripes", 0.25, shadows=False)]))

    def checkpoint(self, x, z, top, heading="N", width=4.0, depth=2.0):
        """A checkpoint pad whose forward is the way on (the camera faces it on a continue)."""
        sx, sz = (width, depth) if heading in "NS" else (depth, width)
        name = self._name("Checkpoint")
        self.course.append(obj(name, (x, top - 0.5, z), (sx, 1, sz), rotation=None,
                               template="templates/checkpoint_pad.json"))
        if heading != "N":
            # The pad's scale is in its own axes: turn it and give the size along its forward.
            o = self.course[-1]
            o["transform"]["rotation"] = [0, YAW[heading], 0]
            o["transform"]["scale"] = r3((width, 1, depth))
        return name

    def portal(self, x, z, top, exit_at, width=4.0, depth=2.0, name=None):
        name = name or self._name("Portal")
        exit_name = name + "Exit"
        self.counts["PortalMark"] = self.counts.get("PortalMark", -1) + 1
        color, sign = PORTAL_MARKS[self.counts["PortalMark"] % len(PORTAL_MARKS)]
        self.course.append(obj(name, (x, top - 0.5, z), (width, 1, depth),
                               template="templates/portal.json", components=[
            {"type": "PortalCube", "fields": {"portalExit": "Course/" + exit_name}},
            {"type": "MeshRenderer", "fields": {"color": r3((*color, 1))}}]))
        self.course.append(obj(exit_name, exit_at))
        self.ring(x, z, top, 0.0 if depth >= width else 90.0, color)
        self.sign(name + "Sign", x, top + 1.9, z, color, sign)
        # The exit wears the same colour and sign: a flat disc where the runner lands and the
        # sign floating beside it.
        ex, ey, ez = exit_at
        self.props.append(obj(exit_name + "Mark", (ex, ey + 0.03, ez), (2.4, 0.03, 2.4), components=[
            mesh("cylinder", color, emission=0.6, shadows=False)]))
        self.sign(exit_name + "Sign", ex, ey + 3.2, ez, color, sign)
        return name

    def sign(self, name, x, y, z, color, shape):
        """A glowing shape that names a portal pair."""
        rotation = (45, 0, 45) if shape == "box" else None
        self.props.append(obj(name, (x, y, z), (0.6, 0.6, 0.6), rotation=rotation, components=[
            mesh(shape, color, emission=0.7, shadows=False)]))

    def gate(self, x, z, top, heading="N"):
        """A key gate across the way: the template's door, posts and side walls reach 6 m to
        either side of its centre, so the way must end at its line and begin again behind it."""
        name = self._name("Gate")
        self.extra.append(obj(name, (x, top, z), rotation=(0, YAW[heading], 0),
                              template="templates/gate.json"))
        return name

    def finish(self, x, z, top, heading="N"):
        """LevelSonu's trigger across the way, with its arch and the confetti point."""
        yaw = YAW[heading]
        p = self.palette
        self.extra.append(obj("LevelSonu", (x, top + 1.5, z), rotation=(0, yaw, 0), components=[
            {"type": "BoxCollider", "fields": {"isTrigger": True, "size": [4, 3, 2]}},
            {"type": "LevelSonu", "fields": {"confetti": {"template": "templates/confetti.json"},
                                              "confettiSpawn": "LevelSonu/ConfettiSpawn"}}],
            children=[obj("ConfettiSpawn", (0, 2, 0)),
                      obj("PostLeft", (-2.3, 0.6, 0), (0.45, 2.1, 0.45),
                          components=[mesh("cylinder", p.prop)]),
                      obj("PostRight", (2.3, 0.6, 0), (0.45, 2.1, 0.45),
                          components=[mesh("cylinder", p.prop)]),
                      obj("Banner", (0, 2.8, 0), (5.1, 0.7, 0.3),
                          components=[mesh("box", (0.12, 0.12, 0.14), "checker", 3.3)])]))

    # --- moving and timed pieces --------------------------------------------------------------
    # Each is a copy of its template (tagged "moving", or "bounce" for the pad) with the fields set
    # here. They live under "Course"; a platform's object sits at the centre of its top face.

    def moving_platform(self, x, z, top, path, speed=2.5, wait=0.8, loop=False, phase=0.0,
                        size=(4.0, 4.0), name=None):
        """A platform that carries its rider along path: offsets (dx, dy, dz) from (x, top, z),
        visited in turn at speed m/s with wait s at each point; back the same way, or straight
        back to the start when loop. phase: seconds into its trip at the level's start."""
        name = name or self._name("MovingPlatform")
        self.course.append(obj(name, (x, top, z), (size[0], 1, size[1]),
                               template="templates/moving_platform.json", components=[
            {"type": "MovingPlatform", "fields": {
                "path": [r3(p) for p in path], "speed": speed, "waitTime": wait, "loop": loop,
                "phase": phase}}]))
        return name

    def drop_platform(self, x, z, top, size=(3.0, 3.0), delay=0.6, return_time=3.0, name=None):
        """A platform that drops delay s after the player first stands on it and stands in its
        place again return_time s after the drop."""
        name = name or self._name("DropPlatform")
        self.course.append(obj(name, (x, top, z), (size[0], 1, size[1]),
                               template="templates/drop_platform.json", components=[
            {"type": "DropPlatform", "fields": {"dropDelay": delay, "returnTime": return_time}}]))
        return name

    def piston(self, x, z, top, heading="N", stroke=3.0, extend=0.35, hold=0.8, retract=1.0,
               rest=1.2, phase=0.0, push=9.0, lift=4.0, name=None):
        """A piston whose 2.4 m wide, 2.2 m tall head rests with its middle at (x, top, z) and
        shoots stroke m toward heading, on a cycle of extend, hold, retract and rest seconds;
        a player in its way is knocked along the stroke at push m/s (and lift m/s up)."""
        name = name or self._name("Piston")
        dx, dz = HEADINGS[heading]
        self.course.append(obj(name, (x, top, z), rotation=(0, YAW[heading], 0),
                               template="templates/piston.json", components=[
            {"type": "Piston", "fields": {
                "travel": r3((dx * stroke, 0, dz * stroke)), "extendTime": extend,
                "holdTime": hold, "retractTime": retract, "restTime": rest, "phase": phase,
                "pushSpeed": push, "pushLift": lift}}]))
        return name

    def sweeper(self, x, z, top, arm=8.0, dps=90.0, phase=0.0, push=10.0, lift=5.0, name=None):
        """A bar arm m long from tip to tip, 0.8-1.2 m above top, turning about a post at
        (x, top, z) at dps degrees a second (negative: clockwise seen from above); phase: its
        angle from the X axis at the start. A player it catches is knocked at push m/s."""
        name = name or self._name("Sweeper")
        self.course.append(obj(name, (x, top, z), template="templates/sweeper.json", components=[
            {"type": "Sweeper", "fields": {
                "armLength": arm, "degreesPerSecond": dps, "phase": phase, "pushSpeed": push,
                "pushLift": lift}}]))
        return name

    def bounce_pad(self, x, z, top, height=4.0, size=(2.0, 2.0), name=None):
        """A pad whose top is at top that throws the player's feet height m above it."""
        name = name or self._name("BouncePad")
        self.course.append(obj(name, (x, top, z), (size[0], 1, size[1]),
                               template="templates/bounce_pad.json", components=[
            {"type": "BouncePad", "fields": {"bounceHeight": height}}]))
        return name

    # --- pick-ups ----------------------------------------------------------------------------

    def star(self, x, y, z):
        self.items.append(obj(self._name("Star"), (x, y, z), template="templates/star.json"))

    def heart(self, x, y, z):
        self.items.append(obj(self._name("Heart"), (x, y, z), template="templates/heart.json"))

    def key(self, x, y, z):
        self.items.append(obj(self._name("Key"), (x, y, z), template="templates/key.json"))

    # --- props -------------------------------------------------------------------------------

    def arch(self, base, x, z, top, heading, span, color):
        across = (1, 0) if heading in "NS" else (0, 1)
        parts = []
        for side in (-1, 1):
            parts.append(obj(self._name(base + "Post"), (x + side * across[0] * span / 2, top + 1.6,
                                                        z + side * across[1] * span / 2),
                             (0.4, 1.6, 0.4), components=[mesh("cylinder", self.palette.prop)]))
        bar = (span + 0.6, 0.45, 0.45) if heading in "NS" else (0.45, 0.45, span + 0.6)
        parts.append(obj(self._name(base + "Bar"), (x, top + 3.3, z), bar,
                         components=[mesh("box", color, "stripes", 1.5)]))
        self.props.extend(parts)

    def ring(self, x, z, top, yaw, color=(0.78, 0.6, 1.0)):
        """A glowing hoop over a portal pad."""
        self.props.append(obj(self._name("PortalRing"), (x, top + 1.9, z), (3.2, 0.12, 3.2),
                              rotation=(90, yaw, 0), components=[
            mesh("cylinder", color, emission=0.7, shadows=False)]))

    def railing(self, x0, x1, z0, z1, top, solid=False):
        """A rail at hip height along an edge; a solid one also holds an unseen wall that keeps
        the player on the course."""
        sx, sz = max(abs(x1 - x0), 0.12), max(abs(z1 - z0), 0.12)
        cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
        self.props.append(obj(self._name("Rail"), (cx, top + 0.9, cz), (sx, 0.1, sz),
                              components=[mesh("box", self.palette.prop, shadows=False)]))
        length = max(sx, sz)
        for i in range(int(length // 3) + 1):
            f = min(i * 3 / length, 1.0)
            self.props.append(obj(self._name("RailPost"), (x0 + (x1 - x0) * f, top + 0.45,
                                                           z0 + (z1 - z0) * f),
                                  (0.1, 0.9, 0.1),
                                  components=[mesh("box", self.palette.trim, shadows=False)]))
        if solid:
            # Taller than a jump lifts the feet (2 m with the step caught on landing).
            self.props.append(obj(self._name("Wall"), (cx, top + 1.4, cz), (sx, 4.0, sz),
                                  components=[{"type": "BoxCollider"}]))

    def banner(self, x, z, top, color=None, height=5.0):
        """A flag on a pole beside the way."""
        color = color or self.palette.accent
        self.props.append(obj(self._name("Pole"), (x, top + height / 2, z), (0.16, height / 2, 0.16),
                              components=[mesh("cylinder", self.palette.prop)]))
        self.props.append(obj(self._name("Flag"), (x + 0.7, top + height - 0.6, z), (1.3, 0.8, 0.06),
                              components=[mesh("box", color, "stripes", 2, 0.15)]))

    # --- far scenery -------------------------------------------------------------------------

    def island(self, x, z, y, radius, height=6.0, tree=True):
        p = self.palette
        self.scenery.append(obj(self._name("IslandTop"), (x, y, z), (radius * 2, 1.2, radius * 2),
                                components=[mesh("cylinder", p.land, shadows=False)]))
        self.scenery.append(obj(self._name("IslandRock"), (x, y - height / 2, z),
                                (radius * 1.3, height, radius * 1.3),
                                components=[mesh("sphere", p.rock, shadows=False)]))
        if tree:
            self.scenery.append(obj(self._name("Tree"), (x + radius * 0.3, y + radius * 0.5, z),
                                    (radius * 0.7, radius * 0.9, radius * 0.7),
                                    components=[mesh("sphere", [c * 0.8 for c in p.land], shadows=False)]))

    def tower(self, x, z, y, radius, height, color=None, cap=None):
        p = self.palette
        self.scenery.append(obj(self._name("Tower"), (x, y + height / 2, z),
                                (radius * 2, height / 2, radius * 2),
                                components=[mesh("cylinder", color or p.rock, shadows=False)]))
        if cap:
            self.scenery.append(obj(self._name("TowerCap"), (x, y + height + radius * 0.4, z),
                                    (radius * 2.4, radius * 0.8, radius * 2.4),
                                    components=[mesh("sphere", cap, shadows=False)]))

    def cloud(self, x, y, z, size):
        size *= 0.6  # far and small: a sky of big puffs costs more to light than it adds
        c = self.palette.cloud
        for i, (dx, dy, s) in enumerate(((0, 0, 1.0), (size * 0.75, -size * 0.15, 0.7))):
            self.scenery.append(obj(self._name("Cloud"), (x + dx, y + dy, z),
                                    (size * 1.6 * s, size * 0.7 * s, size * 1.2 * s),
                                    components=[mesh("sphere", c, emission=0.35, shadows=False)]))

    def hill(self, x, z, y, sx, sy, sz, color=None):
        self.scenery.append(obj(self._name("Hill"), (x, y, z), (sx, sy, sz),
                                components=[mesh("sphere", color or self.palette.land, shadows=False)]))

    def ground(self, color):
        """The colour of the world below the horizon (sea, meadow, sand): the sky draws it behind
        everything for free, where a plane as wide would be lit pixel by pixel."""
        for o in self.head:
            if o["name"] == "Sky":
                o["components"][0]["fields"]["groundColor"] = r3(color)

    def lava_beneath(self, top, margin, by_layer=False):
        """Lethal ground `margin` wider than every course piece so far, at height top: channels
        of lava under the way rather than one lake that fills the picture."""
        for o in list(self.course):
            size = o.get("components", [{}])[0].get("fields", {}).get("size")
            if not size or o.get("tag") or o.get("layer"):
                continue
            x, _, z = o["transform"]["position"]
            self.lava(x - size[0] / 2 - margin, x + size[0] / 2 + margin,
                      z - size[2] / 2 - margin, z + size[2] / 2 + margin, top, by_layer, 1.0)

    def course_extent(self, margin):
        """(x0, x1, z0, z1) around every course piece so far, widened by margin."""
        xs, zs = [], []
        for o in self.course:
            x, _, z = o["transform"]["position"]
            size = o.get("components", [{}])[0].get("fields", {}).get("size")
            sx, sz = (size[0], size[2]) if size else o["transform"].get("scale", [4, 1, 4])[::2]
            xs += [x - sx / 2, x + sx / 2]
            zs += [z - sz / 2, z + sz / 2]
        return min(xs) - margin, max(xs) + margin, min(zs) - margin, max(zs) + margin

    def shortcut(self, x, z):
        """A landing the level means a runner may reach early, by a line that skips part of the
        way: the highest course piece over (x, z) is named "Shortcut<N>", which the level checker
        takes as the level's word that jumping onto it from farther back is no fault."""
        self.shortcuts.append((x, z))

    def _mark_shortcuts(self):
        for n, (x, z) in enumerate(self.shortcuts, 1):
            under = []
            for o in self.course:
                size = o.get("components", [{}])[0].get("fields", {}).get("size")
                px, py, pz = o["transform"]["position"]
                if size and abs(x - px) <= size[0] / 2 and abs(z - pz) <= size[2] / 2:
                    under.append((py, o))
            if under:
                max(under, key=lambda u: u[0])[1]["name"] = f"Shortcut{n}"

    # --- output ------------------------------------------------------------------------------

    def scene(self):
        self._mark_shortcuts()
        objects = list(self.head)
        objects.append({"name": "Course", "children": self.course})
        objects.append({"name": "Items", "children": self.items})
        objects.extend(self.extra)
        objects.append({"name": "Props", "children": self.props})
        objects.append({"name": "Scenery", "children": self.scenery})
        return {"objects": objects}

    def write(self, path):
        with open(path, "w") as f:
            f.write(self.text())

    def text(self):
        """The scene file's text."""
        lines = ['{"generated": "by tools/levelgen/levelgen.py from its course description in '
                 'tools/levelgen/levels_*.py: edit that, not this file", "objects": [']
        objs = self.scene()["objects"]
        for i, o in enumerate(objs):
            tail = "," if i + 1 < len(objs) else ""
            if "children" in o and o["name"] in ("Course", "Items", "Props", "Scenery"):
                lines.append('  {"name": "%s", "children": [' % o["name"])
                kids = o["children"]
                for j, k in enumerate(kids):
                    lines.append("    " + json.dumps(k, ensure_ascii=False) +
                                 ("," if j + 1 < len(kids) else ""))
                lines.append("  ]}" + tail)
            else:
                lines.append("  " + json.dumps(o, ensure_ascii=False) + tail)
        lines.append("]}")
        return "\n".join(lines) + "\n"


class Route:
    """The scripted player: walks the course at WALK_SPEED and writes the input script.

    Keys move the character relative to the camera's yaw, which only a retry or a checkpoint
    continue turns (toward the start's or the checkpoint's forward)."""

    def __init__(self, x, z, start_time=0.5, comment=""):
        self.x, self.z = x, z
        self.t = start_time + START_LAG
        self.first = start_time
        self.heading = None
        self.camera = "N"
        self.held = None
        self.clock0 = 0.0  # game time at which the moving pieces' cycles began
        self.events = []
        self.comment = comment

    def _key_for(self, heading):
        turn = (["N", "E", "S", "W"].index(heading) - ["N", "E", "S", "W"].index(self.camera)) % 4
        return KEY_ORDER[turn]

    def _event(self, t, text):
        self.events.append((round(t, 3), text))

    def go(self, heading, to):
        """Walk along heading until the coordinate on that axis reaches `to`."""
        key = self._key_for(heading)
        if key != self.held:
            if self.held is None:
                self._event(self.first if not self.events else self.t, f"key down {key}")
            else:
                # Swap the keys a little before the corner: the velocity swings round in a tenth
                # of a second, and swapped early the swing cuts the corner exactly.
                back = HEADINGS[self.heading] == tuple(-c for c in HEADINGS[heading])
                at = self.t - (REVERSE_EARLY if back else TURN_EARLY)
                self._event(at, f"key up {self.held}")
                self._event(at, f"key down {key}")
                if back:
                    self.t += REVERSE_LAG
            self.held = key
        self.heading = heading
        dx, dz = HEADINGS[heading]
        if dx:
            dist = (to - self.x) * dx
            self.x = to
        else:
            dist = (to - self.z) * dz
            self.z = to
        assert dist >= -1e-6, f"route goes backwards along {heading} to {to}"
        self.t += dist / WALK_SPEED
        return self

    def jump(self, hold=0.12):
        """Press jump here (the take-off point, about half a metre before an edge)."""
        self._event(self.t, "key down Space")
        self._event(self.t + hold, "key up Space")
        return self

    def wait(self, seconds):
        self.t += seconds
        return self

    def gate(self):
        """Stand against a closed gate until the key opens it: call at the trigger's near edge."""
        self.t += GATE_HOLD + DOOR_CLEAR
        return self

    def portal(self, exit_x, exit_z, fall=0.32):
        """Arrive on a portal: the character reappears 1.5 m above its exit and falls onto it."""
        self.x, self.z = exit_x, exit_z
        dx, dz = HEADINGS[self.heading]
        # It keeps running while it falls the 1.5 m.
        self.x += dx * WALK_SPEED * fall
        self.z += dz * WALK_SPEED * fall
        self.t += fall
        return self

    def stop(self, extra=1.0):
        if self.held:
            self._event(self.t + extra, f"key up {self.held}")
            self.held = None
        return self

    def die_and_continue(self, fall_time, button_delay=1.6, checkpoint=None, heading="N"):
        """Fall to the death, then press the death panel's checkpoint button."""
        self.t += fall_time
        if self.held:
            self._event(self.t, f"key up {self.held}")
            self.held = None
        self.t += button_delay
        self._event(self.t, "press Canvas/DeathPanel/CheckpointButton")
        self.clock0 = self.t  # the moving pieces start their cycles again on a continue
        self.t += 0.5  # falls the 3 m onto the pad
        cx, cz = checkpoint
        self.x, self.z = cx, cz
        self.camera = heading
        return self

    def script(self, path, header):
        with open(path, "w") as f:
            f.write("# Generated by tools/levelgen/levelgen.py from the route in tools/levelgen/levels_*.py: "
                    "edit that, not this file.\n")
            for line in header.strip().splitlines():
                f.write("# " + line + "\n")
            for t, text in sorted(self.events, key=lambda e: e[0]):
                f.write(f"{t:.2f} {text}\n")


def moving_platform_at(path, t, speed=2.5, wait=0.8, loop=False, phase=0.0):
    """The offset (dx, dy, dz) from its start of a moving platform placed with these fields, t
    seconds after the level's start or the last retry or continue: the game's MovingPlatform
    in Python, for timing a route (the platform moves by physics steps of 0.02 s, so take t on
    that grid). Its cycle is moving_platform_cycle(...)."""
    stops = moving_platform_stops(path, loop)
    cycle = moving_platform_cycle(path, speed, wait, loop)
    if cycle <= 0:
        return (0.0, 0.0, 0.0)
    at = (t + phase) % cycle
    for a, b in zip(stops, stops[1:]):
        if at < wait:
            return a
        at -= wait
        travel = math.dist(a, b) / speed
        if at < travel:
            return tuple(p + (q - p) * at / travel for p, q in zip(a, b))
        at -= travel
    return stops[0]


def moving_platform_stops(path, loop=False):
    """The points a moving platform visits in order, the start (0, 0, 0) first and last."""
    stops = [(0.0, 0.0, 0.0)] + [tuple(map(float, p)) for p in path]
    if len(stops) < 2:
        return stops
    return stops + ([stops[0]] if loop else stops[-2::-1])


def moving_platform_cycle(path, speed=2.5, wait=0.8, loop=False):
    """Seconds of one whole trip of a moving platform (travel and waits)."""
    stops = moving_platform_stops(path, loop)
    if len(stops) < 2 or speed <= 0:
        return 0.0
    return sum(wait + math.dist(a, b) / speed for a, b in zip(stops, stops[1:]))


def bounce_launch_speed(height, gravity=30.0, dt=0.02):
    """The take-off speed (m/s) a bounce pad of that height gives (the game's BouncePad)."""
    half = gravity * dt / 2
    return math.sqrt(half * half + 2 * gravity * height) - half


def air_distance(dy):
    """Horizontal metres a running jump covers before it lands dy higher (negative: lower)."""
    rise = 10.0 ** 2 - 2 * 30.0 * dy
    assert rise >= 0, f"a jump cannot climb {dy} m"
    return WALK_SPEED * (10.0 + math.sqrt(rise)) / 30.0


class Track:
    """Lays a course piece by piece along a heading and walks the route over it.

    The cursor is the far edge of the last piece, on the way's centre line; the route follows
    lazily (to a take-off point before a gap, to the middle of a corner)."""

    TAKEOFF = 0.55  # metres before an edge where the route presses jump

    def __init__(self, level, route, x, z, top, heading="N", width=4.0):
        self.lv, self.route = level, route
        self.x, self.z, self.top, self.heading, self.width = x, z, top, heading, width
        self.route.heading = heading

    def _along(self, d):
        dx, dz = HEADINGS[self.heading]
        return self.x + dx * d, self.z + dz * d

    def _coord(self, x, z):
        return x if HEADINGS[self.heading][0] else z

    def _box(self, d0, d1, top, width=None, **kw):
        w = width or self.width
        dx, dz = HEADINGS[self.heading]
        ax, az = self._along(d0)
        bx, bz = self._along(d1)
        if dx:
            return self.lv.platform(min(ax, bx), max(ax, bx), self.z - w / 2, self.z + w / 2, top, **kw)
        return self.lv.platform(self.x - w / 2, self.x + w / 2, min(az, bz), max(az, bz), top, **kw)

    def here(self, d=0.0, side=0.0):
        """World (x, z) d metres ahead of the cursor and `side` metres to its right."""
        dx, dz = HEADINGS[self.heading]
        x, z = self._along(d)
        return x + dz * side, z - dx * side

    def run(self, length, width=None, **kw):
        """A platform of `length` from the cursor on."""
        piece = self._box(0, length, self.top, width, **kw)
        self.x, self.z = self._along(length)
        return piece

    def walk_to(self, d=0.0):
        x, z = self._along(d)
        self.route.go(self.heading, self._coord(x, z))

    def gap(self, length, dy=0.0, floor=None, floor_drop=0.0, takeoff=None):
        """A jump of `length` onto ground dy higher; floor fills the gap: "lava", "layer" (lethal by
        layer), "water" or None (open air)."""
        takeoff = self.TAKEOFF if takeoff is None else takeoff
        # The centre of a running jump from the take-off point clears the far edge.
        assert air_distance(dy) - takeoff > length, f"gap {length} dy {dy} too far to jump"
        self.walk_to(-takeoff)
        self.route.jump()
        if floor:
            ax, az = self._along(0)
            bx, bz = self._along(length)
            w = self.width
            top = self.top - floor_drop
            if HEADINGS[self.heading][0]:
                box = (min(ax, bx), max(ax, bx), self.z - w / 2, self.z + w / 2, top)
            else:
                box = (self.x - w / 2, self.x + w / 2, min(az, bz), max(az, bz), top)
            if floor == "water":
                self.lv.water(*box)
            else:
                self.lv.lava(*box, by_layer=floor == "layer")
        self.x, self.z = self._along(length)
        self.top += dy
        return self

    def water(self, length):
        """A stretch of water flush with the way, swum across."""
        ax, az = self._along(0)
        bx, bz = self._along(length)
        w = self.width
        if HEADINGS[self.heading][0]:
            self.lv.water(min(ax, bx), max(ax, bx), self.z - w / 2, self.z + w / 2, self.top)
        else:
            self.lv.water(self.x - w / 2, self.x + w / 2, min(az, bz), max(az, bz), self.top)
        self.x, self.z = self._along(length)

    def checkpoint(self):
        """A 2 m checkpoint pad across the way."""
        cx, cz = self._along(1.0)
        self.lv.checkpoint(cx, cz, self.top, self.heading, self.width, 2.0)
        self.x, self.z = self._along(2.0)
        return (cx, cz)

    def turn(self, heading):
        """Turn at the last piece's end: the route turns in the middle of its last width."""
        self.walk_to(-self.width / 2)
        cx, cz = self._along(-self.width / 2)
        self.heading = heading
        self.x, self.z = cx, cz
        self.x, self.z = self._along(self.width / 2)
        return self

    def gate(self, late=0.0):
        """A gate at the cursor, between the piece before it and the one the caller lays next;
        late: seconds the runner is seen to leave the door later than the route assumes."""
        gx, gz = self._along(0)
        self.lv.gate(gx, gz, self.top, self.heading)
        self.walk_to(-2.6)
        self.route.wait(GATE_HOLD + DOOR_CLEAR + late)
        dx, dz = HEADINGS[self.heading]
        self.route.x, self.route.z = gx - dx * 0.4, gz - dz * 0.4
        return self

    def bypass(self, side, back=2.5, hold=0.6):
        """The old way round a gate without its key: a diagonal running jump from `back` metres
        before the gate toward `side` ("left"/"right"); the route then goes on as if through."""
        gx, gz = self._along(0)
        self.lv.gate(gx, gz, self.top, self.heading)
        self.walk_to(-back - 0.6)
        r = self.route
        extra = KEY_ORDER[3] if side == "left" else KEY_ORDER[1]
        r._event(r.t - 0.25, f"key down {extra}")
        r.jump()
        r._event(r.t + hold, f"key up {extra}")
        dx, dz = HEADINGS[self.heading]
        r.t += hold
        r.x, r.z = gx - dx * 0.4, gz - dz * 0.4
        return self

    def finish(self, back=3.0):
        fx, fz = self._along(-back)
        self.lv.finish(fx, fz, self.top, self.heading)
        self.walk_to(-back + 1.5)
        self.route.stop()

    def portal(self, exit_x, exit_z, exit_top, lane=0.0, width=None, name=None):
        """A 2 m portal pad across the way (or one lane of it) that sends the runner to the exit;
        the cursor moves 2 m behind the exit, where the landing platform should begin."""
        w = width or self.width
        cx, cz = self.here(1.0, lane)
        sx, sz = (w, 2.0) if HEADINGS[self.heading][1] else (2.0, w)
        portal = self.lv.portal(cx, cz, self.top, (exit_x, exit_top, exit_z), sx, sz, name=name)
        self.walk_to(0.05)  # the probe's ray meets the pad as soon as the centre is over it
        self.route.portal(exit_x, exit_z)
        dx, dz = HEADINGS[self.heading]
        self.x, self.z, self.top = exit_x - dx * 2, exit_z - dz * 2, exit_top
        return portal
