#!/usr/bin/env python3
"""Writes the start-up and ad scenes: assets/scenes/PreInit.json (the privacy panel),
assets/templates/menu_services.json (the consent dialog and the menu-start rating check, placed
once in Menu) and assets/scenes/AdsTestScene.json (the hidden ad test screen).

    tools/consent_scenes/consent_scenes.py [REPO_ROOT]

The files are committed; run this after changing a layout here and commit its output."""
import json, os, sys
ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")

def rect(amin=(0.5,0.5), amax=None, pivot=None, pos=(0,0), size=(100,100)):
    amax = amax or amin
    pivot = pivot or amin
    return {"type": "RectTransform", "fields": {"anchorMin": list(amin), "anchorMax": list(amax),
            "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}}
def fill(inset=0):
    return rect((0,0),(1,1),(0.5,0.5),(0,0),(-2*inset,-2*inset))
def image(sprite, color, block=False, radius=None, aspect=False):
    f = {"sprite": sprite, "color": color, "preserveAspect": aspect}
    if block: f["raycastTarget"] = True
    if radius is not None: f["cornerRadius"] = radius
    return {"type": "Image", "fields": f}
def text(t, size, color="#FFFFFF", bold=False, wrap=False, align="Center", shadow=False, auto=False):
    f = {"text": t, "fontSize": size, "color": color, "bold": bold, "alignment": align}
    if wrap: f["wrap"] = True
    if shadow: f["shadow"] = True
    if auto: f["autoSize"] = True
    return {"type": "TextLabel", "fields": f}
def button(calls=None, interactable=True):
    f = {}
    if calls: f["onClick"] = calls
    if not interactable: f["interactable"] = False
    return {"type": "Button", "fields": f}
def call(target, comp, method, arg=None):
    c = {"target": target, "component": comp, "method": method}
    if arg is not None: c["argument"] = arg
    return c
def obj(name, comps, children=None, active=True):
    o = {"name": name, "layer": "UI", "components": comps}
    if children: o["children"] = children
    if not active: o["active"] = False
    return o
def canvas(name, order, extra=None, children=None, active=True):
    comps = (extra or []) + [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5, "sortOrder": order}}]
    return obj(name, comps, children, active)

INK = "#1D2440"; MUTED = "#5F6786"; GREEN = "#2FBF71"; BLUE = "#2E7DF6"; CARD = "#FFFFFF"; LIGHT = "#E7EBF5"

def backdrop_children():
    # A soft sky with two big hazy circles: the menu's colours. No ground band: on a tall phone it
    # read as a darker strip across the bottom of the screen.
    return [
        obj("Sky", [fill(), image("", "#1B2A55")]),
        obj("GlowLeft", [rect((0,1),(0,1),(0.5,0.5),(60,-80),(760,760)), image("circle", "#3D8BFF33")]),
        obj("GlowRight", [rect((1,0),(1,0),(0.5,0.5),(-40,60),(620,620)), image("circle", "#8E6BFF2A")]),
        obj("Logo", [rect((0.5,0),(0.5,0),(0.5,0),(0,22),(600,76)), text("ECHO RUN", 60, "#FFFFFF", bold=True, shadow=True)]),
        obj("Tagline", [rect((0.5,0),(0.5,0),(0.5,0),(0,94),(600,34)), text("Parkour beside the ghosts of real runs", 22, "#B7C3E6")]),
    ]

