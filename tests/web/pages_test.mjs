// ghostd's pages in a real browser (Debian's chromium driven by playwright-core): a ghostd seeded
// with the tree's seed ghosts (its own data folder, a free port on 127.0.0.1), one player whose
// nickname is markup, then the level list and a level's page at a phone's 390x844 and a desktop's
// 1280x720: links, the board, the record, the death map picture, escaped text, nothing wider than
// the screen. Screenshots go to SHOTS_DIR.
//
//   node pages_test.mjs GHOSTD LEVEL_FACTS SOURCE_DIR SHOTS_DIR

import { spawn, spawnSync } from 'node:child_process';
import { createHash, X509Certificate } from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const [ghostd, factsFile, sourceDir, shotsDir] = process.argv.slice(2);
if (!shotsDir) {
  console.error('usage: node pages_test.mjs GHOSTD LEVEL_FACTS SOURCE_DIR SHOTS_DIR');
  process.exit(2);
}
const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function request(port, ca, method, pathName, body) {
  return new Promise((resolve, reject) => {
    const req = https.request({ host: '127.0.0.1', servername: 'localhost', port, method, path: pathName, ca,
      headers: body ? { 'Content-Type': 'application/json' } : {} }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, text }));
    });
    req.on('error', reject);
    if (body) req.write(body);
    req.end();
  });
}

