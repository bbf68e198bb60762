// The browser half of bench/web_fps.sh: plays Level1's committed finish run in the page (the
// game's scripted input) at 390x844 in Chromium and prints "browser fps X first_frame_s Y".
// Usage: node bench/web_fps.mjs URL SECONDS
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const require = createRequire(path.resolve("tests/web/package.json"));
const { chromium } = require("playwright-core");
const [url, seconds = "10"] = process.argv.slice(2);
const executablePath = process.env.CHROMIUM || execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "echorun-bench-"));
const context = await chromium.launchPersistentContext(profile, {
  executablePath, headless: true, viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, hasTouch: true, isMobile: true,
  args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run",
         "--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--disable-frame-rate-limit", "--disable-gpu-vsync"],
});
const page = context.pages()[0] || (await context.newPage());
let firstFrame = null;
page.on("console", (m) => {
  const hit = /first frame on screen after ([\d.]+) s/.exec(m.text());
  if (hit) firstFrame = Number(hit[1]);
});
const loadStart = Date.now();
await page.goto(`${url}?arg=--scene&arg=Level1&arg=--input&arg=/runs/Level1_finish.input`);
while (firstFrame === null) await page.waitForTimeout(10);
const sinceLoad = (Date.now() - loadStart) / 1000;
const fps = await page.evaluate((s) => new Promise((resolve) => {
  const times = [];
  const tick = (t) => { times.push(t); if (t - times[0] < s * 1000) requestAnimationFrame(tick); else resolve((times.length - 1) / ((t - times[0]) / 1000)); };
  requestAnimationFrame(tick);
}), Number(seconds));
console.log(`browser fps ${fps.toFixed(1)} first_frame_s ${sinceLoad.toFixed(2)} (game's own count ${firstFrame.toFixed(2)} s)`);
await context.close();
fs.rmSync(profile, { recursive: true, force: true });
