// The web build in a real browser: Debian's chromium, headless, driven by playwright-core.
// Serves the built page from BUILD_DIR and the desktop's golden pictures from GOLDEN_DIR, plays
// it with the keyboard, and prints one line per test ("ok" or "not ok"), then the page's
// weight and, for the first visit, what arrived before its first picture and when that picture
// showed. Exits 1 when a test failed.
//
//   node run.mjs BUILD_DIR GOLDEN_DIR [CHROMIUM]
import { chromium, devices } from 'playwright-core';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const [buildDir, goldenDir, browserPath = '/usr/bin/chromium'] = process.argv.slice(2);
if (!buildDir || !goldenDir) {
  console.error('usage: node run.mjs BUILD_DIR GOLDEN_DIR [CHROMIUM]');
  process.exit(2);
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.png': 'image/png', '.mp3': 'audio/mpeg', '.txt': 'text/plain; charset=utf-8',
                '.webmanifest': 'application/manifest+json' };
// What the tests ask of the server for the large sounds the page fetches after its first
// picture: held back until released, or cut short.
const later = { held: null, cut: false };
// A service worker the server sends instead of the build's, as a newer build's would be.
let newerWorker = null;
// What the server sent since the last reset: per path, the requests' fetch destinations
// (Sec-Fetch-Dest: "empty" for a script's or the service worker's fetch, "document", "script"
// or "image" for the browser's own) and the bytes as sent.
let sent = new Map();
const countSent = (url, dest, bytes) => {
  const entry = sent.get(url) || { dests: [], bytes: 0 };
  entry.dests.push(dest);
  entry.bytes += bytes;
  sent.set(url, entry);
};
// Static files, as a web host would serve them: the compressed copy the build made when the
// browser takes it; /golden/ are the desktop's pictures.
const server = http.createServer(async (req, res) => {
  const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const [root, name] = url.startsWith('/golden/') ? [goldenDir, url.slice(8)] : [buildDir, url.slice(1)];
  const file = path.join(path.resolve(root), path.normalize(name || 'quenora.html'));
  if (!file.startsWith(path.resolve(root) + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                    'Cache-Control': 'no-store', 'Vary': 'Accept-Encoding' };
  if (url === '/sw.js' && newerWorker) {
    res.writeHead(200, headers).end(newerWorker);
    return;
  }
  const accepted = (req.headers['accept-encoding'] || '').split(',').map((e) => e.trim().split(';')[0]);
  let body = file;
  for (const [encoding, ext] of [['br', '.br'], ['gzip', '.gz']]) {
    if (accepted.includes(encoding) && fs.existsSync(file + ext)) {
      body = file + ext;
      headers['Content-Encoding'] = encoding;
      break;
    }
  }
  if (url.startsWith('/sound/')) {
    if (later.held) await later.held;
    if (later.cut) {
      countSent(url, req.headers['sec-fetch-dest'], 1000);
      res.writeHead(200, headers).end(fs.readFileSync(body).subarray(0, 1000));
      return;
    }
  }
  countSent(url, req.headers['sec-fetch-dest'], fs.statSync(body).size);
  res.writeHead(200, headers);
  fs.createReadStream(body).pipe(res);
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const origin = `http://127.0.0.1:${server.address().port}`;

const browser = await chromium.launch({
  executablePath: browserPath,
  args: ['--no-sandbox', '--enable-unsafe-swiftshader'],
});
const context = await browser.newContext({ viewport: { width: 1024, height: 800 } });
const page = await context.newPage();
// The console's errors, and any line at its shown levels (all but verbose) that reads as one.
const problems = [];
const isProblem = (m) => m.type() === 'error' || (m.type() !== 'debug' && /^error\b/i.test(m.text()));
page.on('console', (m) => { if (isProblem(m)) problems.push(`${m.type()}: ${m.text()}`); });
page.on('pageerror', (e) => problems.push(String(e)));

let failed = 0;
// WEB_TESTS=REGEX runs only the tests whose names match (for a figure or a failure looked at
// alone; a test that builds on an earlier one's page may need that one too).
const only = process.env.WEB_TESTS ? new RegExp(process.env.WEB_TESTS) : null;
async function test(name, body) {
  if (only && !only.test(name)) return;
  try {
    await body();
    console.log(`ok - ${name}`);
  } catch (e) {
    failed++;
    console.log(`not ok - ${name}: ${e.message.split('\n')[0]}`);
  }
}
function check(ok, what) { if (!ok) throw new Error(what); }

// Frames the game has shown; 0 until its runtime runs.
const frames = () => page.evaluate(() => (typeof Module !== 'undefined' && Module.calledRun ? Module._quenora_web_frames() : 0));
async function waitFrames(n, timeout = 20000) {
  const start = await frames();
  await page.waitForFunction((until) => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= until,
                             start + n, { timeout, polling: 20 });
}
// The picture on screen, as the game drew it: width, height and 0xRRGGBB values.
const picture = () => page.evaluate(() => {
  const at = Module._quenora_web_picture() >> 2;
  const w = Module._quenora_web_picture_width(), h = Module._quenora_web_picture_height();
  return { w, h, px: Array.from(HEAPU32.subarray(at, at + w * h), (v) => v & 0xffffff) };
});
const differing = (a, b) => a.px.reduce((n, v, i) => n + (v !== b.px[i] ? 1 : 0), 0);
async function press(key, frames = 3) {
  await page.keyboard.press(key);
  await waitFrames(frames);
}
async function reload() {
  await page.reload();
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= 5,
                             null, { timeout: 30000 });
}
// The browser's storage: how many stores the page finished, and waiting for one more.
const stores = () => page.evaluate(() => Module.quenoraStored || 0);
async function waitStored(before) {
  await page.waitForFunction((n) => Module.quenoraStored > n && !Module.quenoraStoring, before,
                             { timeout: 10000 });
}
// The settings file's line for NAME, as the game keeps it in the browser's storage.
const setting = (name) => page.evaluate((name) => {
  const text = FS.readFile(Module.quenoraSettingsFile, { encoding: 'utf8' });
  return (text.split('\n').find((l) => l.startsWith(name + ' =')) || '').trim();
}, name);
const marksOn = () => page.evaluate(() =>
  Module.quenoraSetting('colour-marks'));
const level = () => page.evaluate(() => Module._quenora_web_level());
const marksPressed = () => page.getAttribute('#marks', 'aria-pressed');

await page.goto(`${origin}/quenora.html`);
// A level passed on as a link: the code is the level file deflated, in base64url, after "Q1-".
const levelCode = (nr) => 'Q1-' + zlib.deflateSync(
  fs.readFileSync(path.join(goldenDir, '..', '..', 'levels', `level${nr}`)), { level: 9 }).toString('base64url');

// The editor's verdict on level NR as the desktop gives it (`quenora --check-level`): its line,
// and the seconds the desktop took, from the desktop's build beside the web build's when there is
// one, else the line kept in GOLDEN_DIR/verdicts.txt.
const desktopVerdicts = new Map();
function desktopVerdict(nr) {
  if (desktopVerdicts.has(nr)) return desktopVerdicts.get(nr);
  const root = path.join(goldenDir, '..', '..');
  const program = path.join(root, 'build', 'quenora');
  let verdict;
  if (fs.existsSync(program)) {
    const began = performance.now();
    const run = spawnSync(program, ['--check-level', path.join(root, 'levels', `level${nr}`)], { encoding: 'utf8' });
    const seconds = (performance.now() - began) / 1000;
    const line = run.stdout.trim();
    verdict = { line: line.slice(line.indexOf(': ') + 2), seconds };
  } else {
    const kept = fs.readFileSync(path.join(goldenDir, 'verdicts.txt'), 'utf8').split('\n')
      .find((l) => l.startsWith(`level${nr}: `));
    verdict = { line: kept ? kept.slice(kept.indexOf(': ') + 2) : '(no line kept)', seconds: null };
  }
  desktopVerdicts.set(nr, verdict);
  return verdict;
}
// The editor's verdict lines (as it prints them once a verdict is in) on the page P, as they come.
const isVerdict = (text) => /^Editor: (can be cleared|cannot be cleared|not decided yet)/.test(text);
function verdictsOn(p) {
  const lines = [];
  p.on('console', (m) => { if (isVerdict(m.text())) lines.push(m.text().slice('Editor: '.length)); });
  return lines;
}
// Waits for the verdict the editor on P prints after the LINES it printed before, and checks that
// the page's verdict worker gave it, on the level the editor judges (its play-test's 34). While it
// waits, counts the frames the editor draws: the verdict's line, the worker's time and the frames a
// second.
async function verdictIn(p, lines, before = lines.length, timeout = 120000) {
  const shown = () => p.evaluate(() => Module._quenora_web_frames());
  const began = Date.now(), firstFrame = await shown();
  while (lines.length === before) {
    check(Date.now() - began < timeout, `no verdict after ${timeout / 1000} s`);
    await p.waitForTimeout(100);
  }
  const fps = (await shown() - firstFrame) * 1000 / (Date.now() - began);
  const worker = await p.evaluate(() => Module.quenoraVerdict && { ...Module.quenoraVerdict });
  check(worker && worker.line === lines[before] && worker.nr === 34,
        `the verdict "${lines[before]}" is not the verdict worker's (${JSON.stringify(worker && { ...worker, route: undefined })})`);
  return { line: lines[before], seconds: (worker.ended - worker.began) / 1000, fps };
}

// The first visit: when its first picture showed (ms since the page was asked for), and what
// arrived before it, as the browser counts it (the bodies as sent, compressed).
let first = null;

await test('the page loads and shows the title without console errors', async () => {
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.quenoraFirstPicture,
                             null, { timeout: 30000, polling: 10 });
  first = await page.evaluate(() => {
    const at = Module.quenoraFirstPicture;
    const before = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
      .filter((e) => e.responseEnd <= at);
    return { ms: at, bytes: before.reduce((n, e) => n + e.encodedBodySize, 0),
             files: before.map((e) => new URL(e.name).pathname) };
  });
  await waitFrames(30);
  check(problems.length === 0, `console: ${problems.join(' | ')}`);
});

await test('the first picture needs at most 1.5 MB, and the large sounds come after it', async () => {
  check(first.bytes <= 1.5e6, `${first.bytes} bytes came before the first picture: ${first.files.join(' ')}`);
  check(!first.files.some((f) => f.startsWith('/sound/')), `sounds came before it: ${first.files.join(' ')}`);
  await page.waitForFunction(() => Module._rom_arrivals() === Module.quenoraLater.length, null, { timeout: 20000 });
  check(await page.evaluate(() => Module.quenoraLater.length) === 2, 'the page fetches no large sounds later');
});

await test('the page is an installable web app', async () => {
  const manifest = await page.evaluate(async () => (await fetch('quenora.webmanifest')).json());
  check(manifest.name === 'Quenora' && manifest.start_url === 'quenora.html', `manifest ${JSON.stringify(manifest)}`);
  // Chromium offers no installing in a private window, which a test's context is: a browser
  // with a profile of its own.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quenora-profile-'));
  const kept = await chromium.launchPersistentContext(profile, {
    executablePath: browserPath, args: ['--no-sandbox', '--enable-unsafe-swiftshader'] });
  try {
    const other = kept.pages()[0] || await kept.newPage();
    await other.goto(`${origin}/quenora.html`);
    await other.waitForFunction(() => typeof Module !== 'undefined' && Module.quenoraFirstPicture,
                                null, { timeout: 30000 });
    await other.evaluate(() => navigator.serviceWorker.ready);
    const cdp = await kept.newCDPSession(other);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    check(installabilityErrors.length === 0,
          `Chromium would not install it: ${installabilityErrors.map((e) => e.errorId).join(', ')}`);
  } finally {
    await kept.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
});

await test('the page links its licence and its libraries\' notices, served beside it', async () => {
  for (const [link, words] of [['LICENSE.txt', ['GNU GENERAL PUBLIC LICENSE', 'Version 3']],
                               ['THIRD-PARTY-NOTICES.txt', ['SDL2', 'libpng', 'zlib', 'libmad', 'pixman', 'libsoxr']]]) {
    check(await page.isVisible(`#bar a[href="${link}"]`), `no link to ${link}`);
    const text = await page.evaluate(async (l) => (await fetch(l)).text(), link);
    for (const w of words) check(text.includes(w), `${link} does not name ${w}`);
  }
});

await test('the title equals the desktop golden title frame', async () => {
  const shown = await picture();
  const golden = await page.evaluate(async () => {
    const bitmap = await createImageBitmap(await (await fetch('/golden/title.png')).blob());
    const c = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    c.drawImage(bitmap, 0, 0);
    const d = c.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const px = [];
    for (let i = 0; i < d.length; i += 4) px.push((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    return { w: bitmap.width, h: bitmap.height, px };
  });
  check(shown.w === golden.w && shown.h === golden.h, `size ${shown.w}x${shown.h}`);
  // The WebAssembly build rounds a few blended channels one level away from the desktop's
  // (3 pixels of the title's text); anything more is a fault.
  const channels = (v) => [v >> 16, (v >> 8) & 255, v & 255];
  const far = shown.px.findIndex((v, i) => {
    const a = channels(v), b = channels(golden.px[i]);
    return a.some((c, k) => Math.abs(c - b[k]) > 1);
  });
  check(far < 0, `the pixel at (${far % shown.w}, ${Math.floor(far / shown.w)}) is ` +
                 `${(shown.px[far] >>> 0).toString(16)}, not ${(golden.px[far] >>> 0).toString(16)}`);
  const n = differing(shown, golden);
  if (n) console.log(`# ${n} of ${shown.w * shown.h} pixels one level off`);
});

await test('a key press starts the sound', async () => {
  await page.keyboard.press('Shift');
  await page.waitForFunction(() => Module.soundStarted(), null, { timeout: 5000 });
  const t0 = await page.evaluate(() => Module.SDL2.audioContext.currentTime);
  await page.waitForTimeout(300);
  const t1 = await page.evaluate(() => Module.SDL2.audioContext.currentTime);
  check(t1 > t0, 'the sound clock stands still');
});

let playing;
await test('Enter starts level 0, and the arrow keys steer the ball', async () => {
  const title = await picture();
  await press('Enter', 90); // the level's banner
  playing = await picture();
  check(differing(playing, title) > 1000, 'Enter did not leave the title');
  await page.keyboard.down('ArrowLeft');
  await waitFrames(40);
  await page.keyboard.up('ArrowLeft');
  const left = await picture();
  await page.keyboard.down('ArrowRight');
  await waitFrames(80);
  await page.keyboard.up('ArrowRight');
  const right = await picture();
  check(differing(left, playing) > 0 && differing(right, left) > 0, 'the ball did not move');
});

// A game controller as the browser offers one (the Gamepad API, which SDL's joystick code for
// the browser reads): a pad of the standard mapping, plugged in once the title shows, on a page
// of its own. Its A starts level 0, its d-pad and its left stick steer the ball, its START opens
// the in-game menu.
await test('a standard gamepad starts level 0, steers the ball and opens the menu with START', async () => {
  const padContext = await browser.newContext({ viewport: { width: 1024, height: 800 } });
  try {
    // The pad as navigator.getGamepads() gives it: the standard mapping's 17 buttons (0 A,
    // 9 START, 14 the d-pad's left) and 4 axes (0 the left stick across).
    await padContext.addInitScript(() => {
      const pad = { id: 'Quenora test pad (STANDARD GAMEPAD)', index: 0, mapping: 'standard', connected: true,
                    timestamp: 0, axes: [0, 0, 0, 0],
                    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
      let plugged = false;
      Object.defineProperty(Navigator.prototype, 'getGamepads',
                            { configurable: true, value: () => [plugged ? pad : null, null, null, null] });
      const changed = () => { pad.timestamp = performance.now(); };
      window.quenoraPad = {
        plug() {
          plugged = true;
          changed();
          const e = new Event('gamepadconnected');
          Object.defineProperty(e, 'gamepad', { value: pad });
          window.dispatchEvent(e);
        },
        button(i, down) { pad.buttons[i] = { pressed: down, touched: down, value: down ? 1 : 0 }; changed(); },
        axis(i, value) { pad.axes[i] = value; changed(); },
      };
    });
    const p = await padContext.newPage();
    const padProblems = [];
    p.on('console', (m) => { if (isProblem(m)) padProblems.push(`${m.type()}: ${m.text()}`); });
    p.on('pageerror', (e) => padProblems.push(String(e)));
    const shown = () => p.evaluate(() => Module._quenora_web_frames());
    const wait = async (n) => {
      await p.waitForFunction((until) => Module._quenora_web_frames() >= until, (await shown()) + n,
                              { timeout: 20000, polling: 20 });
    };
    const shot = () => p.evaluate(() => {
      const at = Module._quenora_web_picture() >> 2;
      const w = Module._quenora_web_picture_width(), h = Module._quenora_web_picture_height();
      return { w, h, px: Array.from(HEAPU32.subarray(at, at + w * h), (v) => v & 0xffffff) };
    });
    const pad = (method, ...args) => p.evaluate(([m, a]) => window.quenoraPad[m](...a), [method, args]);
    const hold = async (button, n) => { await pad('button', button, true); await wait(n); await pad('button', button, false); };
    // The columns where two pictures differ, right of the lives and the counter.
    const changedColumns = (a, b) => {
      let min = a.w, max = -1;
      a.px.forEach((v, i) => {
        const x = i % a.w;
        if (v !== b.px[i] && x >= a.w * 0.3) { min = Math.min(min, x); max = Math.max(max, x); }
      });
      return { min, max };
    };

    await p.goto(`${origin}/quenora.html`);
    await p.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= 5,
                            null, { timeout: 30000 });
    await pad('plug');
    await wait(3);
    await hold(0, 3);
    await wait(90); // the level's banner
    check(await p.evaluate(() => Module._quenora_web_level()) === 0, 'its A did not start level 0');
    // Left alone, the ball of level 0 bounces up and down in one column.
    const a = await shot();
    await wait(20);
    const b = await shot();
    const still = changedColumns(a, b);
    check(still.max >= still.min && still.max - still.min < 40, `the ball moves across by itself (${still.min}..${still.max})`);
    await hold(14, 20);
    const left = await shot();
    const wentLeft = changedColumns(b, left);
    check(wentLeft.min < still.min - 10, `its d-pad did not steer the ball left (${wentLeft.min}, from ${still.min})`);
    await pad('axis', 0, 1);
    await wait(40);
    await pad('axis', 0, 0);
    const right = await shot();
    const wentRight = changedColumns(left, right);
    check(wentRight.max > still.max + 10, `its stick did not steer the ball right (${wentRight.max}, from ${still.max})`);
    // The in-game menu is written on black, over the blue field.
    const black = (s) => s.px.filter((v) => v === 0).length / s.px.length;
    check(black(right) < 0.7, 'the field is not shown');
    await hold(9, 3);
    await wait(3);
    check(black(await shot()) > 0.9, 'its START did not open the in-game menu');
    check(padProblems.length === 0, `console: ${padProblems.join(' | ')}`);
  } finally {
    await padContext.close();
  }
});

// A sharp screen: at device pixel ratios 1, 2 and 3, in a laptop's window and a phone's
// portrait viewport, and a window smaller than the picture, each page on a fresh context. The
// canvas holds at most the pixels of its box on the page, at the picture's shape (a whole
// multiple of the picture where one fits), and level 0 plays as many frames a second as at
// ratio 1: one frame is one step of the game, so a slower page is a slower ball. The browser
// runs on two cores where taskset can pin it, as a small machine would; the frames a second
// measured are printed.
await test('at device pixel ratios 1, 2 and 3 the canvas holds no more pixels than its box shows, and the ball keeps its speed', async () => {
  const pinned = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'quenora-pinned-')), 'chromium');
  const pin = fs.existsSync('/usr/bin/taskset') && os.cpus().length >= 2;
  if (pin) fs.writeFileSync(pinned, `#!/bin/sh\nexec taskset -c 0,1 '${browserPath}' "$@"\n`, { mode: 0o755 });
  const small = await chromium.launch({ executablePath: pin ? pinned : browserPath,
                                        args: ['--no-sandbox', '--enable-unsafe-swiftshader'] });
  const rates = [], faults = [];
  try {
    for (const [width, height, ratio] of [[1280, 800, 1], [1280, 800, 2], [1280, 800, 3],
                                          [412, 915, 2.625], [390, 844, 3], [480, 400, 1]]) {
      const what = `${width}x${height} at ratio ${ratio}`;
      const context = await small.newContext({ viewport: { width, height }, deviceScaleFactor: ratio,
                                               serviceWorkers: 'block' });
      try {
        const p = await context.newPage();
        const shown = (n) => p.waitForFunction((n) => typeof Module !== 'undefined' && Module.calledRun &&
                                               Module._quenora_web_frames() >= n, n, { timeout: 30000, polling: 20 });
        await p.goto(`${origin}/quenora.html`);
        await shown(10);
        await p.keyboard.press('Enter');
        await shown(110); // past level 0's banner
        check(await p.evaluate(() => Module._quenora_web_level()) === 0, `${what}: level 0 is not in play`);
        const rate = await p.evaluate(async () => {
          const f0 = Module._quenora_web_frames(), t0 = performance.now();
          await new Promise((done) => setTimeout(done, 2000));
          return (Module._quenora_web_frames() - f0) * 1000 / (performance.now() - t0);
        });
        rates.push([what, rate]);
        const c = await p.evaluate(() => {
          const canvas = document.getElementById('canvas'), box = canvas.getBoundingClientRect();
          Module._quenora_web_picture();
          return { w: canvas.width, h: canvas.height, boxW: box.width * devicePixelRatio, boxH: box.height * devicePixelRatio,
                   pw: Module._quenora_web_picture_width(), ph: Module._quenora_web_picture_height() };
        });
        const sizes = `canvas ${c.w}x${c.h} in a box of ${c.boxW.toFixed(1)}x${c.boxH.toFixed(1)} pixels`;
        console.log(`# ${what}: ${sizes}, ${rate.toFixed(1)} frames a second`);
        if (c.w > c.boxW + 0.01 || c.h > c.boxH + 0.01 || c.w * c.ph !== c.h * c.pw) faults.push(`${what}: ${sizes}`);
        else if (c.boxW >= c.pw && c.boxH >= c.ph &&
                 !(c.w % c.pw === 0 && c.h % c.ph === 0 && c.w / c.pw === c.h / c.ph))
          faults.push(`${what}: ${sizes}, not a whole multiple of the ${c.pw}x${c.ph} picture`);
      } finally {
        await context.close();
      }
    }
  } finally {
    await small.close();
    fs.rmSync(path.dirname(pinned), { recursive: true, force: true });
  }
  console.log(`# frames a second measured with Chromium ${pin ? 'pinned to cores 0 and 1' : 'on all cores (no taskset)'}`);
  const [, one] = rates[0];
  for (const [what, rate] of rates.slice(1))
    if (rate < 0.8 * one) faults.push(`${what} plays ${rate.toFixed(1)} frames a second, ${one.toFixed(1)} at ratio 1`);
  check(faults.length === 0, faults.join('; '));
});

// The page on every screen: two phones in portrait and on their side, a laptop's window and a
// large screen, at the title and in the editor, each on a fresh context. Nothing is wider than
// the window, each button and the status line is inside it, a finger's buttons are 44 points
// tall, and the canvas's box keeps its size over the load (the layout shift, printed, stays
// under 0.05). The pictures go to BUILD_DIR/layout-shots, level 0 on each screen with them.
await test('the page fits every screen, phones to a large one, and does not move as it loads', async () => {
  const shots = path.join(buildDir, 'layout-shots');
  fs.mkdirSync(shots, { recursive: true });
  const screens = [['Pixel 7', devices['Pixel 7']], ['Pixel 7 landscape', devices['Pixel 7 landscape']],
                   ['iPhone 13', devices['iPhone 13']], ['iPhone 13 landscape', devices['iPhone 13 landscape']],
                   ['1280x800', { viewport: { width: 1280, height: 800 } }],
                   ['2560x1440', { viewport: { width: 2560, height: 1440 } }]];
  const faults = [];
  for (const [name, descriptor] of screens) {
    for (const hash of ['', '#edit']) {
      const what = `${name}${hash}`;
      const context = await browser.newContext({ ...descriptor, serviceWorkers: 'block' });
      try {
        const p = await context.newPage();
        await p.addInitScript(() => {
          window.quenoraShift = 0;
          new PerformanceObserver((list) => {
            for (const e of list.getEntries()) if (!e.hadRecentInput) window.quenoraShift += e.value;
          }).observe({ type: 'layout-shift', buffered: true });
        });
        const shown = (n) => p.waitForFunction((n) => typeof Module !== 'undefined' && Module.calledRun &&
                                               Module._quenora_web_frames() >= n, n, { timeout: 30000, polling: 20 });
        // The WebAssembly held back, as a slow connection would: the loading line shows, centred.
        let release;
        const held = new Promise((done) => { release = done; });
        await context.route('**/quenora.wasm', async (route) => { await held; await route.continue(); });
        await p.goto(`${origin}/quenora.html${hash}`, { waitUntil: 'domcontentloaded' });
        const loading = await p.evaluate(() => {
          if (!document.getElementById('loading')) return { shown: false };
          const r = document.getElementById('loading').getBoundingClientRect();
          const c = document.getElementById('canvas').getBoundingClientRect();
          return { text: document.getElementById('loading').textContent,
                   shown: r.height > 0 && r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth,
                   centred: Math.abs((r.top + r.bottom) / 2 - (c.top + c.bottom) / 2) < r.height };
        });
        release();
        if (!loading.shown || !loading.centred)
          faults.push(`${what}: the loading line is not shown at the canvas's middle`);
        await shown(30);
        if (!await p.evaluate(() => (document.getElementById('loading') || {}).hidden !== false))
          faults.push(`${what}: the loading line stays over the game`);
        const m = await p.evaluate(() => {
          const inside = (e) => {
            const r = e.getBoundingClientRect();
            return r.width > 0 && r.height > 0 && r.left >= 0 && r.top >= 0 &&
                   r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5;
          };
          const shown = Array.from(document.querySelectorAll('#bar button, #bar a')).filter((e) => !e.hidden);
          return { wide: document.documentElement.scrollWidth, innerWidth,
                   outside: shown.concat([document.getElementById('status')]).filter((e) => !inside(e))
                     .map((e) => e.id || e.textContent),
                   short: shown.filter((e) => e.tagName === 'BUTTON' && e.getBoundingClientRect().height < 44)
                     .map((e) => `${e.id} ${e.getBoundingClientRect().height.toFixed(0)}px`),
                   shift: window.quenoraShift };
        });
        console.log(`# ${what}: document ${m.wide} wide on a screen ${descriptor.viewport.width} wide, layout shift ${m.shift.toFixed(3)}`);
        // A phone's browser widens its window to a wider document, so the screen's width counts.
        const screenWidth = Math.min(m.innerWidth, descriptor.viewport.width);
        if (m.wide > screenWidth) faults.push(`${what}: the document is ${m.wide} wide on a screen ${screenWidth} wide`);
        if (m.outside.length) faults.push(`${what}: outside the window: ${m.outside.join(', ')}`);
        if (descriptor.hasTouch && m.short.length) faults.push(`${what}: under 44px: ${m.short.join(', ')}`);
        if (m.shift >= 0.05) faults.push(`${what}: layout shift ${m.shift.toFixed(3)}`);
        const file = what.replace(/[^A-Za-z0-9]+/g, '-');
        await p.screenshot({ path: path.join(shots, `${file}.png`) });
        if (hash) {
          // Copy link's line, the page's longest, is cut in its own box: nothing moves.
          const places = () => p.evaluate(() => Array.from(document.querySelectorAll('#bar, #bar button, #bar a, canvas'),
            (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height].join(); }).join(' '));
          const before = await places();
          await p.$eval('#link', (b) => b.click());
          await p.waitForFunction(() => /#play=/.test(document.getElementById('status').textContent));
          if (await places() !== before) faults.push(`${what}: Copy link's line moved the bar`);
          await p.screenshot({ path: path.join(shots, `${file}-link.png`) });
        }
        if (!hash && descriptor.hasTouch) {
          await p.keyboard.press('Enter');
          await shown(130); // past level 0's banner
          await p.screenshot({ path: path.join(shots, `${file}-level0.png`) });
        }
      } finally {
        await context.close();
      }
    }
  }
  console.log(`# the page on each screen: ${shots}`);
  check(faults.length === 0, faults.join('; '));
});

// A page of its own on a fresh context (no service worker), at DESCRIPTOR's screen and opened at
// HASH once the game runs: its console's problems, the game's frames and its picture.
async function pageOfItsOwn(descriptor = { viewport: { width: 1280, height: 800 } }, hash = '') {
  const ctx = await browser.newContext({ ...descriptor, serviceWorkers: 'block' });
  const p = await ctx.newPage();
  const errors = [];
  p.on('console', (m) => { if (isProblem(m)) errors.push(`${m.type()}: ${m.text()}`); });
  p.on('pageerror', (e) => errors.push(String(e)));
  const started = () => p.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun &&
                                          Module._quenora_web_frames() >= 5, null, { timeout: 30000 });
  const after = async (n) => {
    const from = await p.evaluate(() => Module._quenora_web_frames());
    await p.waitForFunction((n) => Module._quenora_web_frames() >= n, from + n, { timeout: 20000, polling: 20 });
  };
  const shot = () => p.evaluate(() => {
    const at = Module._quenora_web_picture() >> 2;
    const w = Module._quenora_web_picture_width(), h = Module._quenora_web_picture_height();
    return { w, h, px: Array.from(HEAPU32.subarray(at, at + w * h), (v) => v & 0xffffff) };
  });
  const inPlay = () => p.evaluate(() => Module._quenora_web_level());
  // The focused element, by its id or its text.
  const focused = () => p.evaluate(() => document.activeElement.id || document.activeElement.textContent.trim());
  await p.goto(`${origin}/quenora.html${hash}`);
  await started();
  return { ctx, p, errors, started, after, shot, inPlay, focused };
}

