#!/usr/bin/env python3
"""Writes the menu scene and its templates (JSON) from a compact description."""
import json, sys

OUT = sys.argv[1] if len(sys.argv) > 1 else "assets"

INK = "#E8ECF5"; MUTED = "#9AA4B8"; GOLD = "#FFD23F"
CARD = "#1A2233"; DIM = "#05080FB8"; CHIP = "#0E1422C8"
GREEN = "#2FBF71"; BLUE = "#3B82F6"; ORANGE = "#F2A516"; RED = "#E5484D"; SLATE = "#4A5468"

def rt(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=None, amax=None, ignore=False):
    f = {"anchorMin": list(anchor), "anchorMax": list(amax or anchor),
         "pivot": list(pivot or anchor), "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if ignore: f["ignoreLayout"] = True
    return {"type": "RectTransform", "fields": f}

def stretch(pos=(0, 0), size=(0, 0)):
    return rt((0, 0), pos, size, pivot=(0.5, 0.5), amax=(1, 1))

def img(sprite="panel", color="#FFFFFF", radius=None, hits=False, aspect=None):
    f = {"sprite": sprite, "color": color}
    if radius is not None: f["cornerRadius"] = radius
    if hits: f["raycastTarget"] = True
    if aspect is not None: f["preserveAspect"] = aspect
    return {"type": "Image", "fields": f}

def text(t, size=28, color=INK, bold=True, align="Center", shadow=False, wrap=False, auto=False):
    f = {"text": t, "fontSize": size, "color": color, "bold": bold, "alignment": align}
    if shadow: f["shadow"] = True
    if wrap: f["wrap"] = True
    if auto: f["autoSize"] = True
    return {"type": "TextLabel", "fields": f}

def call(target, comp, method, arg=None):
    c = {"target": target, "component": comp, "method": method}
    if arg is not None: c["argument"] = arg
    return c

def button(*calls):
    return {"type": "Button", "fields": {"onClick": list(calls)}}

def node(name, comps, children=None, active=True, layer="UI"):
    n = {"name": name, "layer": layer}
    if not active: n["active"] = False
    n["components"] = comps
    if children: n["children"] = children
    return n

def icon(name, sprite, size, pos=(0, 0), anchor=(0.5, 0.5), color="#FFFFFF", pivot=None):
    return node(name, [rt(anchor, pos, size, pivot=pivot), img(sprite, color)])

def pill_button(name, label, color, size, calls, pos=(0, 0), anchor=(0.5, 0.5), font=30, icon_sprite=None, pivot=None, auto=False):
    children = []
    comps = [rt(anchor, pos, size, pivot=pivot), img("panel", color, radius=size[1] / 2), text(label, font, shadow=True, auto=auto), button(*calls)]
    if icon_sprite:
        comps[2] = text(label, font, shadow=True)
        comps[2]["fields"]["alignment"] = "Center"
        children.append(icon("Icon", icon_sprite, (size[1] * 0.5, size[1] * 0.5), pos=(size[1] * 0.45, 0), anchor=(0, 0.5), pivot=(0, 0.5)))
    return node(name, comps, children or None)

def close_button(name, calls, pos=(-18, 18)):
    return node(name, [rt((1, 0), pos, (64, 64), pivot=(1, 0)), img("circle", "#2A3348"), button(*calls)],
                [icon("Icon", "close", (30, 30), color=INK)])

def overlay(name, sort, card_size, card_children, comps=(), active=False, card_pos=(0, 0)):
    """A full-screen dimmed panel on its own canvas with a centred card."""
    root_comps = [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5, "sortOrder": sort}}]
    root_comps += list(comps)
    dim = node("Dim", [stretch(), img("white", DIM, hits=True)])
    card = node("Card", [rt((0.5, 0.5), card_pos, card_size), img("panel", CARD, radius=36, hits=True)], card_children)
    return node(name, root_comps, [dim, card], active=active)

