// Makes the game's sounds in the page instead of downloading them: soundgen (the same recipes the
// native build writes its WAV files from, built for the web as soundgen.js) runs in this worker
// while the game loads, and each file goes back to the page, which puts it where the game reads
// its sounds.
"use strict";
importScripts("soundgen.js");
EchoSoundgen({ print: function () {}, printErr: function (text) { console.warn("soundgen: " + text); } }).then(
  function (tool) {
    const started = performance.now();
    let code = 0;
    try {
      code = tool.callMain(["/sounds"]);
    } catch (error) {
      // exit() ends main by throwing its status.
      code = error && typeof error.status === "number" ? error.status : 1;
    }
    if (code !== 0) {
      postMessage({ error: "soundgen ended with status " + code });
      return;
    }
    const files = [];
    for (const name of tool.FS.readdir("/sounds")) {
      if (name.endsWith(".wav")) files.push({ name: name, bytes: tool.FS.readFile("/sounds/" + name) });
    }
    postMessage({ files: files, ms: performance.now() - started }, files.map(function (file) { return file.bytes.buffer; }));
  },
  function (error) { postMessage({ error: "soundgen did not start: " + error }); });