// What axe-core and a screen reader find on the page, on a laptop's window and a phone, at the
// title and in the editor: no serious or critical fault (the count of each impact is printed),
// a heading, every part of the page in a landmark, the canvas named with its keys' help as its
// description, and the status line said as it changes.
await test('axe-core finds no serious or critical fault on the title and in the editor, and a screen reader finds the game, its keys and the status line', async () => {
  const axeScript = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
  const faults = [];
  for (const [name, descriptor] of [['1280x800', { viewport: { width: 1280, height: 800 } }], ['Pixel 7', devices['Pixel 7']]]) {
    for (const hash of ['', '#edit']) {
      const what = `${name}${hash}`;
      const { ctx, p, errors } = await pageOfItsOwn(descriptor, hash);
      try {
        await p.addScriptTag({ path: axeScript });
        const violations = await p.evaluate(async () => (await axe.run()).violations.map(
          (v) => ({ id: v.id, impact: v.impact, at: v.nodes.map((n) => n.target.join(' ')).join(', ') })));
        const count = (impact) => violations.filter((v) => v.impact === impact).length;
        console.log(`# axe-core on ${what}: ${['critical', 'serious', 'moderate', 'minor'].map((i) => `${count(i)} ${i}`).join(', ')}` +
                    (violations.length ? ` (${violations.map((v) => `${v.id} at ${v.at}`).join('; ')})` : ''));
        // Besides the serious ones: the page's structure (its main part, its heading, nothing
        // outside a landmark), which axe counts as moderate.
        for (const v of violations)
          if (['critical', 'serious'].includes(v.impact) || ['landmark-one-main', 'page-has-heading-one', 'region'].includes(v.id))
            faults.push(`${what}: ${v.impact} ${v.id} at ${v.at}`);
        // The browser's accessibility tree, as a screen reader reads it.
        const cdp = await ctx.newCDPSession(p);
        const { root } = await cdp.send('DOM.getDocument');
        const node = async (selector) => {
          const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
          if (!nodeId) return null;
          const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
          const n = nodes[0];
          return { role: n.role?.value, name: n.name?.value || '', description: n.description?.value || '' };
        };
        const game = await node('canvas');
        if (!game || !game.name.includes('Quenora') || !/Arrows.*steer/.test(game.description) || !/Tab/.test(game.description))
          faults.push(`${what}: the canvas reads as ${JSON.stringify(game)}`);
        const status = await node('#status');
        if (!status || status.role !== 'status') faults.push(`${what}: the status line reads as ${JSON.stringify(status)}`);
        if (!await p.evaluate(() => !!document.getElementById('canvas').closest('main')))
          faults.push(`${what}: the canvas is not in the page's main part`);
        if (errors.length) faults.push(`${what}: console: ${errors.join(' | ')}`);
      } finally {
        await ctx.close();
      }
    }
  }
  check(faults.length === 0, faults.join('; '));
});