def switch(name, label, sprite, method, y):
    row = node(name, [rt((0.5, 0), (0, y), (520, 64), pivot=(0.5, 0))], [
        icon("Icon", sprite, (44, 44), pos=(8, 0), anchor=(0, 0.5), pivot=(0, 0.5), color=INK),
        node("Label", [rt((0, 0.5), (70, 0), (240, 56), pivot=(0, 0.5)), text(label, 30, align="Left")]),
        node("Switch", [rt((1, 0.5), (0, 0), (150, 60), pivot=(1, 0.5)), img("panel", "#2A3348", radius=30),
                        button(call("Settings", "SettingsCanvas", method))], [
            node("On", [stretch(), img("panel", GREEN, radius=30), text("ON", 26, shadow=True)]),
            node("Off", [stretch(), img("panel", SLATE, radius=30), text("OFF", 26, color="#C8D0E0")], active=False),
        ]),
    ])
    return row

# ---------------------------------------------------------------------------------------------
# 3D: a small stage with the two runners on pedestals.

def pedestal(name, x, color, emission):
    return {"name": name, "transform": {"position": [x, 0.15, 0], "scale": [1.3, 0.15, 1.3]},
            "components": [{"type": "MeshRenderer", "fields": {"mesh": "cylinder", "color": color, "emission": emission}}]}

def runner(name, x, skin_off, selected, char_type):
    state = "Dance" if selected else "Idle"
    turn = 180 if selected else (200 if x < 0 else 160)
    return {"name": name, "active": True, "transform": {"position": [x, 0.3, 0]},
            "components": [{"type": "BoxCollider", "fields": {"size": [1.1, 2.1, 1.1], "center": [0, 1.05, 0]}},
                           {"type": "ClickCharSelect", "fields": {"charType": char_type, "selectCharCanvas": "Managers"}}],
            "children": [
                {"template": "templates/character.json", "name": "Model", "layer": "IgnoreRaycast",
                 "transform": {"rotation": [0, turn, 0], "scale": [1, 1, 1] if selected else [0.92, 0.92, 0.92]},
                 "components": [{"type": "Animator", "fields": {"initialState": state}}],
                 "overrides": [{"path": skin_off, "active": False}]},
                {"name": "Ring", "layer": "IgnoreRaycast", "transform": {"position": [0, 0.02, 0], "scale": [1.5, 0.01, 1.5]},
                 "components": [{"type": "MeshRenderer", "fields": {"mesh": "cylinder",
                    "color": "#FFD23F" if selected else "#5A6478", "emission": 0.8 if selected else 0.0}}]},
            ]}

world3d = [
    {"name": "MenuCamera", "transform": {"position": [0, 2.0, -6.8], "rotation": [8, 0, 0]},
     "components": [{"type": "Camera", "fields": {"fieldOfView": 50}}, {"type": "MenuCamera", "fields": {"fieldOfView": 50, "minHorizontalFov": 40}}]},
    {"name": "Sun", "transform": {"rotation": [50, 30, 0]},
     "components": [{"type": "Light", "fields": {"intensity": 1.1, "ambientIntensity": 0.55, "shadows": True}}]},
    {"name": "Sky", "components": [{"type": "SkySettings", "fields": {
        "zenithColor": "#2B4C9B", "horizonColor": "#F3B38A", "groundColor": "#2A2238", "fogStart": 30, "fogEnd": 90}}]},
    {"name": "Stage", "transform": {"position": [0, -0.5, 0], "scale": [16, 1, 16]},
     "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#3A4A6B", "texture": "grid", "textureScale": 0.5}}]},
    {"name": "Backdrop", "transform": {"position": [0, 5, 5], "scale": [20, 14, 0.5]},
     "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "color": "#24304D", "texture": "stripes", "textureScale": 0.25}}]},
    pedestal("MalePedestal", -1.25, "#46557A", 0.0),
    pedestal("FemalePedestal", 1.25, "#46557A", 0.0),
    {"name": "Runners", "children": [
        runner("MaleChar", -1.25, "FemaleSkin", True, "male"),
        runner("MaleChar2", -1.25, "FemaleSkin", False, "male"),
        runner("FemaleChar", 1.25, "MaleSkin", True, "female"),
        runner("FemaleChar2", 1.25, "MaleSkin", False, "female"),
    ]},
]

