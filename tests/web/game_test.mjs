// Plays the web build in Debian's Chromium through Playwright, as a phone player (390x844, touch,
// device scale 1) and as a desktop player (1280x720, mouse and keyboard):
//   privacy accepted by a tap, the level map, Level1 opened from its tile, the on-screen controls
//   held with two fingers, then the committed finish run played frame by frame as real touches on
//   the on-screen controls (or real keys), the finish read from the game's own log lines, then a
//   reload: the best time and the unlocked Level2 are still there; the game's own scripted input
//   finishes the same run in the same time.
// Screenshots of each step go to SHOTS_DIR. Ends with
//   web test: N passed, 0 failed; fps median X at 390x844
// Usage: node game_test.mjs [URL]   (the page; without one it is served here from build/web)
import { chromium } from "playwright-core";
import http from "node:http";
import { execFileSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { browserKeys, byFrame, touchRun } from "./touch_run.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
let url = process.argv[2];
// Without an address the page is served here from build/web at /play/ (loopback only).
let server = null;
if (!url) {
  const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream" };
  const web = path.join(root, "build/web");
  server = http.createServer((request, answer) => {
    let name = new URL(request.url, "http://localhost").pathname.replace(/^\/play\//, "/");
    if (name === "/") name = "/index.html";
    const file = path.join(web, path.normalize(name));
    if (!file.startsWith(web + path.sep) || !fs.existsSync(file)) {
      answer.writeHead(404);
      answer.end();
      return;
    }
    answer.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-cache" });
    answer.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  url = `http://127.0.0.1:${server.address().port}/play/`;
}
const shots = process.env.SHOTS_DIR || path.join(root, "build/web-test-shots");
const stepTimeout = Number(process.env.WEB_STEP_TIMEOUT_MS || 30000);
fs.mkdirSync(shots, { recursive: true });

// Chromium from PATH (Debian's package), or the one a setting names.
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch {}
  }
  throw new Error("no chromium on PATH");
}

// The committed finish run (keys at game times); tests/web/touch_run.mjs makes its touch variant.
const finishRun = path.join(root, "tests/runs/Level1_finish.input");

class GamePage {
  constructor(page, name) {
    this.page = page;
    this.name = name;
    this.log = [];
    this.waiters = [];
    page.on("console", (message) => {
      const text = message.text();
      this.log.push(text);
      if (process.env.WEB_TEST_VERBOSE) console.log(`[${name}] ${text}`);
      this.waiters = this.waiters.filter((w) => !(w.pattern.test(text) && (w.resolve(text), true)));
    });
    page.on("pageerror", (error) => this.log.push(`pageerror: ${error.message}`));
    page.on("crash", () => console.log(`web test: the ${name} page crashed`));
  }
  // Resolves with the first console line (from the given log index on) that matches pattern.
  waitForLog(pattern, from = 0, timeout = stepTimeout) {
    const seen = this.log.slice(from).find((line) => pattern.test(line));
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const waiter = { pattern, resolve };
      this.waiters.push(waiter);
      setTimeout(() => reject(new Error(`no log line ${pattern} within ${timeout} ms`)), timeout);
    });
  }
  // The object's rectangle in CSS pixels, or null while it is not on screen.
  async rect(objectPath) {
    return this.page.evaluate((p) => {
      if (typeof Module === "undefined" || !Module.calledRun) return null;
      const text = Module.ccall("echorun_ui_rect", "string", ["string"], [p]);
      if (!text) return null;
      const [x, y, w, h] = text.split(" ").map(Number);
      const canvas = Module.canvas;
      const scale = canvas.width / canvas.getBoundingClientRect().width;
      return { x: x / scale, y: y / scale, w: w / scale, h: h / scale };
    }, objectPath);
  }
  async waitForRect(objectPath, timeout = stepTimeout) {
    const until = Date.now() + timeout;
    for (;;) {
      const r = await this.rect(objectPath);
      if (r && r.w > 0) return r;
      if (Date.now() > until) throw new Error(`${objectPath} not on screen within ${timeout} ms`);
      await this.page.waitForTimeout(50);
    }
  }
  async gameTime() {
    return this.call("echorun_game_time");
  }
  // Calls one of the page's automation hooks (game/main/web_runner.cpp) with numbers.
  async call(name, ...numbers) {
    return this.page.evaluate(([n, args]) => Module.ccall(n, "number", args.map(() => "number"), args), [name, numbers]);
  }
  // Waits in the page until the game time reaches t (checked every animation frame).
  async untilGameTime(t) {
    await this.page.evaluate(
      (target) =>
        new Promise((resolve) => {
          const check = () => (Module._echorun_game_time() >= target ? resolve() : requestAnimationFrame(check));
          check();
        }),
      t,
    );
  }
  // The frames run so far (each of frameDt game time).
  async frame() {
    return Math.round((await this.gameTime()) / frameDt);
  }
  // Lets the frames run up to frame n and holds them after it.
  async holdAfter(n) {
    const t = (n - 0.5) * frameDt;
    await this.call("echorun_hold_at", t);
    await this.untilGameTime(t);
  }
  // Sends an input event (send is async) and waits until the page has taken it, so the next frame
  // reads it (the browser may hand it over after its next animation frame).
  async input(send) {
    const seen = await this.page.evaluate(() => window.echorunInputEvents);
    await send();
    await this.page.waitForFunction((n) => window.echorunInputEvents > n, seen, { polling: 5 });
  }
  async shot(file) {
    const where = path.join(shots, file);
    await this.page.screenshot({ path: where });
    return where;
  }
}