// The keyboard on the page: from the canvas, Tab goes through the bar's buttons and links in
// their order, and Shift+Tab back; Escape on any of them gives the game the keys again. The
// game's keys typed on a focused button are the button's: on the title, arrows and letters do
// not move the menu's cursor from "1 Player", and Enter works the button without starting the
// game; in the editor a letter typed on a button chooses no block, and typed in the game does.
// In fullscreen, where the bar is out of sight, Tab stays on the canvas.
await test('Tab goes from the canvas through the bar in order and Escape comes back to the game; a focused button\'s keys stay off the game', async () => {
  for (const hash of ['', '#edit']) {
    const { ctx, p, errors, after, shot, inPlay, focused } = await pageOfItsOwn(undefined, hash);
    try {
      const order = await p.evaluate(() => Array.from(document.querySelectorAll('#bar button, #bar a'))
        .filter((e) => e.getClientRects().length).map((e) => e.id || e.textContent.trim()));
      check(order.length >= (hash ? 7 : 6), `${hash}: the bar shows ${order.join(', ')}`);
      check(await focused() === 'canvas', `${hash}: the page starts with ${await focused()} focused, not the game`);
      const forth = [], back = [];
      for (let i = 0; i < order.length; i++) { await p.keyboard.press('Tab'); forth.push(await focused()); }
      for (let i = 0; i < order.length; i++) { await p.keyboard.press('Shift+Tab'); back.push(await focused()); }
      check(forth.join(' ') === order.join(' '), `${hash}: Tab went to ${forth.join(', ')}, not ${order.join(', ')}`);
      check(back.join(' ') === [...order.slice(0, -1).reverse(), 'canvas'].join(' '), `${hash}: Shift+Tab went back to ${back.join(', ')}`);
      for (const at of order) {
        await p.focus(`#bar ${/^[a-z]+$/.test(at) ? `#${at}` : `a:text-is("${at}")`}`);
        await p.keyboard.press('Escape');
        check(await focused() === 'canvas', `${hash}: Escape on ${at} left ${await focused()} focused`);
      }
      if (hash) {
        // The editor's letters choose a block: X, the skull, typed on a button, does not; typed
        // in the game it does, and Enter then puts a skull where the first Enter put the block
        // chosen before.
        const edited = () => p.evaluate(() => Module.UTF8ToString(Module._quenora_web_edited_level()));
        const empty = await edited();
        await p.focus('#marks');
        await p.keyboard.press('X');
        await after(3);
        await p.keyboard.press('Escape');
        await p.keyboard.press('Enter');
        await after(5);
        const placed = await edited();
        await p.keyboard.press('X');
        await after(3);
        await p.keyboard.press('Enter');
        await after(5);
        check(placed !== empty, 'Enter in the editor placed nothing');
        check(await edited() !== placed, 'X typed on a button chose the skull, or X typed in the editor did not');
        check(errors.length === 0, `${hash}: console: ${errors.join(' | ')}`);
        continue;
      }
      const title = await shot();
      await p.keyboard.press('Tab');
      await p.keyboard.press('Tab');
      check(await focused() === 'marks', `the second Tab went to ${await focused()}`);
      for (const key of ['ArrowDown', 'ArrowDown', 'x', 'Backspace', 'Enter']) {
        await p.keyboard.press(key);
        await after(3);
      }
      await after(10);
      check(await p.getAttribute('#marks', 'aria-pressed') === 'true', 'Enter on Colour marks did not turn them on');
      check(await focused() === 'marks', `after Enter on Colour marks ${await focused()} has the focus`);
      check(await inPlay() === -1, `Enter on Colour marks started level ${await inPlay()}`);
      check(differing(await shot(), title) === 0, 'the keys on the button moved the title\'s menu');
      await p.keyboard.press('Escape');
      check(await focused() === 'canvas', `Escape left ${await focused()} focused`);
      await p.keyboard.press('Enter');
      await after(90);
      check(await inPlay() === 0, `Enter back in the game started ${await inPlay()}, not level 0 from "1 Player"`);
      // In fullscreen the canvas is all there is: Tab stays with the game.
      await p.click('#full');
      await p.waitForFunction(() => document.fullscreenElement === document.getElementById('canvas'));
      await p.keyboard.press('Tab');
      check(await focused() === 'canvas', `Tab in fullscreen went to ${await focused()}`);
      await p.evaluate(() => document.exitFullscreen());
      check(errors.length === 0, `console: ${errors.join(' | ')}`);
    } finally {
      await ctx.close();
    }
  }
});

// "Level editor" leaves the game for the editor: on the title at once; during a game the page
// asks first, in a dialog of its own worked with the mouse or the keys (Escape is "Keep
// playing"), and keeping on plays the same game on.
await test('"Level editor" during a game asks first: "Keep playing" plays on, "Open the editor" opens it; on the title it opens at once', async () => {
  const { ctx, p, errors, started, after, inPlay, focused } = await pageOfItsOwn();
  try {
    const asking = () => p.evaluate(() => !!document.querySelector('dialog[open]'));
    const openEditor = async (how) => {
      const reloaded = p.waitForEvent('load', { timeout: 30000 });
      await how();
      await reloaded;
      await started();
      check(await p.evaluate(() => location.hash) === '#edit' &&
            (await p.evaluate(() => Module.UTF8ToString(Module._quenora_web_edited_level()))).startsWith('Q1-'),
            'the editor did not open');
    };
    await openEditor(() => p.click('#editor'));
    await p.goto('about:blank');
    await p.goto(`${origin}/quenora.html`);
    await started();
    await p.keyboard.press('Enter');
    await after(90);
    check(await inPlay() === 0, `level ${await inPlay()} in play`);
    await p.click('#editor');
    check(await asking(), 'the page did not ask');
    const dialog = await p.evaluate(() => {
      const d = document.querySelector('dialog[open]');
      return { text: d.textContent.replace(/\s+/g, ' ').trim(), focused: document.activeElement.textContent.trim() };
    });
    check(dialog.text.includes('Leave the game for the editor? The game under way is lost.'), `the dialog says "${dialog.text}"`);
    check(dialog.focused === 'Keep playing', `${dialog.focused} has the focus, not Keep playing`);
    await p.screenshot({ path: path.join(os.tmpdir(), 'quenora-leave-for-the-editor.png') });
    await p.click('dialog button:text-is("Keep playing")');
    const frame = await p.evaluate(() => Module._quenora_web_frames());
    await after(30);
    check(!await asking() && await inPlay() === 0 && await focused() === 'canvas' &&
          await p.evaluate(() => location.hash) === '', 'Keep playing did not give the game back');
    // The keys: Tab to the button, Enter asks, Escape keeps playing; then Open the editor.
    for (let i = 0; i < 4; i++) await p.keyboard.press('Tab');
    check(await focused() === 'editor', `four Tabs went to ${await focused()}`);
    await p.keyboard.press('Enter');
    check(await asking(), 'Enter on the button did not ask');
    await p.keyboard.press('Escape');
    await after(10);
    check(!await asking() && await inPlay() === 0 && await focused() === 'canvas', 'Escape did not keep playing');
    check(await p.evaluate(() => Module._quenora_web_frames()) > frame + 30, 'the game stood still');
    await p.focus('#editor');
    await p.keyboard.press('Enter');
    await p.keyboard.press('Shift+Tab');
    check(await focused() === 'Open the editor', `Shift+Tab went to ${await focused()}`);
    await openEditor(() => p.keyboard.press('Enter'));
    check(errors.length === 0, `console: ${errors.join(' | ')}`);
  } finally {
    await ctx.close();
  }
});

await test('a saved game survives a reload', async () => {
  // The in-game menu: to its top, down to "Save Game", then the first slot.
  await press('Escape');
  for (let i = 0; i < 6; i++) await press('ArrowUp');
  for (let i = 0; i < 6; i++) await press('ArrowDown');
  await press('Enter');
  await press('ArrowDown');
  const before = await stores();
  await press('Enter', 10);
  await waitStored(before);
  await reload();
  const saved = await page.evaluate(() => {
    try { return Array.from(FS.readFile(Module.quenoraCardDir + '/quenora.sav').subarray(0, 40)); }
    catch (e) { return null; }
  });
  check(saved !== null, 'no save file after the reload');
  // Five big-endian levels, then five lives: a slot with lives is a saved game.
  const lives = [0, 1, 2, 3, 4].map((s) => saved[20 + 4 * s + 3]);
  check(lives.some((l) => l > 0), `no slot holds a game (lives ${lives.join(',')})`);
});

await test('after the first visit the page plays offline: title, sounds, levels, the saved game and the editor\'s verdict', async () => {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.context().setOffline(true);
  try {
    await reload();
    check(await page.evaluate(() => !!navigator.serviceWorker.controller), 'no service worker serves the page');
    await page.waitForFunction(() => Module._rom_arrivals() === 2, null, { timeout: 20000 });
    const saved = await page.evaluate(() => {
      try { return FS.readFile(Module.quenoraCardDir + '/quenora.sav').length; } catch (e) { return 0; }
    });
    check(saved > 0, 'the saved game is gone');
    await press('Enter', 90);
    check(await level() === 0, `level ${await level()} in play offline`);
    const start = await picture();
    await waitFrames(30);
    check(differing(await picture(), start) > 0, 'the ball does not move');
    // The editor's verdict comes from its worker, which the service worker serves too.
    const lines = verdictsOn(page);
    await open(`#edit=${levelCode(3)}`);
    await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= 5,
                               null, { timeout: 30000 });
    const { line } = await verdictIn(page, lines, 0, 60000);
    check(line === desktopVerdict(3).line, `the verdict on level 3 offline: "${line}", not "${desktopVerdict(3).line}"`);
    await open('');
    await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= 5,
                               null, { timeout: 30000 });
    check(problems.length === 0, `console: ${problems.join(' | ')}`);
  } finally {
    await page.context().setOffline(false);
  }
  await reload();
});