async function waitHealthy(port, ca) {
  for (let i = 0; i < 200; ++i) {
    try {
      if ((await request(port, ca, 'GET', '/healthz')).status === 200) return;
    } catch { /* not listening yet */ }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('ghostd did not answer /healthz');
}

const data = fs.mkdtempSync(path.join(os.tmpdir(), 'ghostd-pages-'));
const common = ['--data-dir', data, '--level-facts', factsFile, '--access-log', 'off'];
const imported = spawnSync(ghostd, [...common, '--import', path.join(sourceDir, 'assets/seed_ghosts')],
  { encoding: 'utf8' });
check(imported.status === 0, `ghostd --import of the seed ghosts (${imported.stdout.trim()})`);

const port = await freePort();
const server = spawn(ghostd, [...common, '--listen', `127.0.0.1:${port}`, '--uploads-per-minute', '0',
  '--level-pictures', path.join(sourceDir, 'assets/level_pictures')], { stdio: ['ignore', 'ignore', 'inherit'] });
let browser;
try {
  const caFile = path.join(data, 'ca.pem');
  for (let i = 0; i < 200 && !fs.existsSync(path.join(data, 'server.pem')); ++i) await new Promise((r) => setTimeout(r, 50));
  const ca = fs.readFileSync(caFile);
  await waitHealthy(port, ca);

  // One more player, whose nickname is markup: the page must show it as text.
  const facts = JSON.parse(fs.readFileSync(factsFile, 'utf8'));
  const level1 = facts.levels.find((l) => l.mapid === 'Level1');
  const seed = fs.readFileSync(path.join(sourceDir, 'assets/seed_ghosts/Level1_1.json'), 'utf8');
  const record = JSON.parse(seed);
  record.nick = '<i>Mo</i>';
  const text = JSON.stringify(record);
  const upload = await request(port, ca, 'POST', '/ghostupload', JSON.stringify({
    nick: record.nick, flag: 'tr', mapname: 'Level1', mapid: 'Level1', type: 'success', time: record.time + 5,
    len: record.len, distance: record.distance, version: 'web-test', ghost: text,
    player: 'abcdef0123456789abcdef0123456789', level_version: level1.version, run_id: 'web-test-1' }));
  check(upload.status === 200, `upload of a run by "<i>Mo</i>" (${upload.text})`);
  // Falls on Level2 for its death map: the seed fall, sent by three more players.
  const level2 = facts.levels.find((l) => l.mapid === 'Level2');
  const fallFile = fs.readdirSync(path.join(sourceDir, 'assets/seed_ghosts'))
    .filter((name) => name.endsWith('.json'))
    .map((name) => fs.readFileSync(path.join(sourceDir, 'assets/seed_ghosts', name), 'utf8'))
    .find((t) => JSON.parse(t).mapid === 'Level2' && JSON.parse(t).type === 'fail');
  if (fallFile) {
    const fall = JSON.parse(fallFile);
    for (let i = 0; i < 3; ++i) {
      const sent = await request(port, ca, 'POST', '/ghostupload', JSON.stringify({
        nick: `Fall${i}`, flag: 'fi', mapname: 'Level2', mapid: 'Level2', type: 'fail', time: fall.time, len: fall.len,
        distance: fall.distance, version: 'web-test', ghost: fallFile, player: `${i}bcdef0123456789abcdef0123456789`,
        level_version: level2.version, run_id: `web-test-fall-${i}` }));
      check(sent.status === 200, `a fall on Level2 (${sent.text})`);
    }
  }

  // The browser trusts exactly this server's key, nothing else.
  const spki = createHash('sha256')
    .update(new X509Certificate(fs.readFileSync(path.join(data, 'server.pem'))).publicKey.export({ type: 'spki', format: 'der' }))
    .digest('base64');
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: [`--ignore-certificate-errors-spki-list=${spki}`] });
  fs.mkdirSync(shotsDir, { recursive: true });
  for (const [width, height] of [[390, 844], [1280, 720]]) {
    const page = await browser.newPage({ viewport: { width, height } });
    const base = `https://localhost:${port}`;
    // The resolver of the page: localhost is this machine.
    await page.goto(`${base}/`);
    check((await page.title()) === 'Echo Run ghosts', `${width}: the level list's title`);
    const links = await page.locator('ul.levels a').count();
    const listed = facts.levels.filter((l) => l.map).length;
    check(links === listed && listed > 0, `${width}: one link per listed level (${links} of ${listed})`);
    await page.screenshot({ path: path.join(shotsDir, `levels_${width}x${height}.png`), fullPage: true });
    await page.locator('ul.levels a', { hasText: level1.name }).first().click();
    await page.waitForURL(`${base}/level/Level1`);
    check((await page.locator('h1').innerText()) === level1.name, `${width}: the level's page by its link`);
    const rows = await page.locator('table tr').count();
    check(rows >= 3, `${width}: the board lists the seed players and the new one (${rows - 1} rows)`);
    check((await page.locator('td', { hasText: '<i>Mo</i>' }).count()) === 1, `${width}: the markup nickname shows as text`);
    check((await page.locator('table i').count()) === 0, `${width}: no markup of a player reaches the page`);
    check((await page.locator('.record').innerText()).includes(':'), `${width}: the record holder and time`);
    const natural = await page.locator('img.deaths').evaluate(async (img) => {
      await img.decode();
      return img.naturalWidth;
    });
    check(natural === 384, `${width}: the death map picture loads (${natural} px wide)`);
    const wide = await page.evaluate(() => document.documentElement.scrollWidth);
    check(wide <= width, `${width}: nothing wider than the screen (${wide} px)`);
    const fontPx = await page.locator('td').first().evaluate((el) => parseFloat(getComputedStyle(el).fontSize));
    check(fontPx >= 16, `${width}: board text at ${fontPx} px`);
    await page.screenshot({ path: path.join(shotsDir, `level1_${width}x${height}.png`), fullPage: true });
    await page.goto(`${base}/level/Level2`);
    const falls = await page.locator('text=failed runs').innerText();
    check(/^[1-9]\d* failed runs/.test(falls), `${width}: Level2's falls counted (${falls})`);
    await page.screenshot({ path: path.join(shotsDir, `level2_${width}x${height}.png`), fullPage: true });
    await page.close();
  }
} catch (error) {
  check(false, `the test ran to its end (${error.message})`);
} finally {
  if (browser) await browser.close();
  server.kill('SIGTERM');
  await new Promise((r) => server.once('exit', r));
  fs.rmSync(data, { recursive: true, force: true });
}
console.log(failures.length ? `${failures.length} failed` : 'all passed');
process.exit(failures.length ? 1 : 0);
