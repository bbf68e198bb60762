// Serves build/web at /play/ for a phone on the same network: the right content types, the
// gzipped copies to browsers that take them, no caching of the page itself.
// Usage: node scripts/web-serve.mjs DIR HOST PORT
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

const [dir, host = "0.0.0.0", port = "8080"] = process.argv.slice(2);
const root = path.resolve(dir);
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream" };
http
  .createServer((request, answer) => {
    let name = new URL(request.url, "http://localhost").pathname;
    if (name === "/" || name === "/play") {
      answer.writeHead(302, { Location: "/play/" });
      answer.end();
      return;
    }
    if (!name.startsWith("/play/")) {
      answer.writeHead(404);
      answer.end();
      return;
    }
    name = name.slice("/play".length);
    if (name === "/") name = "/index.html";
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      answer.writeHead(404);
      answer.end();
      return;
    }
    const headers = { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-cache" };
    let body = file;
    if (/\bgzip\b/.test(request.headers["accept-encoding"] || "") && fs.existsSync(file + ".gz")) {
      body = file + ".gz";
      headers["Content-Encoding"] = "gzip";
    }
    answer.writeHead(200, headers);
    fs.createReadStream(body).pipe(answer);
  })
  .listen(Number(port), host, () => console.log(`web: serving ${root} at http://${host}:${port}/play/`));