await test('the Colour marks button and F6 turn the marks, and the settings file keeps them', async () => {
  check(await marksOn() === 0 && await marksPressed() === 'false', 'the marks are on before asked for');
  await press('Enter', 90); // level 0, past its banner
  const plain = await picture();
  let before = await stores();
  await page.click('#marks');
  await waitFrames(3);
  // Every coloured block takes its mark and the ball's badge shows; the ball alone moves little.
  check(await marksOn() === 1 && await marksPressed() === 'true', 'the button did not turn them on');
  check(differing(await picture(), plain) > 1500, 'the picture shows no marks');
  await waitStored(before);
  check(await setting('colour-marks') === 'colour-marks = yes', 'the settings file did not keep them');
  await press('F6');
  check(await marksOn() === 0 && await marksPressed() === 'false', 'F6 did not turn them off');
  before = await stores();
  await page.click('#marks');
  await waitFrames(3);
  await waitStored(before);
  await reload();
  check(await marksOn() === 1 && await marksPressed() === 'true', 'after a reload the marks are off');
  check(problems.length === 0, `console: ${problems.join(' | ')}`);
});

await test('the Speed button and F5 cycle the speed, and a reload keeps it', async () => {
  const speed = () => page.evaluate(() =>
    Module.quenoraSetting('speed'));
  const shown = () => page.textContent('#speed');
  check(await speed() === 100 && await shown() === 'Speed 100%', `the speed starts at ${await speed()}%`);
  await page.click('#speed');
  await waitFrames(3);
  check(await speed() === 75 && await shown() === 'Speed 75%', `the button set ${await speed()}% (${await shown()})`);
  // F5 is the game's, not the browser's reload.
  await page.evaluate(() => { window.quenoraNotReloaded = true; });
  const before = await stores();
  await press('F5');
  check(await page.evaluate(() => window.quenoraNotReloaded === true), 'F5 reloaded the page');
  check(await speed() === 50 && await shown() === 'Speed 50%', `F5 set ${await speed()}% (${await shown()})`);
  await waitStored(before);
  check(await setting('speed') === 'speed = 50', `the settings file has "${await setting('speed')}"`);
  await reload();
  check(await speed() === 50 && await shown() === 'Speed 50%', `after a reload: ${await speed()}% (${await shown()})`);
  check(await marksOn() === 1, 'the colour marks were lost with this reload');
  await page.click('#speed');
  await waitFrames(3);
  check(await speed() === 100 && await shown() === 'Speed 100%', `after 50% came ${await speed()}%`);
});

await test('the Colour marks choice the page once kept itself goes into the settings file', async () => {
  let before = await stores();
  await page.click('#marks');
  await waitFrames(3);
  await waitStored(before);
  check(await marksOn() === 0, 'the button did not turn the marks off');
  await page.evaluate(() => localStorage.setItem('quenora.colour-marks', 'yes'));
  await reload();
  check(await marksOn() === 1 && await marksPressed() === 'true', 'the page\'s choice was not taken');
  check(await page.evaluate(() => localStorage.getItem('quenora.colour-marks')) === null,
        'the page still keeps its own choice');
  await waitFrames(3);
  check(await setting('colour-marks') === 'colour-marks = yes', 'the settings file did not take it over');
  check(problems.length === 0, `console: ${problems.join(' | ')}`);
});

// A first visit on a browser of its own, counted at the server until the service worker has
// filled its cache: each file the page's script or the worker fetches (the WebAssembly, the
// large sounds, the rest of the worker's list) comes once, the worker taking what the page
// fetched whole; the browser's own requests (the page, its script, its icon), whose answers no
// script can read, come beside them. A file the page hands over that is not the build's (here
// the WebAssembly, spoilt on its way into the cache) the worker fetches again, and its cache
// holds every file at the build's size.
let firstVisitBytes = null;
await test('on a first visit no file is fetched twice by the page or its service worker, which keeps the build\'s files', async () => {
  const worker = fs.readFileSync(path.join(buildDir, 'sw.js'), 'utf8');
  const built = JSON.parse((worker.match(/const FILES = (\{.*\});/) || [, '{}'])[1]);
  for (const { spoilt, again } of [{ spoilt: null, again: [] },
                                   { spoilt: 'quenora.wasm', again: ['/quenora.wasm'] }]) {
    const fresh = await browser.newContext({ viewport: { width: 1024, height: 800 } });
    try {
      if (spoilt) {
        await fresh.addInitScript((name) => {
          const put = Cache.prototype.put;
          Cache.prototype.put = function (request, response) {
            if (String(request.url || request).endsWith(name))
              response = new Response(new Uint8Array(1000), { headers: response.headers });
            return put.call(this, request, response);
          };
        }, spoilt);
      }
      const other = await fresh.newPage();
      sent = new Map();
      await other.goto(`${origin}/quenora.html`);
      await other.waitForFunction(() => typeof Module !== 'undefined' && Module.quenoraFirstPicture &&
                                  Module._rom_arrivals() === Module.quenoraLater.length, null, { timeout: 30000 });
      await other.evaluate(() => navigator.serviceWorker.ready);
      const counted = new Map(sent);
      const bytes = [...counted.values()].reduce((n, e) => n + e.bytes, 0);
      const what = spoilt ? `with ${spoilt} spoilt` : 'plain';
      console.log(`# first visit (${what}): ${(bytes / 1e6).toFixed(2)} MB from the server: ` +
                  [...counted].map(([u, e]) => `${u} ${e.bytes}${e.dests.length > 1 ? ` (${e.dests.join(', ')})` : ''}`).join(', '));
      const twice = [...counted].filter(([, e]) => e.dests.filter((d) => d === 'empty').length > 1).map(([u]) => u);
      check(twice.join(' ') === again.join(' '), `${what}: fetched again: ${twice.join(' ') || 'nothing'}`);
      for (const f of ['quenora.wasm', 'sound/drift2005.mp3', 'sound/applause.mp3'])
        check(counted.get('/' + f)?.dests.length === (again.includes('/' + f) ? 2 : 1),
              `${what}: /${f} came ${counted.get('/' + f)?.dests.length || 0} times`);
      const kept = await other.evaluate(async (files) => {
        const names = (await caches.keys()).filter((n) => n.startsWith('quenora-'));
        const cache = await caches.open(names[0]);
        const wrong = [];
        for (const [f, [size]] of Object.entries(files)) {
          const hit = await cache.match(f);
          if (!hit || (await hit.arrayBuffer()).byteLength !== size) wrong.push(f);
        }
        return { names, wrong };
      }, built);
      check(kept.names.length === 1, `${what}: caches ${kept.names.join(' ')}`);
      check(Object.keys(built).length > 0 && kept.wrong.length === 0, `${what}: the cache lacks ${kept.wrong.join(' ')}`);
      if (!spoilt) firstVisitBytes = bytes;
      else {
        // A newer build's worker fills a cache of its own, and removes this one once it takes over.
        const version = worker.match(/const CACHE = 'quenora-' \+ "([0-9a-f]+)"/)[1];
        newerWorker = worker.replace(`"${version}"`, `"${'f'.repeat(16)}"`);
        try {
          await other.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
          await other.waitForFunction(async () => (await caches.keys()).filter((n) => n.startsWith('quenora-')).join() ===
                                      'quenora-ffffffffffffffff', null, { timeout: 20000, polling: 100 });
        } finally {
          newerWorker = null;
        }
      }
    } finally {
      await fresh.close();
    }
  }
});

async function open(hash) {
  await page.goto('about:blank');
  await page.goto(`${origin}/quenora.html${hash}`);
}

await test('a #play= link plays the coded level as level 34', async () => {
  await open(`#play=${levelCode(3)}`);
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= 5,
                             null, { timeout: 30000 });
  check(await level() === -1, 'the link did not start on the title');
  await press('Enter', 90);
  check(await level() === 34, `level ${await level()} in play`);
  const start = await picture();
  await waitFrames(30);
  check(differing(await picture(), start) > 0, 'the ball does not move');
  check(problems.length === 0, `console: ${problems.join(' | ')}`);
});

await test('a #edit= link opens the coded level in the editor, which play-tests it', async () => {
  await open(`#edit=${levelCode(3)}`);
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= 5,
                             null, { timeout: 30000 });
  check(await level() === -1, `level ${await level()} in play, not the editor`);
  const edited = await page.evaluate(() => Module.UTF8ToString(Module._quenora_web_edited_level()));
  check(edited.startsWith('Q1-'), `the editor tells no code: '${edited}'`);
  const file = zlib.inflateSync(Buffer.from(edited.slice(3), 'base64url'));
  check(file.equals(fs.readFileSync(path.join(goldenDir, '..', '..', 'levels', 'level3'))),
        'the editor holds another level than the link\'s');
  check(await page.isVisible('#link'), 'no Copy link button');
  // The menu (Escape), its second item: the play-test, in the real game, as level 34.
  await press('Escape', 5);
  await press('ArrowDown', 5);
  await press('Enter', 90);
  check(await level() === 34, `level ${await level()} in play after Play-test`);
  check(problems.length === 0, `console: ${problems.join(' | ')}`);
});

await test('a level saved in the editor is kept in the browser\'s storage as the player\'s level 34', async () => {
  await open(`#edit=${levelCode(3)}`);
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= 5,
                             null, { timeout: 30000 });
  // The menu (Escape), its fourth item: Save.
  await press('Escape', 5);
  for (let i = 0; i < 3; i++) await press('ArrowDown', 5);
  const before = await stores();
  await press('Enter', 5);
  await waitStored(before);
  await reload();
  const kept = await page.evaluate(() => {
    try { return Array.from(FS.readFile(Module.quenoraCardDir + '/levels/level34')); }
    catch (e) { return null; }
  });
  check(kept !== null, 'no levels/level34 after the reload');
  check(Buffer.from(kept).equals(fs.readFileSync(path.join(goldenDir, '..', '..', 'levels', 'level3'))),
        'levels/level34 is not the level saved');
});

