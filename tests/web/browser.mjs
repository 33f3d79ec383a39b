// Shared set-up of the browser tests: the built page served on 127.0.0.1 and Debian's Chromium
// driven by playwright-core (no browser download).
import { chromium } from 'playwright-core';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../../web/serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const siteDir = resolve(process.env.POLYLOOP_WEB_SITE || resolve(here, '../../build/web/site'));
export const chromiumPath = process.env.POLYLOOP_CHROMIUM || '/usr/bin/chromium';

// The stand-in portal's host name: Chromium resolves it to the loopback address, so the page
// address contains the portal's domain while every byte stays on this machine.
export const portalHost = 'www.kongregate.com';

const launchOptions = {
  executablePath: chromiumPath,
  chromiumSandbox: false,
  headless: true,
  args: ['--disable-gpu', '--enable-unsafe-swiftshader', '--disable-background-networking', '--disable-component-update',
         '--disable-sync', '--no-first-run', '--autoplay-policy=user-gesture-required',
         `--host-resolver-rules=MAP ${portalHost} 127.0.0.1`],
};

// One Chromium for every test file of a run (tests/web/run.mjs): started once, then reached
// through its address in POLYLOOP_BROWSER_WS. Run on its own, a file starts its own.
export function launchServer() {
  return chromium.launchServer(launchOptions);
}

// The site served twice: cross-origin isolated (url, portalUrl) as scripts/serve-web does, and
// without the isolation headers (plainUrl), as a host that lacks them would.
export async function start() {
  if (!existsSync(resolve(siteDir, 'polyloop.wasm'))) throw new Error(`no web build in ${siteDir} (run scripts/build-web.sh)`);
  const server = await serve(siteDir, 0);
  const plain = await serve(siteDir, 0, '127.0.0.1', { isolate: false });
  const port = server.address().port;
  const plainPort = plain.address().port;
  const shared = process.env.POLYLOOP_BROWSER_WS;
  const browser = shared ? await chromium.connect(shared) : await chromium.launch(launchOptions);
  return {
    browser,
    url: (path) => `http://127.0.0.1:${port}/${path}`,
    portalUrl: (path) => `http://${portalHost}:${port}/${path}`,
    plainUrl: (path) => `http://127.0.0.1:${plainPort}/${path}`,
    async close() {
      // A shared browser goes when the run ends; this only lets go of it.
      await browser.close();
      await new Promise((ok) => server.close(ok));
      await new Promise((ok) => plain.close(ok));
    },
  };
}

// Opens a page and waits for the game's first frames. Console lines are collected in page.lines.
export async function openGame(context, url, { frames = 3, timeout = 60000 } = {}) {
  const page = await context.newPage();
  page.lines = [];
  page.on('console', (m) => page.lines.push(m.text()));
  page.on('pageerror', (e) => page.lines.push('pageerror: ' + e.message));
  await page.goto(url);
  await waitFrames(page, frames, timeout);
  return page;
}

export async function waitFrames(page, count, timeout = 60000) {
  const start = await page.evaluate(() => (window.polyloop && window.polyloop.frames) || 0);
  await page.waitForFunction((n) => window.polyloop && (window.polyloop.error || window.polyloop.frames >= n),
                             start + count, { timeout, polling: 50 });
  const error = await page.evaluate(() => window.polyloop.error);
  if (error) throw new Error('the page reports: ' + error + '\n' + page.lines.join('\n'));
}

// Game seconds pass as the page's frames do: wait for the game clock.
export async function waitGameTime(page, seconds, timeout = 60000) {
  const t0 = await gameClock(page);
  await page.waitForFunction((t) => {
    const d = window.polyloop.dump();
    return d && d.clock >= t;
  }, t0 + seconds, { timeout, polling: 100 });
}

export async function gameClock(page) {
  return page.evaluate(() => window.polyloop.dump().clock);
}

export function dump(page) {
  return page.evaluate(() => window.polyloop.dump());
}

// Distinct colours and the share of the most common one in a screenshot of the canvas as the
// page shows it (decoded in the page, so no image library is needed here).
export async function canvasStats(page) {
  const png = await page.locator('#canvas').screenshot();
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bmp = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const off = new OffscreenCanvas(bmp.width, bmp.height);
    const g = off.getContext('2d');
    g.drawImage(bmp, 0, 0);
    const px = g.getImageData(0, 0, bmp.width, bmp.height).data;
    const counts = new Map();
    for (let i = 0; i < px.length; i += 4 * 7) {
      const k = (px[i] << 16) | (px[i + 1] << 8) | px[i + 2];
      counts.set(k, (counts.get(k) || 0) + 1);
    }
    const total = Math.ceil(px.length / (4 * 7));
    return { width: bmp.width, height: bmp.height, colours: counts.size, topShare: Math.max(...counts.values()) / total };
  }, png.toString('base64'));
}

// Every object of a dump, depth first, with its path ("Canvas/Panel/Label").
export function* objects(state, prefix = '') {
  for (const o of state.objects || state.children || []) {
    const path = prefix ? `${prefix}/${o.name}` : o.name;
    yield { path, object: o };
    yield* objects(o, path);
  }
}