def preinit():
    P = "PrivacyCanvas/PrivacyPanel"
    panel = obj("PrivacyPanel", [rect((0.5,0.5),(0.5,0.5),(0.5,0.5),(0,72),(560,450)), image("panel", CARD, True, 32)], [
        obj("Badge", [rect((0.5,0),(0.5,0),(0.5,0.5),(0,0),(84,84)), image("circle", BLUE, aspect=True)], [
            obj("Check", [fill(18), image("check", "#FFFFFF", aspect=True)])]),
        obj("Title", [rect((0.5,0),(0.5,0),(0.5,0),(0,54),(500,52)), text("Your privacy", 38, INK, bold=True)]),
        obj("Body", [rect((0.5,0),(0.5,0),(0.5,0),(0,110),(480,110)),
                     text("Echo Run keeps your progress on this device and shares your runs as ghosts with other players. Please read and accept our privacy policy to play.", 21, MUTED, wrap=True)]),
        obj("PolicyButton", [rect((0.5,0),(0.5,0),(0.5,0),(0,218),(320,40)), text("Read the privacy policy", 22, BLUE, bold=True),
                             button([call("PrivacyCanvas", "PreInitScene", "On_PrivacyPolicy")])]),
        obj("AcceptToggle", [rect((0.5,0),(0.5,0),(0.5,0),(0,270),(440,56)), image("panel", "#F2F4FA", True, 16),
                             {"type": "Toggle", "fields": {"isOn": False, "graphic": P + "/AcceptToggle/Box/Check"}}], [
            obj("Box", [rect((0,0.5),(0,0.5),(0,0.5),(14,0),(36,36)), image("panel", "#FFFFFF", radius=10)], [
                obj("Frame", [fill(0), image("ring", "#9AA3BF")]),
                obj("Check", [fill(4), image("check", GREEN, aspect=True)], active=False)]),
            obj("Label", [rect((0,0),(1,1),(0.5,0.5),(30,0),(-80,0)), text("I accept the privacy policy", 22, INK, bold=True, align="Left")]),
        ]),
        obj("OkButton", [rect((0.5,0),(0.5,0),(0.5,0),(0,352),(420,70)), image("panel", GREEN, radius=24),
                         text("Let's run", 30, "#FFFFFF", bold=True, shadow=True),
                         button([call("PrivacyCanvas", "PreInitScene", "On_Ok")], interactable=False)]),
    ], active=False)
    loading = obj("LoadingText", [rect((0.5,0.5),(0.5,0.5),(0.5,0.5),(0,40),(420,80)), image("pill", "#0E1422B0"),
                                  text("Loading…", 32, "#FFFFFF", bold=True, shadow=True)], active=False)
    pre = {"type": "PreInitScene", "fields": {"acceptToggle": P + "/AcceptToggle", "okButton": P + "/OkButton",
            "prefkey": "privacy2", "PrivacyPanel": P, "LoadingText": "PrivacyCanvas/LoadingText"}}
    return {"objects": [
        canvas("Backdrop", 0, children=backdrop_children()),
        canvas("PrivacyCanvas", 10, [pre], [panel, loading]),
    ]}

def menu_services():
    R = "."
    C = "GDPR_Canvas"
    def info_card(name, title, body, active=False):
        # Covers the consent panel exactly, badge included.
        return obj(name, [rect((0.5,0.5),(0.5,0.5),(0.5,0.5),(0,10),(580,496)), image("panel", CARD, True, 32)], [
            obj("Badge", [rect((0.5,0),(0.5,0),(0.5,0.5),(0,0),(84,84)), image("circle", BLUE, aspect=True)], [
                obj("Check", [fill(18), image("check", "#FFFFFF", aspect=True)])]),
            obj("Title", [rect((0.5,0),(0.5,0),(0.5,0),(0,60),(520,50)), text(title, 34, INK, bold=True)]),
            obj("Body", [rect((0.5,0),(0.5,0),(0.5,0),(0,126),(480,140)), text(body, 22, MUTED, wrap=True)]),
        ], active=active)
    gdpr = {"type": "GDPRManager", "fields": {
        "GDPR_Canvas": C, "PanelGDPRConsent": C + "/PanelGDPRConsent",
        "txt_randomInfo": C + "/RandomInfo", "btn_randomClose": C + "/RandomCloseButton",
        "txt_randomInfoOptOut": C + "/RandomInfoOptOut", "btn_randomCloseGame": C + "/CloseGameButton",
        "txt_randomInfoIosExtra": C + "/RandomInfoIosExtra"}}
    consent_panel = obj("PanelGDPRConsent", [rect((0.5,0.5),(0.5,0.5),(0.5,0.5),(0,10),(580,496)), image("panel", CARD, True, 32)], [
        obj("Badge", [rect((0.5,0),(0.5,0),(0.5,0.5),(0,0),(84,84)), image("circle", "#FFB22E", aspect=True)], [
            obj("Star", [fill(14), image("star_gold", "#FFFFFF", aspect=True)])]),
        obj("Title", [rect((0.5,0),(0.5,0),(0.5,0),(0,54),(520,50)), text("Ads that fit you?", 36, INK, bold=True)]),
        obj("Body", [rect((0.5,0),(0.5,0),(0.5,0),(0,110),(500,130)),
                     text("Echo Run is free thanks to a short ad now and then. With your consent the ads can match your interests; without it you see the same number of ads, picked at random.", 20, MUTED, wrap=True)]),
        obj("PersonalizedButton", [rect((0.5,0),(0.5,0),(0.5,0),(0,262),(460,72)), image("panel", GREEN, radius=24),
                                   text("Yes, personalised ads", 28, "#FFFFFF", bold=True, shadow=True),
                                   button([call(R, "GDPRManager", "On_GdprPersonalizedAccepted_Clicked"), call(R, "GDPRManager", "CloseDialog")])]),
        obj("RandomButton", [rect((0.5,0),(0.5,0),(0.5,0),(0,350),(460,64)), image("panel", LIGHT, radius=22),
                             text("No, random ads", 26, INK, bold=True),
                             button([call(R, "GDPRManager", "On_GdprRandomAccepted_Clicked")])]),
        obj("Note", [rect((0.5,1),(0.5,1),(0.5,1),(0,-16),(500,40)), text("Either way you play the whole game.", 18, MUTED)]),
    ], active=False)
    close_btn = lambda name, caption, color, ink, method, y: obj(name, [
        rect((0.5,0.5),(0.5,0.5),(0.5,0.5),(0,y),(420,70)), image("panel", color, radius=24),
        text(caption, 28, ink, bold=True, shadow=(ink == "#FFFFFF")), button([call(R, "GDPRManager", method)])], active=False)
    gdpr_canvas = canvas("GDPR_Canvas", 800, children=[
        obj("Dim", [fill(), image("", "#070B16C8", True)]),
        consent_panel,
        info_card("RandomInfo", "Random ads it is", "You will see ads picked at random, never based on your interests. Thanks for playing Echo Run!"),
        close_btn("RandomCloseButton", "Got it", BLUE, "#FFFFFF", "CloseDialog", 120),
        info_card("RandomInfoOptOut", "Switching to random ads", "Your earlier choice stays in force until the game starts again. Close the game now, and from the next start you will only see ads picked at random."),
        close_btn("CloseGameButton", "Close the game", "#E5484D", "#FFFFFF", "On_CloseGame", 120),
        info_card("RandomInfoIosExtra", "One more step", "Also turn off ad tracking in your device's settings."),
    ], active=False)
    # MenuServices: the consent manager with its dialog and the menu-start rating check.
    root = {"name": "MenuServices", "components": [gdpr, {"type": "RateManager"}], "children": [gdpr_canvas]}
    return {"objects": [root]}