// Links as people paste them: a bracket and a full stop after it (a chat's sentence), the
// browser's escapes, the code wrapped onto two lines (whose indent the browser keeps as %20).
async function playsAsLevel34(hash) {
  await open(hash);
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= 5,
                             null, { timeout: 30000 });
  check(await level() === -1, `${hash}: the link did not start on the title`);
  await press('Enter', 90);
  check(await level() === 34, `${hash}: level ${await level()} in play`);
}
await test('#play= links as people paste them play the coded level as level 34', async () => {
  const before = problems.length;
  const code = levelCode(3);
  await playsAsLevel34(`#play=${code}).`);
  await playsAsLevel34(`#play=${code.replaceAll('-', '%2D')}`);
  await playsAsLevel34(`#play=${code.slice(0, 40)}\n  ${code.slice(40)}`);
  await playsAsLevel34(`#play=${code.slice(0, 30)}%0D%0A${code.slice(30)}%20`);
  check(problems.length === before, `console: ${problems.slice(before).join(' | ')}`);
});

await test('#edit= links as people paste them open the coded level in the editor', async () => {
  const before = problems.length;
  const code = levelCode(3);
  for (const hash of [`#edit=${code.replaceAll('-', '%2D')}).`, `#edit=${code.slice(0, 40)}\n  ${code.slice(40)}`]) {
    await open(hash);
    await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= 5,
                               null, { timeout: 30000 });
    const edited = await page.evaluate(() => Module.UTF8ToString(Module._quenora_web_edited_level()));
    check(edited.startsWith('Q1-'), `${hash}: the editor tells no code: '${edited}'`);
    const file = zlib.inflateSync(Buffer.from(edited.slice(3), 'base64url'));
    check(file.equals(fs.readFileSync(path.join(goldenDir, '..', '..', 'levels', 'level3'))),
          `${hash}: the editor holds another level than the link's`);
  }
  check(problems.length === before, `console: ${problems.slice(before).join(' | ')}`);
});

// The editor's Copy code (Ctrl+C), Paste code (Ctrl+V, and the menu's item) and the page's
// Copy link, through the system clipboard where the page has its permissions, and through the
// box above the bar where it has no clipboard (a page over plain http from another host).
// CLIPBOARD: 'granted' (its permissions), 'none' (no navigator.clipboard) or 'refused' (the
// browser refuses each use).
async function inEditor(clipboard) {
  const ctx = await browser.newContext({ viewport: { width: 1024, height: 800 }, serviceWorkers: 'block' });
  if (clipboard === 'granted') await ctx.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
  else if (clipboard === 'none') await ctx.addInitScript(() => Object.defineProperty(Navigator.prototype, 'clipboard', { get: () => undefined }));
  else if (clipboard === 'refused') {
    await ctx.addInitScript(() => {
      const refuse = () => Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError'));
      Clipboard.prototype.writeText = refuse;
      Clipboard.prototype.readText = refuse;
    });
  }
  const p = await ctx.newPage();
  const errors = [];
  const said = []; // the editor's messages
  p.on('console', (m) => {
    if (isProblem(m)) errors.push(`${m.type()}: ${m.text()}`);
    if (/^Editor: (The|Paste)/.test(m.text())) said.push(m.text());
  });
  p.on('pageerror', (e) => errors.push(String(e)));
  await p.goto(`${origin}/quenora.html#edit=${levelCode(3)}`);
  const shown = () => p.evaluate(() => Module._quenora_web_frames());
  const after = async (n) => {
    const from = await shown();
    await p.waitForFunction((n) => Module._quenora_web_frames() >= n, from + n, { timeout: 20000, polling: 20 });
  };
  await p.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= 5,
                          null, { timeout: 30000 });
  const edited = () => p.evaluate(() => Module.UTF8ToString(Module._quenora_web_edited_level()));
  const key = async (k, n = 5) => { await p.keyboard.press(k); await after(n); };
  // Ctrl+C or Ctrl+V, pressed once, and the editor's answer to it.
  const ctrl = async (k) => {
    const before = said.length;
    await key(k);
    for (let i = 0; i < 50 && said.length === before; i++) await p.waitForTimeout(40);
  };
  // The browser's paste reads the clipboard on its own time: after a paste (the code BEFORE it
  // given), the level once it changed.
  const levelIs = async (nr, what, before) => {
    if (before) {
      await p.waitForFunction((was) => Module.UTF8ToString(Module._quenora_web_edited_level()) !== was, before,
                              { timeout: 5000, polling: 20 }).catch(() => {});
    }
    const code = await edited();
    check(code.startsWith('Q1-') && zlib.inflateSync(Buffer.from(code.slice(3), 'base64url')).equals(
      fs.readFileSync(path.join(goldenDir, '..', '..', 'levels', `level${nr}`))), `${what}: the editor holds another level than level ${nr}`);
  };
  return { ctx, p, errors, said, edited, key, ctrl, after, levelIs };
}
await test('the editor\'s Copy code, Paste code and the Copy link button use the system clipboard', async () => {
  const { ctx, p, errors, edited, key, ctrl, levelIs } = await inEditor('granted');
  try {
    await ctrl('Control+C');
    const code = await edited();
    check(await p.evaluate(() => navigator.clipboard.readText()) === code, 'Ctrl+C did not put the level\'s code on the clipboard');
    check(await p.isHidden('#clipbox'), 'the box shows though the code is on the clipboard');
    // A friend's code, as a chat's sentence holds it, pasted with Ctrl+V; then with the menu's item.
    // Each written, then read back: the browser's paste takes the clipboard's text once it is there.
    const onClipboard = (text) => p.evaluate((t) => navigator.clipboard.writeText(t).then(() => navigator.clipboard.readText()), text);
    check(await onClipboard(`here: ${levelCode(5)}.`) === `here: ${levelCode(5)}.`, 'the test\'s code is not on the clipboard');
    await ctrl('Control+V');
    await levelIs(5, 'Ctrl+V', code);
    check(await onClipboard(levelCode(7)) === levelCode(7), 'the test\'s second code is not on the clipboard');
    await key('Escape');
    for (let i = 0; i < 7; i++) await key('ArrowDown');
    const five = await edited();
    await key('Enter', 10);
    await levelIs(7, 'the menu\'s Paste code', five);
    check(await p.isHidden('#clipbox'), 'the paste box stays after the clipboard was read');
    await p.click('#link');
    await p.waitForFunction(() => document.getElementById('status').textContent.startsWith('Copied: '));
    const link = await p.evaluate(() => navigator.clipboard.readText());
    check(link === `${origin}/quenora.html#play=${await edited()}`, `Copy link put "${link}" on the clipboard`);
    check(errors.length === 0, `console: ${errors.join(' | ')}`);
  } finally {
    await ctx.close();
  }
});
await test('without a clipboard, the box shows the code and the link selected, and takes a paste', async () => {
  const { ctx, p, errors, edited, key, ctrl, levelIs } = await inEditor('none');
  try {
    await ctrl('Control+C');
    const code = await edited();
    const selected = () => p.evaluate(() => {
      const f = document.getElementById('clipfield');
      return document.activeElement === f && f.selectionStart === 0 && f.selectionEnd === f.value.length ? f.value : null;
    });
    check(await p.isVisible('#clipbox'), 'Ctrl+C showed no box');
    check(await selected() === code, `the box holds "${await selected()}" selected, not the level's code`);
    await p.screenshot({ path: path.join(os.tmpdir(), 'quenora-copy-box.png') });
    await p.keyboard.press('Escape');
    check(await p.isHidden('#clipbox') && await p.evaluate(() => document.activeElement.id) === 'canvas',
          'Escape did not close the box back to the game');
    // Escape on its Close button closes it as well.
    await ctrl('Control+C');
    await p.focus('#clipbox button');
    await p.keyboard.press('Escape');
    check(await p.isHidden('#clipbox') && await p.evaluate(() => document.activeElement.id) === 'canvas',
          'Escape on the box\'s Close button left the box open');
    await p.click('#link');
    check(await selected() === `${origin}/quenora.html#play=${code}`, 'Copy link showed no link selected in the box');
    await p.keyboard.press('Escape');
    // The menu's Paste code: the box takes the player's paste, which the editor pastes.
    await key('Escape');
    for (let i = 0; i < 7; i++) await key('ArrowDown');
    await key('Enter', 10);
    check(await p.isVisible('#clipbox') && await p.evaluate(() => document.activeElement.id) === 'clipfield',
          'Paste code showed no box to paste into');
    await p.screenshot({ path: path.join(os.tmpdir(), 'quenora-paste-box.png') });
    check(await edited() === code, 'the level changed before the paste');
    await p.evaluate((c) => {
      const data = new DataTransfer();
      data.setData('text/plain', c);
      document.getElementById('clipfield').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }, levelCode(5));
    await levelIs(5, 'the box\'s paste', code);
    check(await p.isHidden('#clipbox'), 'the box stays after the paste');
    check(errors.length === 0, `console: ${errors.join(' | ')}`);
  } finally {
    await ctx.close();
  }
});

await test('where the browser refuses the clipboard, the box shows the link, then the code, selected', async () => {
  const { ctx, p, errors, said, edited, ctrl } = await inEditor('refused');
  try {
    await p.click('#link');
    await p.waitForSelector('#clipbox', { state: 'visible' });
    const field = () => p.evaluate(() => {
      const f = document.getElementById('clipfield');
      return { active: document.activeElement === f, whole: f.selectionStart === 0 && f.selectionEnd === f.value.length, value: f.value };
    });
    const link = await field();
    check(link.active && link.whole && link.value === `${origin}/quenora.html#play=${await edited()}`,
          `after the refused Copy link the box holds ${JSON.stringify(link)}`);
    await p.keyboard.press('Escape');
    // The refusal stands: Ctrl+C shows the code in the box at once, as the editor then says.
    await ctrl('Control+C');
    await p.waitForFunction(() => document.activeElement.id === 'clipfield', null, { timeout: 5000 }).catch(() => {});
    const code = await field();
    check(code.active && code.whole && code.value === await edited(), `after a refused Ctrl+C the box holds ${JSON.stringify(code)}`);
    check(said.includes('Editor: The level\'s code is in the box below: copy it from there'),
          `the editor said: ${said.filter((l) => l.startsWith('Editor: The')).join(' | ')}`);
    check(errors.length === 0, `console: ${errors.join(' | ')}`);
  } finally {
    await ctx.close();
  }
});

// The editor's verdict on the page, searched in a Web Worker of its own: the desktop's line, the
// forgiveness included, and the route to watch, while the editor draws on. Prints the page's time
// and the desktop's on level 32, and the frames a second the editor drew while it searched.
await test('the editor\'s verdict on the page is the desktop\'s, forgiveness included, and its route plays', async () => {
  for (const nr of [3, 32]) {
    const ctx = await browser.newContext({ viewport: { width: 1024, height: 800 }, serviceWorkers: 'block' });
    try {
      const p = await ctx.newPage();
      const errors = [];
      p.on('pageerror', (e) => errors.push(String(e)));
      const lines = verdictsOn(p);
      await p.goto(`${origin}/quenora.html#edit=${levelCode(nr)}`);
      await p.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= 5,
                              null, { timeout: 30000 });
      const { line, seconds, fps } = await verdictIn(p, lines);
      const desktop = desktopVerdict(nr);
      check(line === desktop.line, `level ${nr}: the page says "${line}", the desktop "${desktop.line}"`);
      console.log(`# level ${nr}: the page's verdict in ${seconds.toFixed(1)} s (the desktop's in ` +
                  `${desktop.seconds === null ? '?' : desktop.seconds.toFixed(1)} s); the editor drew ` +
                  `${fps.toFixed(1)} frames a second while it searched`);
      if (nr === 3) {
        await p.screenshot({ path: path.join(os.tmpdir(), 'quenora-editor-verdict.png') });
        // The menu's Watch the route (its third item) plays the route the worker found in the
        // real game, as level 34.
        const said = [];
        p.on('console', (m) => said.push(m.text()));
        for (const k of ['Escape', 'ArrowDown', 'ArrowDown']) {
          const from = await p.evaluate(() => Module._quenora_web_frames());
          await p.keyboard.press(k);
          await p.waitForFunction((n) => Module._quenora_web_frames() >= n, from + 5, { timeout: 10000 });
        }
        // (The route's frames are not counted as the game's.)
        await p.keyboard.press('Enter');
        await p.waitForFunction(() => Module._quenora_web_level() === 34, null, { timeout: 10000 });
        check(said.includes('Editor: watching the route'), `Watch the route: ${said.filter((l) => l.startsWith('Editor')).join(' | ')}`);
      }
      check(errors.length === 0, `level ${nr}: ${errors.join(' | ')}`);
    } finally {
      await ctx.close();
    }
  }
});

