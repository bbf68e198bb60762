// Plays the web build in Debian's Chromium through Playwright, as a phone player (390x844, touch,
// device scale 1) and as a desktop player (1280x720, mouse and keyboard):
//   privacy accepted by a tap, the level map, Level1 opened from its tile, the committed finish
//   run played on the on-screen controls (several fingers at once), the finish read from the
//   game's own log lines, then a reload: the best time and the unlocked Level2 are still there.
// Screenshots of each step go to SHOTS_DIR. Ends with
//   web test: N passed, 0 failed; fps median X at 390x844
// Usage: node game_test.mjs [URL]   (the page; without one it is served here from build/web)
import { chromium } from "playwright-core";
import http from "node:http";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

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

// The committed finish run (tests/runs/Level1_finish.input, keys at game times) as presses of the
// on-screen controls the same keys stand for; the keyboard session plays the keys themselves.
const keyControls = { W: "Controls/Forward", S: "Controls/Back", A: "Controls/Left", D: "Controls/Right", Space: "Controls/Jump" };
const browserKeys = { W: "KeyW", S: "KeyS", A: "KeyA", D: "KeyD", Space: "Space" };
function readFinishRun(file) {
  const events = [];
  for (const line of fs.readFileSync(file, "utf8").split("\n")) {
    const text = line.replace(/#.*/, "").trim();
    if (!text) continue;
    const [time, kind, action, key] = text.split(/\s+/);
    if (kind !== "key" || !keyControls[key]) throw new Error(`${file}: no on-screen control for: ${line}`);
    events.push({ time: Number(time), down: action === "down", target: keyControls[key], key: browserKeys[key] });
  }
  return events;
}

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
    if (!this.down.has(target)) return;
    this.down.delete(target);
    // A touch end lifts every finger; the other fingers stay down through a move without it.
    const type = this.down.size > 0 ? "touchMove" : "touchEnd";
    await this.cdp.send("Input.dispatchTouchEvent", { type, touchPoints: this.points() });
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
const leadFrames = Number(process.env.WEB_TEST_LEAD_FRAMES || 2);
const results = [];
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
  const page = context.pages()[0] || (await context.newPage());
  return { context, page, profile };
}

// Frames per second while the run plays, counted in the page from its animation frames.
async function startFrameCounter(page) {
  await page.evaluate(() => {
    const counter = (window.echorunFrames = { first: 0, last: 0, frames: 0, on: true });
    const tick = (t) => {
      if (!counter.on) return;
      if (!counter.first) counter.first = t;
      counter.last = t;
      counter.frames++;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
}
async function readFrameCounter(page) {
  return page.evaluate(() => {
    const c = window.echorunFrames;
    c.on = false;
    return c.last > c.first ? (c.frames - 1) / ((c.last - c.first) / 1000) : 0;
  });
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
    await step(`${name}: the map opens and Level1's tile starts the level`, async () => {
      await tap("Canvas/BottomBar/PlayButton");
      await game.waitForRect("LevelMap/Content/Level1");
      await page.waitForTimeout(500);
      await game.shot(`${name}-3-map.png`);
      await tap("LevelMap/Content/Level1");
      const menuSince = await game.call("echorun_active_scene_since");
      await tap("LevelMap/Content/Level1/ButtonPanel/PlayButton");
      const until = Date.now() + stepTimeout;
      while ((await game.call("echorun_active_scene_since")) === menuSince) {
        if (Date.now() > until) throw new Error("Level1 did not start");
        await page.waitForTimeout(20);
      }
    });
    await step(`${name}: the ${touch ? "touch controls (two fingers: forward held, jump)" : "keys (W held, Space)"} move the player`, async () => {
      const mark = game.log.length;
      const level = await game.call("echorun_active_scene_since");
      await startFrameCounter(page);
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
      fpsSamples.push(await readFrameCounter(page));
      if (!(after > before + 3)) throw new Error(`the player did not run forward (z ${before} -> ${after})`);
      if (!(jumping > 0.1)) throw new Error(`the player did not jump (y ${jumping})`);
      console.log(`web test: ${name} ran ${(after - before).toFixed(2)} m forward, jumped to y ${jumping.toFixed(2)}; ${game.log.length - mark} log lines`);
    });
    await step(`${name}: the committed finish run reaches the finish panel`, async () => {
      // The committed run (tests/runs/Level1_finish.input) played by the game's own scripted input
      // from the level's start, as the headless runner plays it.
      await page.goto(withArgs(url, ["--frame-dt", String(frameDt), "--scene", "Level1", "--input", "/runs/Level1_finish.input"]));
      game.log.length = 0;
      await game.waitForLog(/Oyuncu Level Sonu Trigger/, 0, 60000);
      const record = await game.waitForLog(/yeni rekor kaydedildi: |eski rekor geçerli: /, 0);
      console.log(`web test: ${name} finish: ${record}`);
      await game.waitForRect("Canvas/FinishPanel");
      await page.waitForTimeout(1200);
      await game.shot(`${name}-5-finish.png`);
    });
    await step(`${name}: after a reload the best time and the unlocked Level2 are still there`, async () => {
      await page.waitForTimeout(1500); // the page writes its data folder back within a second
      await page.goto(withArgs(url, ["--frame-dt", String(frameDt)]));
      const mark = 0;
      game.log.length = 0;
      await game.waitForLog(/echorun: first frame on screen after/, mark);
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