// Real touch events through the browser's input pipeline, several fingers at once.
class Fingers {
  constructor(cdp) {
    this.cdp = cdp;
    this.down = new Map(); // target -> {x, y, id}
    this.nextId = 1;
  }
  points() {
    return [...this.down.values()].map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 8, radiusY: 8, force: 1 }));
  }
  async press(target, at) {
    this.down.set(target, { x: at.x, y: at.y, id: this.nextId++ });
    await this.cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: this.points() });
  }
  async release(target) {
    const finger = this.down.get(target);
    if (!finger) return;
    this.down.delete(target);
    // A touch end lifts the fingers it lists (none listed: all of them); a move without a finger
    // would leave it down.
    await this.cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [{ x: finger.x, y: finger.y, id: finger.id }] });
  }
  async tap(at) {
    await this.press("tap", at);
    await new Promise((r) => setTimeout(r, 60));
    await this.release("tap");
  }
}

// The page's address with arguments for the game (each as an "arg" parameter).
function withArgs(address, args) {
  return address + (address.includes("?") ? "&" : "?") + args.map((a) => "arg=" + encodeURIComponent(a)).join("&");
}

const centre = (r) => ({ x: r.x + r.w / 2, y: r.y + r.h / 2 });

const frameDt = 0.016;
const results = [];
const finishTimes = {}; // session -> the finish run's time, as the game logs it
let currentGame = null; // the page of the step running, for a picture when it fails
async function step(name, fn) {
  const started = Date.now();
  try {
    await fn();
    results.push({ name, ok: true });
    console.log(`web test: ok   ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (error) {
    results.push({ name, ok: false });
    if (currentGame) await currentGame.shot(`failed-${results.length}.png`).catch(() => {});
    console.log(`web test: FAIL ${name}: ${error.message}`);
    throw error;
  }
}

async function launch(options) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "echorun-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run",
           "--disable-quic", "--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--autoplay-policy=user-gesture-required"],
    ...options,
  });
  // Every page counts the input events it takes (see GamePage.input).
  await context.addInitScript(() => {
    window.echorunInputEvents = 0;
    for (const kind of ["touchstart", "touchmove", "touchend", "keydown", "keyup", "mousedown", "mouseup"])
      document.addEventListener(kind, () => window.echorunInputEvents++, true);
  });
  const page = context.pages()[0] || (await context.newPage());
  return { context, page, profile };
}

// Frames per second while the run plays, counted in the page: animation frames that advanced the
// game (frames held for the automation do not count, nor does the time they were held).
async function startFrameCounter(page) {
  await page.evaluate(() => {
    const counter = (window.echorunFrames = { frames: 0, ms: 0, on: true });
    let lastTime = 0;
    let lastGame = Module._echorun_game_time();
    const tick = (t) => {
      if (!counter.on) return;
      const game = Module._echorun_game_time();
      if (lastTime && game !== lastGame) {
        counter.frames++;
        counter.ms += t - lastTime;
      }
      lastTime = t;
      lastGame = game;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
}
async function readFrameCounter(page) {
  return page.evaluate(() => {
    const c = window.echorunFrames;
    c.on = false;
    return c.ms > 0 ? c.frames / (c.ms / 1000) : 0;
  });
}

// Plays the committed finish run from the level's first frame, held there by the automation: the
// frames stop after the frame before each event's, its touches (or keys) go in, and the frame
// that reads them is the one the scripted run applies the keys in, so the run plays out as the
// headless runner plays it. Returns the player's lowest z and highest y seen while forward was
// held with a jump pressed (two fingers at once on the phone).
async function playFinishRun(game, fingers, touch, name) {
  const events = touchRun(fs.readFileSync(finishRun, "utf8"), frameDt, finishRun);
  // The frames hold after the frame that loaded the level: its first frame comes next.
  const base = await game.call("echorun_active_scene_since");
  const held = new Set();
  let forwardZ = null;
  let highest = -Infinity;
  for (const group of byFrame(events)) {
    // Once the level is finished the rest of the run (keys let go) changes nothing.
    if (game.log.some((line) => /Oyuncu Level Sonu Trigger/.test(line))) break;
    const before = base + (group.frame - 1) * frameDt;
    await game.call("echorun_hold_at", before - frameDt / 2);
    await game.untilGameTime(before - frameDt / 2);
    const now = await game.gameTime();
    if (Math.abs(now - before) > frameDt / 2) throw new Error(`frames held at ${now}, not at ${before}`);
    const z = await game.call("echorun_player_z");
    const y = await game.call("echorun_player_y");
    if (held.has("Controls/Forward") && forwardZ === null) forwardZ = z;
    if (held.has("Controls/Forward") && held.has("Controls/Jump")) highest = Math.max(highest, y);
    if (process.env.WEB_TEST_VERBOSE)
      console.log(`[${name}] frame ${group.frame} (t=${now.toFixed(3)}): y ${y.toFixed(3)} z ${z.toFixed(3)}; ` + group.events.map((e) => `${e.key} ${e.down ? "down" : "up"}`).join(", "));
    for (const event of group.events) {
      if (event.down) held.add(event.control);
      else held.delete(event.control);
      const at = touch && event.down ? centre(await game.waitForRect(event.control)) : null;
      await game.input(async () => {
        if (touch && event.down) await fingers.press(event.control, at);
        else if (touch) await fingers.release(event.control);
        else if (event.down) await game.page.keyboard.down(browserKeys[event.key]);
        else await game.page.keyboard.up(browserKeys[event.key]);
      });
    }
  }
  await game.call("echorun_hold_at", -1);
  return { forwardZ, highest, z: await game.call("echorun_player_z") };
}

// One player's session: privacy, map, Level1, the run, the finish, a reload.
async function playSession({ name, viewport, touch }) {
  const { context, page, profile } = await launch({ viewport, deviceScaleFactor: 1, hasTouch: touch, isMobile: touch });
  const game = new GamePage(page, name);
  currentGame = game;
  const cdp = await context.newCDPSession(page);
  const fingers = new Fingers(cdp);
  const fpsSamples = [];
  const tap = async (target) => {
    const at = centre(await game.waitForRect(target));
    if (touch) await fingers.tap(at);
    else await page.mouse.click(at.x, at.y);
  };
  try {
    await step(`${name}: the page starts and shows the privacy panel`, async () => {
      // Frames of a fixed 16 ms of game time, as the scripted runs have.
      await page.goto(withArgs(url, ["--frame-dt", String(frameDt)]));
      await game.waitForLog(/echorun: first frame on screen after/);
      await game.waitForRect("PrivacyCanvas/PrivacyPanel/OkButton");
      await game.shot(`${name}-1-privacy.png`);
    });
    await step(`${name}: a ${touch ? "tap" : "click"} accepts the privacy panel and opens the menu`, async () => {
      await tap("PrivacyCanvas/PrivacyPanel/AcceptToggle");
      await page.waitForTimeout(300);
      await tap("PrivacyCanvas/PrivacyPanel/OkButton");
      await game.waitForRect("Canvas/BottomBar/PlayButton");
      await page.waitForTimeout(500);
      await game.shot(`${name}-2-menu.png`);
    });
    // Opens Level1 from the map and holds the frames after the frame that loaded it. The tap on
    // the panel's Play button goes in at fixed frames; given the frames from that tap to the load
    // (startLag, known after the first start) it is put where the level starts in step with the
    // physics as a run started with the game does: the fixed 0.02 s physics steps fall on the same
    // frames of 0.016 s every fifth frame, and a level loaded off that beat plays differently.
    const openLevel1 = async (startLag, shot) => {
      await tap("Canvas/BottomBar/PlayButton");
      await game.waitForRect("LevelMap/Content/Level1");
      await page.waitForTimeout(500);
      if (shot) await game.shot(shot);
      await tap("LevelMap/Content/Level1");
      const play = centre(await game.waitForRect("LevelMap/Content/Level1/ButtonPanel/PlayButton"));
      const menuSince = await game.call("echorun_active_scene_since");
      let press = (await game.frame()) + 2;
      if (startLag !== null) press += (((-(press + startLag)) % 5) + 5) % 5;
      await game.holdAfter(press - 1);
      await game.call("echorun_hold_on_next_scene");
      await game.input(() => (touch ? fingers.press("tap", play) : page.mouse.move(play.x, play.y).then(() => page.mouse.down())));
      await game.holdAfter(press);
      await game.input(() => (touch ? fingers.release("tap") : page.mouse.up()));
      await game.call("echorun_hold_at", -1);
      const until = Date.now() + stepTimeout;
      while ((await game.call("echorun_active_scene_since")) === menuSince) {
        if (Date.now() > until) throw new Error("Level1 did not start");
        await page.waitForTimeout(20);
      }
      const loaded = Math.round((await game.call("echorun_active_scene_since")) / frameDt);
      return loaded - press;
    };
    if (touch) {
      await step(`${name}: the page made the game's sounds, each byte for byte the native build's file`, async () => {
        const made = await game.waitForLog(/web: \d+ sounds made in \d+ ms|web: the game plays without sounds/, 0);
        console.log(`web test: ${name} ${made}`);
        const digests = await page.evaluate(async () => {
          const out = {};
          for (const file of FS.readdir("/streaming/sounds").filter((f) => f.endsWith(".wav"))) {
            const hash = await crypto.subtle.digest("SHA-256", FS.readFile("/streaming/sounds/" + file));
            out[file] = [...new Uint8Array(hash)].map((b) => b.toString(16).padStart(2, "0")).join("");
          }
          return out;
        });
        const native = path.join(root, "build/dev/assets/sounds");
        const files = fs.readdirSync(native).filter((f) => f.endsWith(".wav")).sort();
        if (files.length === 0) throw new Error(`no native sounds in ${native}`);
        if (Object.keys(digests).sort().join(" ") !== files.join(" "))
          throw new Error(`the page made ${Object.keys(digests).sort().join(" ")}; the native build has ${files.join(" ")}`);
        for (const file of files) {
          const want = crypto.createHash("sha256").update(fs.readFileSync(path.join(native, file))).digest("hex");
          if (digests[file] !== want) throw new Error(`${file} made in the page differs from the native build's`);
        }
      });
    }
    let startLag = null;
    await step(`${name}: the map opens and Level1's tile starts the level`, async () => {
      startLag = await openLevel1(null, `${name}-3-map.png`);
      await game.call("echorun_hold_at", -1);
    });
    await step(`${name}: the ${touch ? "touch controls (two fingers: forward held, jump)" : "keys (W held, Space)"} move the player`, async () => {
      const mark = game.log.length;
      const level = await game.call("echorun_active_scene_since");
      await game.untilGameTime(level + 0.5);
      const before = await game.call("echorun_player_z");
      if (touch) await fingers.press("Controls/Forward", centre(await game.waitForRect("Controls/Forward")));
      else await page.keyboard.down("KeyW");
      await game.untilGameTime(level + 1.5);
      if (touch) await fingers.press("Controls/Jump", centre(await game.rect("Controls/Jump")));
      else await page.keyboard.down("Space");
      await game.untilGameTime(level + 1.62);
      const jumping = await game.call("echorun_player_y");
      if (touch) await fingers.release("Controls/Jump");
      else await page.keyboard.up("Space");
      await game.untilGameTime(level + 2.0);
      await game.shot(`${name}-4-level.png`);
      if (touch) await fingers.release("Controls/Forward");
      else await page.keyboard.up("KeyW");
      const after = await game.call("echorun_player_z");
      if (!(after > before + 3)) throw new Error(`the player did not run forward (z ${before} -> ${after})`);
      if (!(jumping > 0.1)) throw new Error(`the player did not jump (y ${jumping})`);
      console.log(`web test: ${name} ran ${(after - before).toFixed(2)} m forward, jumped to y ${jumping.toFixed(2)}; ${game.log.length - mark} log lines`);
    });
    await step(`${name}: the committed finish run ${touch ? "as touches on the on-screen controls" : "on the keyboard"} reaches the finish panel`, async () => {
      await page.goto(withArgs(url, ["--frame-dt", String(frameDt)]));
      game.log.length = 0;
      await game.waitForRect("Canvas/BottomBar/PlayButton");
      await openLevel1(startLag, null);
      const loaded = Math.round((await game.call("echorun_active_scene_since")) / frameDt);
      if (loaded % 5 !== 0) throw new Error(`Level1 loaded in frame ${loaded}, off the physics steps' beat`);
      await startFrameCounter(page);
      const run = await playFinishRun(game, fingers, touch, name);
      fpsSamples.push(await readFrameCounter(page));
      if (!(run.forwardZ !== null && run.z > run.forwardZ + 3)) throw new Error(`the player did not run forward (z ${run.forwardZ} -> ${run.z})`);
      if (!(run.highest > 0.1)) throw new Error(`the player did not jump while running (y ${run.highest})`);
      await game.waitForLog(/Oyuncu Level Sonu Trigger/, 0, 60000);
      const record = await game.waitForLog(/yeni rekor kaydedildi: /, 0);
      finishTimes[name] = record.replace(/.*yeni rekor kaydedildi: /, "");
      console.log(`web test: ${name} finish: ${record}`);
      await game.waitForRect("Canvas/FinishPanel");
      await page.waitForTimeout(1200);
      await game.shot(`${name}-5-finish.png`);
    });
    await step(`${name}: after a reload the best time and the unlocked Level2 are still there`, async () => {
      await page.waitForTimeout(1500); // the page writes its data folder back within a second
      await page.goto(withArgs(url, ["--frame-dt", String(frameDt)]));
      game.log.length = 0;
      await game.waitForLog(/echorun: first frame on screen after/, 0);
      await game.waitForRect("Canvas/BottomBar/PlayButton");
      const prefs = await page.evaluate(() => FS.readFile("/data/echorun/preferences.json", { encoding: "utf8" }));
      if (!/"Best_Level1"/.test(prefs)) throw new Error("no best time for Level1 after the reload");
      if (!/"Map_Level2"/.test(prefs)) throw new Error("Level2 not unlocked after the reload");
      await tap("Canvas/BottomBar/PlayButton");
      await game.waitForRect("LevelMap/Content/Level2");
      await page.waitForTimeout(500);
      if (await game.rect("LevelMap/Content/Level2/Locked")) throw new Error("Level2's tile still shows its lock");
      await game.shot(`${name}-6-map-after-reload.png`);
    });
    if (touch) {
      await step(`${name}: the game's own scripted input plays the committed run to the same finish time`, async () => {
        // The committed run played by the game's own scripted input from the level's start, as
        // the headless runner plays it, with a data folder of its own (so its time is a record).
        await page.goto(withArgs(url, ["--frame-dt", String(frameDt), "--scene", "Level1", "--input", "/runs/Level1_finish.input", "--data-dir", "/data/scripted"]));
        game.log.length = 0;
        await game.waitForLog(/Oyuncu Level Sonu Trigger/, 0, 60000);
        const record = await game.waitForLog(/yeni rekor kaydedildi: /, 0);
        console.log(`web test: ${name} scripted finish: ${record}`);
        const time = record.replace(/.*yeni rekor kaydedildi: /, "");
        if (time !== finishTimes[name]) throw new Error(`the touches finished in ${finishTimes[name]}, the scripted keys in ${time}`);
      });
    } else {
      await step(`${name}: the keys finish in the time the touches did`, async () => {
        if (finishTimes[name] !== finishTimes.phone) throw new Error(`the keys finished in ${finishTimes[name]}, the touches in ${finishTimes.phone}`);
      });
    }
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  return fpsSamples;
}