// A newer level while the worker searches an older one: the older search ends, and the verdict is
// the newer level's (level 3's, pasted while level 32 was searched).
await test('a newer level during the verdict\'s search gives the newer level\'s verdict', async () => {
  const { ctx, p, errors, key, levelIs, edited } = await inEditor('granted');
  try {
    const lines = verdictsOn(p);
    await p.evaluate((c) => navigator.clipboard.writeText(c), levelCode(32));
    const three = await edited();
    await key('Control+V');
    await levelIs(32, 'Ctrl+V of level 32', three);
    // Level 3's own verdict may come first (some 9 million states); then level 32's search gets
    // well under way.
    await p.waitForFunction(() => Module.quenoraVerdict && Module.quenoraVerdict.line === null && Module.quenoraVerdict.states > 3e7,
                            null, { timeout: 30000, polling: 50 });
    const before = lines.length;
    await p.evaluate((c) => navigator.clipboard.writeText(c), levelCode(3));
    const searched = await edited();
    await key('Control+V');
    await levelIs(3, 'Ctrl+V of level 3', searched);
    const { line } = await verdictIn(p, lines, before, 60000);
    check(line === desktopVerdict(3).line, `after the newer level the verdict says "${line}", not level 3's "${desktopVerdict(3).line}"`);
    check(lines.length === before + 1, `verdicts after the newer level: ${lines.slice(before).join(' | ')}`);
    check(errors.length === 0, `console: ${errors.join(' | ')}`);
  } finally {
    await ctx.close();
  }
});

// A code that does not decode: the title all the same, and the line saying why under it.
await test('a #play= link with a broken code says why in one line over the title', async () => {
  const before = problems.length;
  await open('#play=Q1-AAAA');
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= 30,
                             null, { timeout: 30000 });
  const line = await page.textContent('#status');
  check(line === 'not a level code: its data is corrupt', `the page says "${line}"`);
  check(await level() === -1, `level ${await level()} shown, not the title`);
  await page.screenshot({ path: path.join(os.tmpdir(), 'quenora-broken-code.png') });
  await press('Shift');
  check(await page.textContent('#status') === line, 'a key press took the line away');
  await press('Enter', 90);
  check(await level() === 0, `Enter on that title started level ${await level()}`);
  check(problems.length === before, `console: ${problems.slice(before).join(' | ')}`);
});

// The game ending (the title's Exit, Leave the editor) does not leave a dead page: the page says
// so and starts the game again at its title, with what it keeps stored first.
async function endsBackAtTheTitle(keys) {
  const before = problems.length;
  const reloaded = page.waitForEvent('load', { timeout: 30000 });
  for (const key of keys) await press(key, 5);
  await page.keyboard.press('Enter');
  await reloaded;
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= 30,
                             null, { timeout: 30000 });
  const line = await page.textContent('#status');
  check(line === 'The game has ended: back to the title', `the page says "${line}"`);
  check(await level() === -1, `level ${await level()} shown, not the title`);
  check(await page.evaluate(() => location.hash) === '', `the page came back as ${await page.evaluate(() => location.hash)}`);
  check(problems.length === before, `console: ${problems.slice(before).join(' | ')}`);
}
await test('Exit on the title comes back to the title with a line, and no page error', async () => {
  await open('');
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= 5,
                             null, { timeout: 30000 });
  await endsBackAtTheTitle(['ArrowDown', 'ArrowDown']); // 1 Player, Credits, Exit
  await page.screenshot({ path: path.join(os.tmpdir(), 'quenora-after-exit.png') });
  await press('Enter', 90);
  check(await level() === 0, `Enter on the title after Exit started level ${await level()}`);
});

await test('Leave the editor comes back to the title, its unsaved change kept in the storage', async () => {
  await open('#edit');
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= 5,
                             null, { timeout: 30000 });
  const recovery = () => page.evaluate(() => {
    try { return FS.readdir(Module.quenoraCardDir + '/levels').filter((f) => f.startsWith('unsaved')); }
    catch (e) { return []; }
  });
  const kept = (await recovery()).length;
  await press('Enter', 5); // a block placed at the cursor: a change not saved
  // The menu (Escape), its last item of fourteen.
  await endsBackAtTheTitle(['Escape', ...Array(13).fill('ArrowDown')]);
  check((await recovery()).length === kept + 1, `recovery copies ${kept}, then ${(await recovery()).join(' ')}`);
  check(await page.textContent('#editor') === 'Level editor', 'the page came back in the editor');
});

// The level editor by touch, on a phone held upright and one on its side (Playwright's Pixel 7
// and iPhone 13 landscape: touch, a mobile browser), on level 3 from an #edit= link.
const touchPhones = [['Pixel 7', devices['Pixel 7']], ['iPhone 13 landscape', devices['iPhone 13 landscape']]];
async function editorByTouch(descriptor) {
  const ctx = await browser.newContext({ ...descriptor, serviceWorkers: 'block' });
  const p = await ctx.newPage();
  const errors = [];
  p.on('console', (m) => { if (isProblem(m)) errors.push(`${m.type()}: ${m.text()}`); });
  p.on('pageerror', (e) => errors.push(String(e)));
  await p.goto(`${origin}/quenora.html#edit=${levelCode(3)}`);
  await p.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= 30,
                          null, { timeout: 30000, polling: 20 });
  const after = async (n) => {
    const from = await p.evaluate(() => Module._quenora_web_frames());
    await p.waitForFunction((n) => Module._quenora_web_frames() >= n, from + n, { timeout: 20000, polling: 20 });
  };
  // The level the editor holds: its file's bytes; the cell (C, R) among them, column by column
  // after the header of eight words (game/levelformat.h).
  const file = async () => {
    const code = await p.evaluate(() => Module.UTF8ToString(Module._quenora_web_edited_level()));
    return zlib.inflateSync(Buffer.from(code.slice(3), 'base64url'));
  };
  const cell = async (c, r) => { const f = await file(); return f[32 + c * (f.readInt32LE(4) + 1) + r]; };
  // Where the picture shows the point (X, Y) of the game's units, on the page: the game's camera
  // (src/wii/gamecubegraphic.cpp) over the 640 x 480 picture, scaled to the canvas's box. The
  // editor's field starts at (160, 30), 22 units a cell.
  const onPage = (x, y) => p.evaluate(([x, y]) => {
    const box = document.getElementById('canvas').getBoundingClientRect();
    const half = 390 * Math.tan(Math.PI / 6);
    const px = 320 + (x - 295) * 320 / (half * 1.33), py = 240 - (221 - y) * 240 / half;
    return [box.left + px * box.width / 640, box.top + py * box.height / 480];
  }, [x, y]);
  const cellOnPage = (c, r) => onPage(160 + 22 * c + 11, 30 + 22 * r + 11);
  const tapAt = async ([x, y]) => { await p.touchscreen.tap(x, y); await after(4); };
  const tapCell = async (c, r) => tapAt(await cellOnPage(c, r));
  // A finger put on the first cell, moved over the others, lifted.
  const cdp = await ctx.newCDPSession(p);
  const drag = async (cells) => {
    const points = [];
    for (const [c, r] of cells) points.push(await cellOnPage(c, r));
    const touch = (type, [x, y]) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: x === undefined ? [] : [{ x, y }] });
    await touch('touchStart', points[0]);
    await after(2);
    for (const q of points.slice(1)) { await touch('touchMove', q); await after(2); }
    await touch('touchEnd', []);
    await after(4);
  };
  const button = async (id) => { await p.tap(`#${id}`); await after(4); };
  return { ctx, p, errors, after, file, cell, onPage, tapAt, tapCell, drag, button };
}

await test('in the editor by touch a tap places the piece, a drag draws, Erase erases, Undo and Redo take back and restore, and the ball\'s start moves and turns', async () => {
  const faults = [];
  for (const [name, descriptor] of touchPhones) {
    const { ctx, p, errors, file, cell, onPage, tapAt, tapCell, drag, button } = await editorByTouch(descriptor);
    try {
      // Row 12 of level 3 is empty from column 1 to 18.
      const before = await cell(9, 12);
      await tapCell(9, 12);
      const piece = await cell(9, 12);
      if (before !== 0 || piece === 0) faults.push(`${name}: a tap on an empty cell left ${before} as ${piece}`);
      await drag([[3, 13], [4, 13], [5, 13], [6, 13]]);
      const drawn = [];
      for (let c = 2; c <= 7; c++) drawn.push(await cell(c, 13));
      if (drawn.join() !== [0, piece, piece, piece, piece, 0].join())
        faults.push(`${name}: a drag over columns 3 to 6 of row 13 left ${drawn.join(' ')}`);
      if (await p.getAttribute('#edit-erase', 'aria-pressed') !== 'false') faults.push(`${name}: Erase shows pressed at the start`);
      await button('edit-erase');
      if (await p.getAttribute('#edit-erase', 'aria-pressed') !== 'true') faults.push(`${name}: Erase does not show it is chosen`);
      await tapCell(9, 12);
      if (await cell(9, 12) !== 0) faults.push(`${name}: a tap with Erase left ${await cell(9, 12)}`);
      await button('edit-undo');
      if (await cell(9, 12) !== piece) faults.push(`${name}: Undo left ${await cell(9, 12)}, not ${piece}`);
      await button('edit-redo');
      if (await cell(9, 12) !== 0) faults.push(`${name}: Redo left ${await cell(9, 12)}, not the erased cell`);
      // Erase again: the piece before draws again.
      await button('edit-erase');
      if (await p.getAttribute('#edit-erase', 'aria-pressed') !== 'false') faults.push(`${name}: Erase again still shows pressed`);
      await tapCell(10, 12);
      if (await cell(10, 12) !== piece) faults.push(`${name}: after Erase again a tap placed ${await cell(10, 12)}, not ${piece}`);
      // The palette's last entry, the ball's start: a tap on an empty cell moves it there, and
      // Erase, now the ball's way (Backspace), turns it.
      await tapAt(await onPage(10 + 13, 30 + 9 * 26 + 13));
      const label = await p.textContent('#edit-erase');
      if (label !== 'Ball\u2019s way') faults.push(`${name}: with the ball chosen Erase says "${label}"`);
      const way = (await file()).readInt32LE(20);
      await tapCell(9, 12);
      const start = await file();
      if (start.readInt32LE(8) !== 9 * 16 + 2 || start.readInt32LE(12) !== 12 * 16 + 2)
        faults.push(`${name}: a tap with the ball chosen put its start at ${start.readInt32LE(8)},${start.readInt32LE(12)}`);
      await button('edit-erase');
      if ((await file()).readInt32LE(20) !== -way) faults.push(`${name}: the ball's way is ${(await file()).readInt32LE(20)}, not ${-way}`);
      if (!await p.evaluate(() => document.documentElement.classList.contains('touch'))) faults.push(`${name}: no touch mode after a touch`);
      if (errors.length) faults.push(`${name}: console: ${errors.join(' | ')}`);
    } finally {
      await ctx.close();
    }
  }
  check(faults.length === 0, faults.join('; '));
});

await test('in the editor by touch Play-test and Watch start the level and its route and the same button comes back, and the menu takes taps', async () => {
  const faults = [];
  for (const [name, descriptor] of touchPhones) {
    const { ctx, p, errors, after, onPage, tapAt, button } = await editorByTouch(descriptor);
    const level = () => p.evaluate(() => Module._quenora_web_level());
    const until = (f, what) => p.waitForFunction(f, null, { timeout: 20000, polling: 20 })
      .then(() => true, () => { faults.push(`${name}: ${what}`); return false; });
    try {
      await button('edit-play');
      if (await until(() => Module._quenora_web_level() === 34, 'Play-test plays no level 34')) {
        if (await p.textContent('#edit-play') !== 'Back to the editor') faults.push(`${name}: the play-test's button says "${await p.textContent('#edit-play')}"`);
        const hidden = await p.evaluate(() => Array.from(document.querySelectorAll('#editbar button')).filter((b) => !b.hidden).map((b) => b.id));
        if (hidden.join() !== 'edit-play') faults.push(`${name}: the play-test shows ${hidden.join(', ')}`);
        await button('edit-play');
        await until(() => Module._quenora_web_level() === -1, 'Back to the editor does not end the play-test');
      }
      // The menu (its button), a tap on its second item: Play-test.
      await button('edit-menu');
      await after(4);
      await tapAt(await onPage(200, 28 + 30 + 15));
      if (await until(() => Module._quenora_web_level() === 34, 'a tap on the menu\'s Play-test plays no level 34')) {
        await button('edit-play');
        await until(() => Module._quenora_web_level() === -1, 'Back to the editor does not end the play-test from the menu');
      }
      // The verdict's route, once the verdict has it (its frames stand still while it plays).
      let watching = false;
      for (let tries = 0; tries < 30 && !watching; tries++) {
        await p.tap('#edit-watch');
        watching = await p.waitForFunction(() => Module._quenora_web_watching() === 1, null, { timeout: 1000, polling: 20 })
          .then(() => true, () => false);
      }
      if (!watching) faults.push(`${name}: Watch plays no route`);
      else {
        await p.tap('#edit-play');
        await until(() => Module._quenora_web_watching() === 0 && Module._quenora_web_level() === -1, 'Back to the editor does not stop the route');
      }
      if (await level() !== -1) faults.push(`${name}: level ${await level()} at the end, not the editor`);
      if (errors.length) faults.push(`${name}: console: ${errors.join(' | ')}`);
    } finally {
      await ctx.close();
    }
  }
  check(faults.length === 0, faults.join('; '));
});