export function findObject(state, name) {
  for (const { object } of objects(state)) if (object.name === name) return object;
  return null;
}

export function fieldOf(object, type, field) {
  const c = object && object.components.find((k) => k.type === type);
  return c ? c.fields[field] : undefined;
}

// Texts of every label in the scene.
export function labelTexts(state) {
  const texts = [];
  for (const { object } of objects(state))
    for (const c of object.components) if (c.fields && typeof c.fields.text === 'string') texts.push(c.fields.text);
  return texts;
}

// The scene files of the build (to skip tests of scenes and components the build does not have).
export function sceneFile(name) {
  const file = resolve(here, '../../assets/scenes', `${name}.json`);
  return existsSync(file) ? readFileSync(file, 'utf8') : null;
}
// The scene names of the build list (a level is written {"name": ..., "level": label}).
export function buildList() {
  return JSON.parse(readFileSync(resolve(here, '../../assets/scenes/build.json'), 'utf8'))
    .scenes.map((s) => (typeof s === 'string' ? s : s.name));
}
// Whether a scene of the build list, or a template, has a component of the type.
export function buildUses(type) {
  const templates = resolve(here, '../../assets/templates');
  const files = existsSync(templates) ? readdirSync(templates).filter((f) => f.endsWith('.json')) : [];
  return buildList().some((s) => (sceneFile(s) || '').includes(`"${type}"`)) ||
         files.some((f) => readFileSync(resolve(templates, f), 'utf8').includes(`"${type}"`));
}

// Plays the square level in the page as a careful player would: one clockwise 90-degree turn at
// each corner of the track's centre line (a square of half-size `half`), for `turns` turns, then
// turns once from the middle of the next side and runs on until a wall ends the run
// (GameStateManager.isPlaying goes false), or until the run ends early on a spoilt turn. Space
// goes in through the page's key events, one frame after the decision. Resolves with what it saw.
export function steerSquare(page, { turns = 4, half = 4 } = {}) {
  return page.evaluate(({ turns, half }) => new Promise((done, fail) => {
    // Heading before each corner: axis and sign; clockwise from the top going right.
    const legs = [[0, 1], [1, -1], [0, -1], [1, 1]];
    let leg = 0, made = 0, last = null, release = false, lastPress = 0, seenPlaying = false;
    const started = performance.now();
    const tick = () => {
      if (release) {
        window.dispatchEvent(new KeyboardEvent('keyup', { code: 'Space', key: ' ' }));
        release = false;
      }
      const state = window.polyloop.object('Player');
      const player = state.object;
      if (!player) {
        if (performance.now() - started > 180000) return fail(new Error(`no player for too long (clock ${state.clock})`));
        return requestAnimationFrame(tick);
      }
      const pos = player.position;
      if (performance.now() - started > 180000)
        return fail(new Error(`the run took too long: ${made} turns, clock ${state.clock}, at ${pos}`));
      const game = window.polyloop.object('GameState').object;
      const manager = game && game.components.find((c) => c.type === 'GameStateManager');
      const playing = manager && manager.fields.isPlaying;
      // A late frame on a busy machine can spoil a turn: the run then ends early, and the caller
      // decides whether to try again.
      if (playing) seenPlaying = true;
      else if (seenPlaying) return done({ turns: made, clock: state.clock });
      if (made >= turns) {
        // The first of them in the middle of the side, past the finish line that the last corner
        // leads to.
        const midSide = Math.abs(pos[legs[leg][0]]) < 0.5;
        // One turn from the middle of a side heads it straight across the track into the far
        // wall. No more after it: turns at a steady beat can circle the marker round the track
        // for ever (the game is made for that).
        if (made > turns && state.clock - lastPress > 20)
          return fail(new Error(`still running 20 s after turning for a wall, at ${pos}`));
        if (made === turns && midSide) {
          window.dispatchEvent(new KeyboardEvent('keydown', { code: 'Space', key: ' ' }));
          release = true;
          lastPress = state.clock;
          ++made;
        }
        return requestAnimationFrame(tick);
      }
      const [axis, sign] = legs[leg];
      let speed = 0, dt = 1 / 60;
      if (last && state.clock > last.clock) {
        dt = state.clock - last.clock;
        speed = Math.hypot(pos[0] - last.pos[0], pos[1] - last.pos[1]) / dt;
      }
      last = { pos, clock: state.clock };
      const corner = sign * half;
      // The turn takes 0.15 s and rounds the corner; start it early by about its radius plus a
      // frame or two of latency, and never later than a little before the centre (the first run
      // slows down towards each corner to teach the turn).
      const lead = Math.max(0.35, speed * (0.15 / (Math.PI / 2)) + speed * dt * 1.5);
      if ((pos[axis] - corner) * sign >= -lead) {
        window.dispatchEvent(new KeyboardEvent('keydown', { code: 'Space', key: ' ' }));
        release = true;
        leg = (leg + 1) % 4;
        lastPress = state.clock;
        ++made;
      }
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }), { turns, half });
}