# Every code here has a picture drawn by tools/flaggen.
FLAGS = ["tr", "de", "fr", "gb", "us", "it", "es", "nl", "br", "jp", "ie", "cn", "in", "ru", "pe",
         "gr", "ng", "ar", "se", "no", "pl", "pt", "ua", "th", "vn"]

managers = {"name": "Managers", "components": [
    {"type": "AudioManager", "fields": {"listSounds": [
        {"soundName": "click2", "soundClip": "click2", "soundVolume": 0.7},
        {"soundName": "gamemusic", "soundClip": "gamemusic", "soundVolume": 0.5, "soundLoop": True}]}},
    {"type": "SceneLoader"},
    # The generator loads the flag pictures the picker and the profile card show.
    {"type": "GenAvatar", "fields": {"emptyFlag": ""}},
    {"type": "SelectCharCanvas", "fields": {
        "maleChar": "Runners/MaleChar", "femaleChar": "Runners/FemaleChar",
        "maleChar2": "Runners/MaleChar2", "femaleChar2": "Runners/FemaleChar2"}},
    {"type": "FlagCanvas", "fields": {
        "flagSprites": FLAGS, "emptyFlag": "flag_empty", "flagsCanvas": "FlagPicker",
        "flagsContent": "FlagPicker/Card/Content", "goFlag": {"template": "templates/flag_button.json"},
        "settingsCanvas": "Settings", "menuCanvas": "Canvas"}},
]}

M = "Canvas"  # the menu canvas: its MenuCanvas opens and closes the other screens
def open_(panel): return call(M, "MenuCanvas", "On_OpenPanel", panel)
def close_(panel): return call(M, "MenuCanvas", "On_ClosePanel", panel)