// The touch bar on the phones, upright and on their side: each button inside the window and
// its safe areas, 44px for a finger, none over the picture, nothing wider than the window;
// the canvas takes a finger's touches for the game (no scrolling, zooming or selecting). The
// pictures go to BUILD_DIR/layout-shots/toucheditor-*.png.
await test('the editor\'s touch bar fits the phones beside the picture, and the picture takes the finger for the game', async () => {
  const faults = [];
  const shots = path.join(buildDir, 'layout-shots');
  fs.mkdirSync(shots, { recursive: true });
  for (const [name, descriptor] of [...touchPhones, ['Pixel 7 landscape', devices['Pixel 7 landscape']], ['iPhone 13', devices['iPhone 13']]]) {
    const { ctx, p, tapCell } = await editorByTouch(descriptor);
    try {
      await tapCell(9, 12);
      const m = await p.evaluate(() => {
        const canvas = document.getElementById('canvas');
        const c = canvas.getBoundingClientRect();
        const buttons = Array.from(document.querySelectorAll('#editbar button')).filter((b) => !b.hidden).map((b) => {
          const r = b.getBoundingClientRect();
          return { id: b.id, text: b.textContent, r: { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height } };
        });
        const style = getComputedStyle(canvas);
        return { buttons, canvas: { left: c.left, top: c.top, right: c.right, bottom: c.bottom },
                 wide: document.documentElement.scrollWidth, innerWidth, innerHeight,
                 touchAction: style.touchAction, select: style.userSelect || style.webkitUserSelect };
      });
      const ids = m.buttons.map((b) => b.id).join();
      if (ids !== 'edit-erase,edit-undo,edit-redo,edit-play,edit-watch,edit-menu,link') faults.push(`${name}: the touch bar holds ${ids}`);
      for (const b of m.buttons) {
        const r = b.r;
        if (r.width <= 0 || r.left < 0 || r.top < 0 || r.right > m.innerWidth + 0.5 || r.bottom > m.innerHeight + 0.5)
          faults.push(`${name}: ${b.id} is outside the window`);
        if (r.height < 44 || r.width < 44) faults.push(`${name}: ${b.id} is ${r.width.toFixed(0)}x${r.height.toFixed(0)}px`);
        const c = m.canvas;
        if (r.left < c.right && r.right > c.left && r.top < c.bottom && r.bottom > c.top) faults.push(`${name}: ${b.id} covers the picture`);
      }
      if (m.wide > Math.min(m.innerWidth, descriptor.viewport.width)) faults.push(`${name}: the document is ${m.wide} wide`);
      if (m.touchAction !== 'none') faults.push(`${name}: the canvas's touch-action is ${m.touchAction}`);
      if (m.select !== 'none') faults.push(`${name}: the canvas's text can be selected (${m.select})`);
      await p.screenshot({ path: path.join(shots, `toucheditor-${name.replaceAll(' ', '-')}.png`) });
    } finally {
      await ctx.close();
    }
  }
  check(faults.length === 0, faults.join('; '));
});

// A first visit while the server holds the large sounds back, then while it cuts them short: the
// title shows and the game plays without them, and when they come they play, or the page says
// in one line that one did not arrive.
await test('the game does not wait for the large sounds, and plays on without them', async () => {
  // Without the service worker, which would serve the sounds from its cache after the first load.
  const fresh = await browser.newContext({ viewport: { width: 1024, height: 800 }, serviceWorkers: 'block' });
  const other = await fresh.newPage();
  const said = [];
  other.on('console', (m) => said.push(`${m.type()}: ${m.text()}`));
  const shown = (n) => other.waitForFunction((n) => typeof Module !== 'undefined' && Module.calledRun &&
                                             Module._quenora_web_frames() >= n, n, { timeout: 30000 });
  try {
    let release;
    later.held = new Promise((ok) => { release = ok; });
    await other.goto(`${origin}/quenora.html`);
    await shown(60);
    check(await other.evaluate(() => Module._rom_arrivals()) === 0, 'a held sound arrived');
    release();
    later.held = null;
    await other.waitForFunction(() => Module._rom_arrivals() === 2, null, { timeout: 20000 });

    later.cut = true;
    await other.reload();
    await shown(60);
    await other.waitForFunction(() => document.readyState === 'complete');
    await other.waitForTimeout(500);
    const frames = await other.evaluate(() => Module._quenora_web_frames());
    check(await other.evaluate(() => Module._rom_arrivals()) === 0, 'a cut sound was taken');
    const warned = said.filter((l) => l.includes('did not arrive'));
    check(warned.length === 2 && warned.every((l) => l.startsWith('warning: quenora: sound/')),
          `the page said: ${said.filter((l) => !l.startsWith('log')).join(' | ')}`);
    await shown(frames + 30);
  } finally {
    later.held = null;
    later.cut = false;
    await fresh.close();
  }
});

// Touch play: a phone plays the game with the page's touch controls (#pad: one d-pad zone, A and
// START), which show from the first touch until a key or a game controller is pressed. Each
// page on a fresh context of a phone's descriptor (touch, a mobile viewport, its pixel ratio);
// CLOCK puts the page on Playwright's clock, which the test then moves frame by frame.
const phones = [['Pixel 7', devices['Pixel 7']], ['Pixel 7 landscape', devices['Pixel 7 landscape']],
                ['iPhone 13', devices['iPhone 13']], ['iPhone 13 landscape', devices['iPhone 13 landscape']]];
async function onPhone(descriptor, { clock = false, init = null, hash = '' } = {}) {
  const ctx = await browser.newContext({ ...descriptor, serviceWorkers: 'block' });
  if (clock) await ctx.clock.install();
  if (init) await ctx.addInitScript(init);
  const p = await ctx.newPage();
  const errors = [];
  p.on('console', (m) => { if (isProblem(m)) errors.push(`${m.type()}: ${m.text()}`); });
  p.on('pageerror', (e) => errors.push(String(e)));
  await p.goto(`${origin}/quenora.html${hash}`);
  await p.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= 5,
                          null, { timeout: 30000 });
  const frames = () => p.evaluate(() => Module._quenora_web_frames());
  const wait = async (n) => {
    await p.waitForFunction((until) => Module._quenora_web_frames() >= until, (await frames()) + n,
                            { timeout: 20000, polling: 20 });
  };
  // The middle of an element, and half its width.
  const centre = (selector) => p.evaluate((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, r: r.width / 2 };
  }, selector);
  // A finger's tap on an element, DX and DY halves of its width from its middle.
  const tap = async (selector, dx = 0, dy = 0, n = 3) => {
    const c = await centre(selector);
    await p.touchscreen.tap(c.x + dx * c.r, c.y + dy * c.r);
    await wait(n);
  };
  const padShown = () => p.isVisible('#pad');
  const level = () => p.evaluate(() => Module._quenora_web_level());
  const shot = () => p.evaluate(() => {
    const at = Module._quenora_web_picture() >> 2;
    const w = Module._quenora_web_picture_width(), h = Module._quenora_web_picture_height();
    return { w, h, px: Array.from(HEAPU32.subarray(at, at + w * h), (v) => v & 0xffffff) };
  });
  return { ctx, p, errors, frames, wait, centre, tap, padShown, level, shot };
}
// Where everything is on a page that shows its touch controls: nothing wider than the screen,
// every button of the bar and every control of the pad inside the window, the controls at
// least 44 pixels and clear of the picture. Its faults, WHAT naming the screen.
async function touchLayoutFaults(p, what, screenWidth) {
  const m = await p.evaluate(() => {
    const box = (e) => e.getBoundingClientRect();
    const inside = (r) => r.width > 0 && r.height > 0 && r.left >= 0 && r.top >= 0 &&
                          r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5;
    const canvas = box(document.getElementById('canvas'));
    const overlaps = (r) => r.left < canvas.right - 0.5 && r.right > canvas.left + 0.5 &&
                            r.top < canvas.bottom - 0.5 && r.bottom > canvas.top + 0.5;
    const bar = Array.from(document.querySelectorAll('#bar button, #bar a')).filter((e) => !e.hidden);
    const pad = Array.from(document.querySelectorAll('#pad-dpad, #pad .pad-button'));
    const name = (e) => e.id || e.textContent;
    return { wide: document.documentElement.scrollWidth, innerWidth,
             outside: bar.concat(pad).filter((e) => !inside(box(e))).map(name),
             small: pad.filter((e) => box(e).width < 44 || box(e).height < 44)
               .map((e) => `${name(e)} ${box(e).width.toFixed(0)}x${box(e).height.toFixed(0)}`),
             over: pad.filter((e) => overlaps(box(e))).map(name),
             dpad: box(document.getElementById('pad-dpad')).width,
             canvas: `${canvas.width.toFixed(0)}x${canvas.height.toFixed(0)}` };
  });
  console.log(`# ${what}: canvas ${m.canvas}, d-pad ${m.dpad.toFixed(0)} px`);
  const faults = [];
  const width = Math.min(m.innerWidth, screenWidth);
  if (m.wide > width) faults.push(`${what}: the document is ${m.wide} wide on a screen ${width} wide`);
  if (m.outside.length) faults.push(`${what}: outside the window: ${m.outside.join(', ')}`);
  if (m.small.length) faults.push(`${what}: under 44px: ${m.small.join(', ')}`);
  if (m.over.length) faults.push(`${what}: over the picture: ${m.over.join(', ')}`);
  return faults;
}

// Level 0's route (tests/replays/level0.txt, the frames its buttons are held), played from the
// title by touch alone: A on the pad's A, the directions on the d-pad, one finger that slides
// and lifts as the buttons change. The page is on Playwright's clock, moved until the game has
// shown the frame before each change, so every touch lands on its frame: a touch made while
// frame F shows is read by frame F + 2 (frame F + 1 was read before the page waits for the
// next animation frame).
await test('on phones, level 0 is started from the title and cleared by touch alone, and the controls fit beside the picture', async () => {
  const route = [];
  let at = 1, last = '-';
  for (const line of fs.readFileSync(path.join(goldenDir, '..', 'replays', 'level0.txt'), 'utf8').split('\n')) {
    const [count, buttons] = line.trim().split(/\s+/);
    if (!count || count.startsWith('#')) continue;
    if (buttons !== last) route.push([at, buttons]);
    last = buttons;
    at += +count;
  }
  const end = at;
  const shots = path.join(buildDir, 'touch-shots');
  fs.mkdirSync(shots, { recursive: true });
  const faults = [];
  for (const [name, descriptor] of phones) {
    const { ctx, p, errors, frames, centre, padShown, level } = await onPhone(descriptor, { clock: true });
    try {
      check(!await padShown(), `${name}: the touch controls show before a touch`);
      // The first touch, on the bar's line: the controls show, and the game does nothing.
      const info = await centre('#info');
      await p.touchscreen.tap(info.x, info.y);
      await p.waitForFunction(() => document.documentElement.classList.contains('touchplay'), null, { timeout: 5000 });
      check(await padShown(), `${name}: no touch controls after a touch`);
      faults.push(...await touchLayoutFaults(p, name, descriptor.viewport.width));
      // At 75% a frame takes 22 ms, and the clock's animation frames come every 16 ms: two
      // frames never share one. (At 100% the 1 ms of the timer SDL starts after each picture
      // sometimes makes the page's pacing catch up a frame at once.)
      await p.touchscreen.tap((await centre('#speed')).x, (await centre('#speed')).y);
      await p.waitForFunction(() =>
        Module.quenoraSetting('speed') === 75, null, { timeout: 5000 });
      const dpad = await centre('#pad-dpad'), a = await centre('#pad-a');
      const cdp = await ctx.newCDPSession(p);
      await p.clock.pauseAt(await p.evaluate(() => Date.now()) + 1000);
      await p.clock.runFor(100);
      let shown = await frames();
      const reach = async (frame) => {
        while (shown < frame) {
          const gap = frame - shown;
          await p.clock.runFor(16 * (gap > 8 ? gap - 4 : 1));
          shown = await frames();
        }
        check(shown === frame, `${name}: frame ${shown} shown, not ${frame}`);
      };
      // The fingers down now, by touch id: 1 on the d-pad, 2 on A.
      const fingers = new Map();
      const steer = { LEFT: [-1, 0], RIGHT: [1, 0], UP: [0, -1], DOWN: [0, 1] };
      const touch = async (buttons) => {
        const want = new Map();
        let dx = 0, dy = 0;
        for (const b of buttons) {
          if (b === 'A') want.set(2, { x: a.x, y: a.y });
          else {
            check(steer[b], `${name}: the route holds ${b}, which the pad has not`);
            dx += steer[b][0];
            dy += steer[b][1];
            want.set(1, { x: dpad.x + dx * dpad.r * 0.6, y: dpad.y + dy * dpad.r * 0.6 });
          }
        }
        const points = () => [...fingers].map(([id, { x, y }]) => ({ id, x, y }));
        for (const [id, { x, y }] of [...fingers].filter(([id]) => !want.has(id))) {
          fingers.delete(id);
          // (A touchEnd names the fingers that lift, the others staying down.)
          await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [{ id, x, y }] });
        }
        for (const [id, point] of want) {
          const was = fingers.get(id);
          if (was && was.x === point.x && was.y === point.y) continue;
          fingers.set(id, point);
          await cdp.send('Input.dispatchTouchEvent', { type: was ? 'touchMove' : 'touchStart', touchPoints: points() });
        }
      };
      // The route's frame 3 (its A on the title) is read at FIRST.
      const first = shown + 4, offset = first - 3;
      for (const [frame, buttons] of route) {
        await reach(frame + offset - 2);
        await touch(buttons === '-' ? [] : buttons.split('+'));
        const file = path.join(shots, `${name.replace(/ /g, '-')}.png`);
        if (buttons !== '-' && frame + offset > first + 600 && !fs.existsSync(file)) await p.screenshot({ path: file });
      }
      await touch([]);
      await reach(end + offset + 300); // the level's end, and its banner
      check(await level() === 1, `${name}: level ${await level()} in play after level 0's route, not level 1`);
      check(errors.length === 0, `${name}: console: ${errors.join(' | ')}`);
    } finally {
      await ctx.close();
    }
  }
  console.log(`# the touch controls on each phone: ${shots}`);
  check(faults.length === 0, faults.join('; '));
});