def ads_test():
    P = "AdsTestCanvas/Card"
    panel = {"type": "AdsTestPanel", "fields": {
        "showInterstitialButton": P + "/ShowInterstitialButton",
        "mediationDebuggerButton": P + "/MediationDebuggerButton",
        "interstitialStatusText": P + "/InterstitialStatus"}}
    card = obj("Card", [rect((0.5,0.5),(0.5,0.5),(0.5,0.5),(0,50),(560,440)), image("panel", CARD, True, 32)], [
        obj("Title", [rect((0.5,0),(0.5,0),(0.5,0),(0,30),(500,50)), text("Ad test", 38, INK, bold=True)]),
        obj("Subtitle", [rect((0.5,0),(0.5,0),(0.5,0),(0,84),(500,30)), text("House ads, no network", 20, MUTED)]),
        obj("StatusBox", [rect((0.5,0),(0.5,0),(0.5,0),(0,130),(480,100)), image("panel", "#F2F4FA", radius=18)]),
        obj("InterstitialStatus", [rect((0.5,0),(0.5,0),(0.5,0),(0,136),(460,88)), text("Starting...", 22, INK, bold=True, wrap=True)]),
        obj("ShowInterstitialButton", [rect((0.5,0),(0.5,0),(0.5,0),(0,256),(440,70)), image("panel", GREEN, radius=24),
                                       text("Show interstitial", 28, "#FFFFFF", bold=True, shadow=True), button()]),
        obj("MediationDebuggerButton", [rect((0.5,0),(0.5,0),(0.5,0),(0,342),(440,64)), image("panel", LIGHT, radius=22),
                                        text("Mediation debugger", 26, INK, bold=True), button()]),
    ])
    back = obj("BackButton", [rect((0,0),(0,0),(0,0),(24,24),(180,60)), image("pill", "#0E1422B0"),
                              text("‹ Menu", 26, "#FFFFFF", bold=True), button([call("AdsTestCanvas", "AdsTestPanel", "On_BackToMenu")])])
    return {"objects": [
        canvas("Backdrop", 0, children=backdrop_children()[:3]),  # the sky and glows, no titles
        canvas("AdsTestCanvas", 10, [panel], [card, back]),
    ]}


def fmt_obj(o, ind):
    pad = " " * ind
    head = {k: v for k, v in o.items() if k != "children"}
    s = json.dumps(head, ensure_ascii=False)
    if "children" in o:
        s = s[:-1] + ', "children": [\n' + ",\n".join(fmt_obj(c, ind + 2) for c in o["children"]) + "\n" + pad + "]}"
    return pad + s
def dump(path, data):
    with open(path, "w") as f:
        f.write('{"generated": "by tools/consent_scenes/consent_scenes.py: edit that, not this file", "objects": [\n' + ",\n\n".join(fmt_obj(o, 2) for o in data["objects"]) + "\n]}\n")
dump(ROOT + "/assets/scenes/PreInit.json", preinit())
dump(ROOT + "/assets/templates/menu_services.json", menu_services())
dump(ROOT + "/assets/scenes/AdsTestScene.json", ads_test())