// The menu and the map at a phone's real device scale (3): pictures only.
async function phoneScaleThree() {
  const { context, page, profile } = await launch({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
  const game = new GamePage(page, "phone-scale3");
  const fingers = new Fingers(await context.newCDPSession(page));
  try {
    await step("phone at device scale 3: menu and map", async () => {
      await page.goto(url);
      await fingers.tap(centre(await game.waitForRect("PrivacyCanvas/PrivacyPanel/AcceptToggle")));
      await page.waitForTimeout(300);
      await fingers.tap(centre(await game.waitForRect("PrivacyCanvas/PrivacyPanel/OkButton")));
      await game.waitForRect("Canvas/BottomBar/PlayButton");
      await page.waitForTimeout(800);
      await game.shot("phone-scale3-menu.png");
      await fingers.tap(centre(await game.waitForRect("Canvas/BottomBar/PlayButton")));
      await game.waitForRect("LevelMap/Content/Level1");
      await page.waitForTimeout(800);
      await game.shot("phone-scale3-map.png");
    });
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : 0;
}

let fps = [];
try {
  fps = await playSession({ name: "phone", viewport: { width: 390, height: 844 }, touch: true });
  await playSession({ name: "desktop", viewport: { width: 1280, height: 720 }, touch: false });
  await phoneScaleThree();
} catch (error) {
  // The failed step said what went wrong; the summary below still closes the run.
}
const passed = results.filter((r) => r.ok).length;
const failed = results.length - passed;
console.log(`web test: screenshots in ${shots}`);
console.log(`web test: ${passed} passed, ${failed} failed; fps median ${median(fps).toFixed(1)} at 390x844`);
if (server) server.close();
process.exit(failed === 0 && passed > 0 ? 0 : 1);