// The in-game menu by touch: START opens it, the d-pad goes to its Save Game and A saves in the
// first slot, into the browser's storage, as Escape, the arrows and Enter do.
// Before it, two fingers: the d-pad's steers the ball left (where the field is open) on while
// the other holds A, and after A lifts.
await test('by touch alone, the d-pad steers with A held too, START opens the in-game menu and it saves a game', async () => {
  const { ctx, p, errors, wait, tap, centre, level, shot } = await onPhone(devices['Pixel 7'], { clock: true });
  try {
    const stored = () => p.evaluate(() => Module.quenoraStored || 0);
    await tap('#info');
    await tap('#pad-a', 0, 0, 90); // the level's banner
    check(await level() === 0, `A on the pad started level ${await level()}`);
    const black = (s) => s.px.filter((v) => v === 0).length / s.px.length;
    check(black(await shot()) < 0.7, 'the field is not shown');
    // The leftmost column where two pictures differ, right of the lives and the counter: the
    // ball's left edge as it goes.
    const leftmost = (a, b) => a.px.reduce((m, v, i) => (v !== b.px[i] && i % a.w >= a.w * 0.3 ? Math.min(m, i % a.w) : m), a.w);
    const dpad = await centre('#pad-dpad'), a = await centre('#pad-a');
    const left = { id: 1, x: dpad.x - dpad.r * 0.6, y: dpad.y }, held = { id: 2, x: a.x, y: a.y };
    const cdp = await ctx.newCDPSession(p);
    const touch = (type, touchPoints) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
    // A few frames each, exactly, on the page's clock: the ball reaches the wall soon.
    await p.clock.pauseAt(await p.evaluate(() => Date.now()) + 1000);
    await p.clock.runFor(100);
    const frames4 = async () => {
      const until = (await p.evaluate(() => Module._quenora_web_frames())) + 4;
      while (await p.evaluate(() => Module._quenora_web_frames()) < until) await p.clock.runFor(16);
    };
    await touch('touchStart', [left]);
    await frames4();
    await touch('touchStart', [left, held]);
    await frames4();
    const both = await p.evaluate(() => Module.quenoraTouch.held);
    const start = await shot();
    await frames4();
    const withA = await shot();
    await touch('touchEnd', [held]);
    await frames4();
    const after = await shot();
    await touch('touchEnd', [left]);
    await p.clock.resume();
    check(both === (await p.evaluate(() => Module.quenoraPadBits.left | Module.quenoraPadBits.a)),
          `the two fingers hold ${both}, not left and A`);
    const went = [leftmost(start, withA), leftmost(withA, after)];
    check(went[0] < start.w && went[1] < went[0] - 2, `the ball did not go on left with A held and after (${went.join(', ')})`);
    await tap('#pad-start');
    check(black(await shot()) > 0.9, 'START on the pad did not open the in-game menu');
    for (let i = 0; i < 6; i++) await tap('#pad-dpad', 0, -0.6);
    for (let i = 0; i < 6; i++) await tap('#pad-dpad', 0, 0.6);
    await tap('#pad-a');
    await tap('#pad-dpad', 0, 0.6);
    const before = await stored();
    await tap('#pad-a', 0, 0, 10);
    await p.waitForFunction((n) => Module.quenoraStored > n && !Module.quenoraStoring, before, { timeout: 10000 });
    const saved = await p.evaluate(() => {
      try { return Array.from(FS.readFile(Module.quenoraCardDir + '/quenora.sav').subarray(0, 40)); }
      catch (e) { return null; }
    });
    check(saved !== null, 'no save file on the card');
    // Five big-endian levels, then five lives: a slot with lives is a saved game.
    const lives = [0, 1, 2, 3, 4].map((s) => saved[20 + 4 * s + 3]);
    check(lives.some((l) => l > 0), `no slot holds a game (lives ${lives.join(',')})`);
    check(errors.length === 0, `console: ${errors.join(' | ')}`);
  } finally {
    await ctx.close();
  }
});

// Where the game asks for a key (the title, its credits) a tap or a click on the picture is A;
// in play it is nothing: the ball goes on as it would, and no menu opens.
await test('a tap or a click on the picture is A on the title and its credits, and nothing in play', async () => {
  for (const [what, descriptor, press] of [
    ['a tap', devices['Pixel 7'], (p, x, y) => p.touchscreen.tap(x, y)],
    ['a click', { viewport: { width: 1024, height: 800 } }, (p, x, y) => p.mouse.click(x, y)]]) {
    const { ctx, p, errors, wait, centre, level, shot } = await onPhone(descriptor);
    try {
      const picture = async (n = 3) => {
        const c = await centre('#canvas');
        await press(p, c.x, c.y);
        await wait(n);
      };
      // The title's Credits (a key's Down), then the picture.
      await p.keyboard.press('ArrowDown');
      await wait(3);
      const menu = await shot();
      await p.keyboard.press('Enter');
      await wait(3);
      const credits = await shot();
      check(differing(credits, menu) > 1000, `${what}: Enter did not show the credits`);
      await picture();
      check(differing(await shot(), menu) === 0, `${what} on the credits did not leave them for the title`);
      await p.keyboard.press('ArrowUp');
      await wait(3);
      await picture(90);
      check(await level() === 0, `${what} on the title's 1 Player started level ${await level()}`);
      // Left alone, the ball of level 0 bounces up and down in one column; a tap keeps it there
      // and opens no menu (written on black).
      const before = await shot();
      await picture(30);
      const after = await shot();
      let min = after.w, max = -1;
      after.px.forEach((v, i) => {
        const x = i % after.w;
        if (v !== before.px[i] && x >= after.w * 0.3) { min = Math.min(min, x); max = Math.max(max, x); }
      });
      check(await level() === 0 && max - min < 40, `${what} in play moved the ball across (${min}..${max})`);
      check(after.px.filter((v) => v === 0).length < 0.7 * after.px.length, `${what} in play opened a menu`);
      check(errors.length === 0, `${what}: console: ${errors.join(' | ')}`);
    } finally {
      await ctx.close();
    }
  }
});

// The controls show at a touch and hide at a key press or a game controller's (a pad of the
// standard mapping, as navigator.getGamepads() gives it), on a small phone's screen.
await test('the touch controls hide at a key press or a game controller\'s, and show again at the next touch', async () => {
  const small = { viewport: { width: 360, height: 640 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
  const { ctx, p, errors, wait, tap, padShown } = await onPhone(small, { init: () => {
    const pad = { id: 'Quenora test pad (STANDARD GAMEPAD)', index: 0, mapping: 'standard', connected: true,
                  timestamp: 0, axes: [0, 0, 0, 0],
                  buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
    Object.defineProperty(Navigator.prototype, 'getGamepads', { configurable: true, value: () => [pad, null, null, null] });
    window.quenoraPad = (i, down) => { pad.buttons[i] = { pressed: down, touched: down, value: down ? 1 : 0 }; pad.timestamp++; };
  } });
  try {
    const faults = [];
    for (const [hide, undo] of [[() => p.keyboard.press('Shift'), null],
                                [() => p.evaluate(() => window.quenoraPad(0, true)), () => p.evaluate(() => window.quenoraPad(0, false))]]) {
      await tap('#info');
      check(await padShown(), 'a touch did not show the controls');
      faults.push(...await touchLayoutFaults(p, '360x640', 360));
      await hide();
      await wait(3);
      check(!await padShown(), `the controls stay after ${undo ? 'a game controller\'s A' : 'a key press'}`);
      if (undo) await undo();
    }
    await tap('#info');
    check(await padShown(), 'the next touch did not show the controls again');
    check(faults.length === 0, faults.join('; '));
    check(errors.length === 0, `console: ${errors.join(' | ')}`);
  } finally {
    await ctx.close();
  }
});

// In the level editor the touch controls stay away (the editor is played with its own), and show
// while it play-tests a level in the real game.
await test('the touch controls stay out of the level editor and show in its play-test', async () => {
  const { ctx, p, errors, wait, tap, padShown, level } = await onPhone(devices['Pixel 7'], { hash: `#edit=${levelCode(3)}` });
  try {
    await tap('#info');
    check(await p.evaluate(() => document.documentElement.classList.contains('touch')), 'the touch did not count');
    check(!await padShown(), 'the touch controls show in the editor');
    // The menu (Escape), its second item: the play-test, as level 34.
    for (const key of ['Escape', 'ArrowDown', 'Enter']) {
      await p.keyboard.press(key);
      await wait(5);
    }
    await wait(90);
    check(await level() === 34, `level ${await level()} in play after Play-test`);
    await tap('#info');
    check(await padShown(), 'no touch controls in the play-test');
    check(errors.length === 0, `console: ${errors.join(' | ')}`);
  } finally {
    await ctx.close();
  }
});

// The ball's explosion rumbles a controller, and buzzes a phone (navigator.vibrate, recorded
// here) as long as the settings file says rumble = yes. Level 30's ball, steered right from
// the start, explodes within three seconds; the keys steer it, as the pad's would.
await test('the ball\'s explosion buzzes the phone briefly, unless the settings say rumble = no', async () => {
  for (const rumble of ['yes', 'no']) {
    const { ctx, p, errors, wait } = await onPhone(devices['Pixel 7'], {
      hash: `#play=${levelCode(30)}`,
      init: () => { window.quenoraBuzzes = []; navigator.vibrate = (ms) => { window.quenoraBuzzes.push(ms); return true; }; } });
    try {
      if (rumble === 'no') {
        // The settings file as the game wrote it, with rumble = no, stored and read again.
        await p.evaluate(async () => {
          const file = Module.quenoraSettingsFile;
          FS.writeFile(file, FS.readFile(file, { encoding: 'utf8' }).replace(/^rumble = yes$/m, 'rumble = no'));
          await new Promise((done) => FS.syncfs(false, done));
        });
        await p.reload();
        await p.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._quenora_web_frames() >= 5,
                                null, { timeout: 30000 });
        check(await p.evaluate(() => /^rumble = no$/m.test(FS.readFile(Module.quenoraSettingsFile, { encoding: 'utf8' }))),
              'the settings file does not say rumble = no');
      }
      await p.keyboard.press('Enter');
      await wait(70); // the level's banner
      await p.keyboard.down('ArrowRight');
      await wait(200);
      await p.keyboard.up('ArrowRight');
      const buzzes = await p.evaluate(() => window.quenoraBuzzes);
      if (rumble === 'yes')
        check(buzzes.length >= 1 && buzzes.every((ms) => ms >= 80 && ms <= 200), `the explosion buzzed ${JSON.stringify(buzzes)}`);
      else check(buzzes.length === 0, `with rumble = no the phone buzzed ${JSON.stringify(buzzes)}`);
      check(errors.length === 0, `console: ${errors.join(' | ')}`);
    } finally {
      await ctx.close();
    }
  }
});

// The page's weight as a web host sends it, compressed, and its time to the first picture, on
// the first visit.
const served = (f) => ['.br', '.gz', ''].map((e) => path.join(buildDir, f + e)).find((p) => fs.existsSync(p));
const weight = ['quenora.html', 'quenora.js', 'quenora.wasm']
  .reduce((n, f) => n + fs.statSync(served(f)).size, 0);
const laterWeight = ['sound/drift2005.mp3', 'sound/applause.mp3'].reduce((n, f) => n + fs.statSync(served(f)).size, 0);
console.log(`page: ${(weight / 1e6).toFixed(2)} MB compressed, then ${(laterWeight / 1e6).toFixed(2)} MB of ` +
            `sounds; first visit: ${first ? (first.bytes / 1e6).toFixed(2) : '?'} MB arrived before the ` +
            `first picture, shown ${first ? Math.round(first.ms) : '?'} ms after the page was asked for; ` +
            `${firstVisitBytes ? (firstVisitBytes / 1e6).toFixed(2) : '?'} MB in all, with the service worker's`);

await browser.close();
server.close();
process.exit(failed ? 1 : 0);
