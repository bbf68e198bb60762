// The touch variant of a keyboard run: each key of a committed input script (tests/runs/*.input,
// "TIME key down|up NAME") becomes a finger on the on-screen control the key stands for, and each
// time becomes the frame that must see it, counted from the level's first frame with fixed frame
// steps, so a browser session can put every touch in before exactly that frame.
//   node touch_run.mjs FILE [FRAME_DT]   prints the variant in the game's input script format
//                                         ("TIME pointer down|up PATH"), one line per touch
import fs from "node:fs";
import { fileURLToPath } from "node:url";

/// The on-screen control each key of a keyboard run stands for (the same InputData buttons).
export const keyControls = { W: "Controls/Forward", S: "Controls/Back", A: "Controls/Left", D: "Controls/Right", Space: "Controls/Jump" };
/// The browser's code of each key, for a desktop session that plays the same run on the keyboard.
export const browserKeys = { W: "KeyW", S: "KeyS", A: "KeyA", D: "KeyD", Space: "Space" };

// An event at time t is seen by the first frame whose game time is >= t (a microsecond of slack
// for sums of frame steps), the frame numbered from 1 at the level's first frame.
export function frameOf(time, frameDt) {
  return Math.max(1, Math.ceil((time - 1e-6) / frameDt));
}

/// The run's events from the script's text, in order: {time, frame, down, key, control}. Throws on
/// a line that is not a key with an on-screen control (the variant would silently differ).
export function touchRun(text, frameDt, name = "run") {
  const events = [];
  let last = 0;
  text.split("\n").forEach((line, index) => {
    const words = line.replace(/#.*/, "").trim().split(/\s+/).filter(Boolean);
    if (words.length === 0) return;
    const [time, kind, action, key] = words;
    const at = Number(time);
    if (words.length !== 4 || kind !== "key" || !(action === "down" || action === "up") || !keyControls[key] || !(at >= last))
      throw new Error(`${name}:${index + 1}: not a key of an on-screen control in time order: ${line.trim()}`);
    last = at;
    events.push({ time: at, frame: frameOf(at, frameDt), down: action === "down", key, control: keyControls[key] });
  });
  return events;
}

/// The events grouped by the frame that must see them, in order: [{frame, events: [...]}, ...].
export function byFrame(events) {
  const groups = [];
  for (const event of events) {
    if (groups.length === 0 || groups[groups.length - 1].frame !== event.frame) groups.push({ frame: event.frame, events: [] });
    groups[groups.length - 1].events.push(event);
  }
  return groups;
}

/// The variant as an input script of on-screen control presses.
export function asScript(events) {
  return events.map((e) => `${e.time.toFixed(3)} pointer ${e.down ? "down" : "up"} ${e.control}`).join("\n") + "\n";
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [file, dt] = process.argv.slice(2);
  if (!file) {
    console.error("usage: node touch_run.mjs FILE [FRAME_DT]");
    process.exit(2);
  }
  process.stdout.write(asScript(touchRun(fs.readFileSync(file, "utf8"), Number(dt || 0.016), file)));
}