menu_canvas = node("Canvas", [
    {"type": "Canvas", "fields": {"referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5, "sortOrder": 0}},
    {"type": "MenuCanvas", "fields": {"nickText": "Canvas/TopBar/Profile/Nick", "menuFlag": "Canvas/TopBar/Profile/Flag",
                                      "flagCanvas": "Managers", "selectCharCanvas": "Managers"}},
], [
    node("TopBar", [rt((0, 0), (0, 16), (-32, 96), pivot=(0.5, 0), amax=(1, 0))], [
        node("Profile", [rt((0, 0.5), (0, 0), (400, 92), pivot=(0, 0.5)), img("panel", CHIP, radius=46), button(open_("Settings"))], [
            node("Flag", [rt((0, 0.5), (22, 0), (80, 60), pivot=(0, 0.5)), img("flag_empty")]),
            node("Nick", [rt((0, 0.5), (118, -13), (260, 44), pivot=(0, 0.5)), text("", 32, align="Left", auto=True)]),
            node("Hint", [rt((0, 0.5), (118, 22), (260, 28), pivot=(0, 0.5)), text("Tap to edit your profile", 19, MUTED, bold=False, align="Left")]),
        ]),
        node("SettingsButton", [rt((1, 0.5), (0, 0), (92, 92), pivot=(1, 0.5)), img("circle", CHIP), button(open_("Settings"))],
             [icon("Icon", "gear", (52, 52), color=INK)]),
    ]),
    node("Title", [rt((0.5, 0), (0, 124), (640, 84), pivot=(0.5, 0)), text("ECHO RUN", 72, GOLD, shadow=True)]),
    node("Subtitle", [rt((0.5, 0), (0, 210), (640, 34), pivot=(0.5, 0)), text("Race the echoes of runners worldwide", 24, INK, bold=False, shadow=True)]),
    node("CharHint", [rt((0.5, 1), (0, -184), (380, 46), pivot=(0.5, 1)), img("panel", "#0E1422A0", radius=23),
                      text("Tap a runner to choose", 22, INK, bold=False)]),
    # The version sits in the strip below the bar, so on a narrow phone the bar never covers it.
    node("BottomBar", [rt((0.5, 1), (0, -64), (0, 104), pivot=(0.5, 1)), {"type": "HorizontalRow", "fields": {"spacing": 22, "fitWidth": True}}], [
        pill_button("RoomButton", "Join room", BLUE, (210, 84), [open_("JoinRoom"), call("JoinRoom", "JoinCanvas", "ClearRoomId")], font=28, auto=True),
        pill_button("PlayButton", "PLAY", GREEN, (320, 104), [open_("LevelMap")], font=44, icon_sprite="play"),
    ]),
    node("VersionLabel", [rt((1, 1), (-18, -4), (180, 52), pivot=(1, 1)), text("v1.0.0", 20, MUTED, bold=False, align="Right"),
                          {"type": "ClickCounter", "fields": {"On_CounterTarget": [call("Canvas/VersionLabel", "ClickCounter", "LoadSampleAdsScene")]}},
                          button(call("Canvas/VersionLabel", "ClickCounter", "On_ClickCounterClick"))]),
])

# ---------------------------------------------------------------------------------------------
# Level map and its game-mode panel.

mode_panel = node("GameModePanel", [stretch(), img("white", DIM, hits=True),
                                    {"type": "GameModeCanvas", "fields": {"modeTextTitle": "LevelMap/GameModePanel/Card/Title"}}], [
    node("Card", [rt((0.5, 0.5), (0, 0), (580, 400)), img("panel", CARD, radius=36, hits=True)], [
        node("Title", [rt((0.5, 0), (-10, 40), (430, 56), pivot=(0.5, 0)), text("", 38, shadow=True, auto=True)]),
        node("Subtitle", [rt((0.5, 0), (0, 104), (500, 60), pivot=(0.5, 0)), text("Run it alone against the clock, or race the ghosts of other players.", 22, MUTED, bold=False, wrap=True)]),
        pill_button("ParkourButton", "Parkour", GREEN, (230, 84), [call("LevelMap/GameModePanel", "GameModeCanvas", "On_PlayParkour")], pos=(-128, -52), anchor=(0.5, 1), font=30),
        pill_button("RaceButton", "Race", ORANGE, (230, 84), [call("LevelMap/GameModePanel", "GameModeCanvas", "On_PlayRace")], pos=(128, -52), anchor=(0.5, 1), font=30),
        close_button("CloseButton", [call("LevelMap/GameModePanel", "GameModeCanvas", "On_Close")]),
    ]),
], active=False)

level_map = node("LevelMap", [
    {"type": "Canvas", "fields": {"referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5, "sortOrder": 2}},
    {"type": "MapCanvas", "fields": {"levelList": "level_list.json", "levelObj": {"template": "templates/level_tile.json"},
                                     "mapContent": "LevelMap/Content", "goldStarSprite": "star_gold", "grayStarSprite": "star_silver",
                                     "gameModeCanvas": "LevelMap/GameModePanel", "starsTotalText": "LevelMap/Header/StarsTotal/Count"}},
], [
    node("Backdrop", [stretch(), img("white", "#0B1020FF", hits=True)]),
    node("Header", [rt((0, 0), (0, 16), (-32, 92), pivot=(0.5, 0), amax=(1, 0))], [
        node("BackButton", [rt((0, 0.5), (0, 0), (88, 88), pivot=(0, 0.5)), img("circle", "#2A3348"), button(close_("LevelMap"))],
             [icon("Icon", "arrow_left", (44, 44), color=INK)]),
        # Centred in the room between the back button and the star count, shrinking on a phone.
        node("Title", [rt((0.5, 0.5), (-41, 0), (340, 64)), text("Choose a level", 44, shadow=True, auto=True)]),
        node("StarsTotal", [rt((1, 0.5), (0, 0), (170, 64), pivot=(1, 0.5)), img("panel", "#2A3348", radius=32)], [
            icon("Star", "star_gold", (40, 40), pos=(14, 0), anchor=(0, 0.5), pivot=(0, 0.5)),
            node("Count", [rt((0, 0), (26, 0), (-60, 0), amax=(1, 1), pivot=(0.5, 0.5)), text("0 / 0", 26, GOLD)]),
        ]),
    ]),
    # Every tile stays on the screen: on a short screen (a phone held sideways) the tiles shrink.
    node("Content", [rt((0, 0), (0, 44), (-40, -128), pivot=(0.5, 0.5), amax=(1, 1)),
                     {"type": "GridLayout", "fields": {"cellSize": [190, 182], "spacing": [14, 16], "maxColumns": 5, "shrinkToFit": True}}]),
    mode_panel,
], active=False)

def tile_template():
    panel_btn = lambda name, label, color, h, calls: pill_button(name, label, color, (164, h), calls, font=22)
    return {"objects": [node("LevelTile", [
        rt((0.5, 0.5), (0, 0), (190, 182)), img("panel", BLUE, radius=26),
        {"type": "LevelItem", "fields": {"levelImg": "Picture", "levelText": "Name", "LockedObj": "Locked", "lockHint": "Locked/LockHint",
                                         "buttonPanel": "ButtonPanel", "star1": "Stars/Star1", "star2": "Stars/Star2",
                                         "star3": "Stars/Star3", "levelCard": ".", "levelNumberText": "Number"}},
        button(call(".", "LevelItem", "On_ButtonPanel")),
    ], [
        node("Shade", [rt((0, 1), (0, 0), (0, 70), pivot=(0.5, 1), amax=(1, 1)), img("panel", "#0B102080", radius=26)]),
        node("Picture", [rt((0.5, 0), (0, 10), (176, 106), pivot=(0.5, 0)), img("", "#FFFFFF", aspect=True)], active=False),
        node("Number", [rt((0.5, 0), (0, 8), (176, 106), pivot=(0.5, 0)), text("1", 78, shadow=True)]),
        node("Name", [rt((0, 1), (0, -36), (-14, 32), pivot=(0.5, 1), amax=(1, 1)), text("", 22, shadow=True, auto=True)]),
        node("Stars", [rt((0.5, 1), (0, -6), (0, 30), pivot=(0.5, 1)), {"type": "HorizontalRow", "fields": {"spacing": 4, "fitWidth": True}}], [
            node("Star1", [rt(size=(28, 28)), img("star_silver")]),
            node("Star2", [rt(size=(28, 28)), img("star_silver")]),
            node("Star3", [rt(size=(28, 28)), img("star_silver")]),
        ]),
        node("Locked", [stretch(), img("panel", "#0B1020E0", radius=26)], [
            icon("LockIcon", "lock", (64, 64), pos=(0, -22)),
            node("LockHint", [rt((0.5, 1), (0, -8), (178, 40), pivot=(0.5, 1)),
                              {"type": "TextLabel", "fields": {"text": "", "fontSize": 20, "color": GOLD, "bold": True,
                                                               "shadow": True, "autoSize": True}}], active=False),
        ], active=False),
        node("ButtonPanel", [stretch(), img("panel", "#0B1020EE", radius=26, hits=True), {"type": "VerticalColumn", "fields": {"spacing": 8}}], [
            panel_btn("PlayButton", "Play", GREEN, 54, [call(".", "LevelItem", "FastPlay")]),
            panel_btn("ParkourButton", "Parkour", BLUE, 52, [call(".", "LevelItem", "On_OpenGameModeCanvas", "parkour")]),
            panel_btn("RaceButton", "Race", ORANGE, 52, [call(".", "LevelItem", "On_OpenGameModeCanvas", "race")]),
        ], active=False),
    ])]}

# ---------------------------------------------------------------------------------------------
# Settings, flag picker, room pad, account deletion.

# Short enough for the shortest screen (an ultrawide's 623 reference units).
settings = overlay("Settings", 3, (600, 604), [
    node("Title", [rt((0.5, 0), (0, 26), (400, 60), pivot=(0.5, 0)), text("Settings", 42, shadow=True)]),
    close_button("CloseButton", [call("Settings", "SettingsCanvas", "On_Close")]),
    node("NickRow", [rt((0.5, 0), (0, 96), (520, 64), pivot=(0.5, 0))], [
        node("NickInput", [rt((0, 0.5), (0, 0), (370, 64), pivot=(0, 0.5)), img("panel", "#0E1422", radius=18),
                           {"type": "InputField", "fields": {"textComponent": "Settings/Card/NickRow/NickInput/Text",
                                                              "placeholderComponent": "Settings/Card/NickRow/NickInput/Placeholder",
                                                              "placeholder": "Your nickname",
                                                              "onEndEdit": [call("Settings", "SettingsCanvas", "ChangeNick")]}}], [
            node("Text", [rt((0, 0), (0, 0), (-32, 0), amax=(1, 1), pivot=(0.5, 0.5)), text("", 28, align="Left", bold=False)]),
            node("Placeholder", [rt((0, 0), (0, 0), (-32, 0), amax=(1, 1), pivot=(0.5, 0.5)), text("Your nickname", 28, MUTED, bold=False, align="Left")]),
        ]),
        pill_button("SaveButton", "Save", GREEN, (136, 64), [call("Settings", "SettingsCanvas", "ChangeNick")], anchor=(1, 0.5), pivot=(1, 0.5), font=26),
    ]),
    node("FlagRow", [rt((0.5, 0), (0, 166), (520, 64), pivot=(0.5, 0))], [
        node("Flag", [rt((0, 0.5), (6, 0), (80, 60), pivot=(0, 0.5)), img("flag_empty")]),
        node("Label", [rt((0, 0.5), (104, 0), (200, 56), pivot=(0, 0.5)), text("Flag", 30, align="Left")]),
        pill_button("ChangeFlag", "Change", BLUE, (180, 60), [call("Managers", "FlagCanvas", "On_Open")], anchor=(1, 0.5), pivot=(1, 0.5), font=26),
    ]),
    switch("SoundRow", "Sounds", "speaker", "OnSoundsOnOff", 236),
    switch("MusicRow", "Music", "music", "OnMusicOnOff", 306),
    node("GhostsRow", [rt((0.5, 0), (0, 376), (520, 64), pivot=(0.5, 0)),
                       {"type": "GhostSettingsRow", "fields": {"visibilityText": "Settings/Card/GhostsRow/Show",
                                                               "maxText": "Settings/Card/GhostsRow/Most"}}], [
        node("Label", [rt((0, 0.5), (8, 0), (150, 56), pivot=(0, 0.5)), text("Ghosts", 30, align="Left")]),
        node("Most", [rt((1, 0.5), (-166, 0), (170, 60), pivot=(1, 0.5)), img("panel", "#2A3348", radius=30), text("Up to 16", 24),
                      button(call("Settings/Card/GhostsRow", "GhostSettingsRow", "On_NextMaxGhosts"))]),
        node("Show", [rt((1, 0.5), (0, 0), (150, 60), pivot=(1, 0.5)), img("panel", BLUE, radius=30), text("All", 26),
                      button(call("Settings/Card/GhostsRow", "GhostSettingsRow", "On_NextVisibility"))]),
    ]),
    # "Ad choices" shows only where consent is asked (AdChoicesRow): it opens the consent dialog again.
    node("PrivacyRow", [rt((0.5, 0), (0, 450), (520, 64), pivot=(0.5, 0)), {"type": "HorizontalRow", "fields": {"spacing": 12, "fitWidth": True}},
                        {"type": "AdChoicesRow", "fields": {"adChoicesButton": "Settings/Card/PrivacyRow/AdChoicesButton"}}], [
        pill_button("PrivacyButton", "Privacy policy", SLATE, (254, 64), [call("Settings", "SettingsCanvas", "On_PrivacyURL")], font=26, auto=True),
        pill_button("AdChoicesButton", "Ad choices", BLUE, (254, 64), [call("MenuServices", "GDPRManager", "On_OpenConsent")], font=26, auto=True),
    ]),
    pill_button("DeleteButton", "Delete account", RED, (520, 64), [open_("DeleteAccount")], pos=(0, 520), anchor=(0.5, 0), pivot=(0.5, 0), font=26, icon_sprite="trash"),
], comps=[{"type": "SettingsCanvas", "fields": {
    "soundOff": "Settings/Card/SoundRow/Switch/Off", "soundOn": "Settings/Card/SoundRow/Switch/On",
    "musicOff": "Settings/Card/MusicRow/Switch/Off", "musicOn": "Settings/Card/MusicRow/Switch/On",
    "nickInput": "Settings/Card/NickRow/NickInput", "menuCanvas": "Canvas", "flagCanvas": "Managers",
    "settingsFlag": "Settings/Card/FlagRow/Flag", "audioManager": "Managers"}}])

flag_picker = overlay("FlagPicker", 4, (620, 600), [
    node("Title", [rt((0.5, 0), (0, 26), (460, 60), pivot=(0.5, 0)), text("Choose your flag", 38, shadow=True)]),
    close_button("CloseButton", [call("Managers", "FlagCanvas", "On_Close")]),
    node("Content", [rt((0, 0), (0, 40), (-40, -120), amax=(1, 1), pivot=(0.5, 0.5)),
                     {"type": "GridLayout", "fields": {"cellSize": [96, 74], "spacing": [12, 12], "maxColumns": 5}}]),
])

def key(label, arg, color="#2A3348"):
    return node("Key" + label.replace(" ", ""), [rt(size=(120, 84)), img("panel", color, radius=22), text(label, 36, shadow=True),
                                     button(call("JoinRoom", "JoinCanvas", "numpadNum", arg))])

keys = [key(str(d), str(d)) for d in range(1, 10)] + [key("del", "del", SLATE), key("0", "0"), key("ok", "ok", GREEN)]
keys[9]["name"] = "KeyDel"; keys[11]["name"] = "KeyOk"
join = overlay("JoinRoom", 3, (460, 600), [
    node("Title", [rt((0.5, 0), (-24, 30), (320, 50), pivot=(0.5, 0)), text("ENTER ROOM ID", 34, shadow=True, auto=True)]),
    close_button("CloseButton", [close_("JoinRoom"), call("JoinRoom", "JoinCanvas", "ClearRoomId")]),
    node("RoomId", [rt((0.5, 0), (0, 92), (384, 76), pivot=(0.5, 0)), img("panel", "#0E1422", radius=20), text("", 42, GOLD)]),
    node("Pad", [rt((0.5, 1), (0, -30), (400, 390), pivot=(0.5, 1)),
                 {"type": "GridLayout", "fields": {"cellSize": [120, 84], "spacing": [14, 14], "maxColumns": 3}}], keys),
], comps=[{"type": "JoinCanvas", "fields": {"roomId": "JoinRoom/Card/RoomId", "titleText": "JoinRoom/Card/Title",
                                             "roomButtonText": "Canvas/BottomBar/RoomButton"}}])

delete = overlay("DeleteAccount", 5, (580, 600), [
    icon("Icon", "trash", (72, 72), pos=(0, 26), anchor=(0.5, 0), pivot=(0.5, 0), color=RED),
    node("Title", [rt((0.5, 0), (0, 104), (500, 54), pivot=(0.5, 0)), text("Delete your account?", 36, shadow=True)]),
    node("Body", [rt((0.5, 0), (0, 162), (500, 96), pivot=(0.5, 0)),
                  text("Your progress, stars, records and settings on this device are wiped for good. Type this number to confirm:", 22, MUTED, bold=False, wrap=True)]),
    node("Number", [rt((0.5, 0), (0, 262), (300, 64), pivot=(0.5, 0)), img("panel", "#0E1422", radius=18), text("", 44, GOLD)]),
    node("NumInput", [rt((0.5, 0), (0, 342), (300, 64), pivot=(0.5, 0)), img("panel", "#0E1422", radius=18),
                      {"type": "InputField", "fields": {"textComponent": "DeleteAccount/Card/NumInput/Text",
                                                         "placeholderComponent": "DeleteAccount/Card/NumInput/Placeholder",
                                                         "placeholder": "Type it here", "characterLimit": 5}}], [
        node("Text", [rt((0, 0), (0, 0), (-24, 0), amax=(1, 1), pivot=(0.5, 0.5)), text("", 34)]),
        node("Placeholder", [rt((0, 0), (0, 0), (-24, 0), amax=(1, 1), pivot=(0.5, 0.5)), text("Type it here", 26, MUTED, bold=False)]),
    ]),
    node("WrongMark", [rt((0.5, 0), (184, 348), (52, 52), pivot=(0.5, 0)), img("circle", RED)], [icon("Icon", "close", (30, 30))], active=False),
    node("OkMark", [rt((0.5, 1), (0, -40), (500, 84), pivot=(0.5, 1)), img("panel", "#17894F", radius=30)], [
        icon("Icon", "check", (48, 48), pos=(24, 0), anchor=(0, 0.5), pivot=(0, 0.5)),
        node("Label", [rt((0, 0), (30, 0), (-120, 0), amax=(1, 1), pivot=(0.5, 0.5)), text("Deleting your data…", 28, shadow=True)]),
    ], active=False),
    pill_button("NoButton", "Cancel", SLATE, (230, 80), [close_("DeleteAccount")], pos=(-126, -40), anchor=(0.5, 1), pivot=(0.5, 1), font=28),
    pill_button("YesButton", "Delete", RED, (230, 80), [call("DeleteAccount", "DeleteAccount", "DeleteMyAccount")], pos=(126, -40), anchor=(0.5, 1), pivot=(0.5, 1), font=28),
], comps=[{"type": "DeleteAccount", "fields": {
    "deleteNumsText": "DeleteAccount/Card/Number", "delNumInput": "DeleteAccount/Card/NumInput",
    "delOkImg": "DeleteAccount/Card/OkMark", "delNoImg": "DeleteAccount/Card/WrongMark",
    "yesDelButton": "DeleteAccount/Card/YesButton", "noDelButton": "DeleteAccount/Card/NoButton"}}])

flag_button = {"objects": [node("FlagButton", [rt(size=(96, 74)), img("", "#FFFFFF"), {"type": "Button"}], [
    node("Code", [rt((1, 1), (-2, -2), (40, 22), pivot=(1, 1)), img("panel", "#0B1020C8", radius=11), text("", 14)])])]}

def dump(path, data, per_line=True):
    with open(path, "w") as f:
        f.write('{"generated": "by tools/menu_scene/menu_scene.py: edit that, not this file", "objects": [\n')
        objs = data["objects"]
        for k, o in enumerate(objs):
            f.write("  " + json.dumps(o, ensure_ascii=False) + ("," if k + 1 < len(objs) else "") + "\n")
        f.write("]}\n")

services = {"template": "templates/menu_services.json", "name": "MenuServices"}
WITH_SERVICES = "--no-services" not in sys.argv
scene = {"objects": world3d + [managers, menu_canvas, level_map, settings, flag_picker, join, delete] + ([services] if WITH_SERVICES else [])}
dump(f"{OUT}/scenes/Menu.json", scene)
dump(f"{OUT}/templates/level_tile.json", tile_template())
dump(f"{OUT}/templates/flag_button.json", flag_button)
