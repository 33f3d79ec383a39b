// The threaded terrain page (terrain.html) in a browser: it streams terrain on its worker pool,
// its overlay's buttons switch the generator with a click or a tap, the target flies with keys,
// a mouse drag, a finger drag and a second finger, and a page served without cross-origin
// isolation says why it cannot run instead of hanging (while the game's page runs there).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { start, openGame, canvasStats, waitFrames, siteDir } from './browser.mjs';

const noBuild = existsSync(resolve(siteDir, 'polyloop-terrain.wasm')) ? false : 'no threaded terrain build in the site';
const desktop = { viewport: { width: 1280, height: 720 } };
const phone = {
  viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36',
};
// The streaming manager's limit in this build (apps/CMakeLists.txt, POLYLOOP_CHUNK_WORKERS).
const chunkWorkers = 8;
let env;

before(async () => { env = await start(); });
after(async () => { await env.close(); });

// The manager's object: its fields and the names of its active chunk render objects.
async function terrain(page) {
  return page.evaluate(() => {
    const o = window.polyloop.object('Voxel Engine').object;
    const manager = o.components.find((c) => c.type === 'VoxelEngineManager').fields;
    const chunks = o.children.filter((c) => c.active && c.name.startsWith('Chunk (') &&
                                            c.components.some((k) => k.type === 'MeshRenderer')).map((c) => c.name);
    return { manager, chunks };
  });
}

async function flyer(page) {
  const target = await page.evaluate(() => window.polyloop.object('Target').object);
  return { position: target.position, ...target.components.find((c) => c.type === 'TargetFlyer').fields };
}

// The centre of an overlay button, in page pixels: the buttons are 170 by 20 drawable pixels,
// 22 apart, from 2 below the top and 2 in from the right.
async function buttonCentre(page, index) {
  const [width, scale] = await page.evaluate(() => [canvas.width, window.devicePixelRatio]);
  return [(width - 172 + 85) / scale, (2 + 22 * index + 10) / scale];
}

// Polls until the generator is `name` and the chunks of the new terrain are drawn. The state
// names the generator's object by its path ("Terrain Generators/GrassLand"), as scene files do.
async function waitGenerator(page, name, chunks = 20, timeout = 30000) {
  const start = Date.now();
  for (;;) {
    const t = await terrain(page);
    const current = String(t.manager.terrainGenerator).split('/').pop();
    if (current === name && t.chunks.length >= chunks) return t;
    if (Date.now() - start > timeout)
      throw new Error(`generator ${t.manager.terrainGenerator} with ${t.chunks.length} chunks after ${timeout} ms, not ${name}`);
    await page.waitForTimeout(200);
  }
}

test('the page streams terrain on its worker pool: 300 chunk render objects within 30 s', { skip: noBuild }, async () => {
  const ctx = await env.browser.newContext(desktop);
  const page = await openGame(ctx, env.url('terrain.html'), { frames: 1 });
  assert.equal(await page.evaluate(() => window.crossOriginIsolated), true);
  // The target flies its automatic path, so chunks behind it go back to the pool as new ones
  // load ahead: count every chunk that got a render object.
  const seen = new Set();
  let most = 0;
  const startedAt = Date.now();
  while (seen.size < 300 && Date.now() - startedAt < 30000) {
    const t = await terrain(page);
    for (const name of t.chunks) seen.add(name);
    most = Math.max(most, t.manager.threadCount);
    await page.waitForTimeout(250);
  }
  assert.ok(seen.size >= 300, `${seen.size} chunk render objects after ${Date.now() - startedAt} ms`);
  assert.ok(most > 1 && most <= chunkWorkers, `loads run on up to ${chunkWorkers} workers at once: ${most}`);
  const stats = await canvasStats(page);
  assert.ok(stats.colours > 20 && stats.topShare < 0.9, `drawn terrain, not a blank canvas: ${JSON.stringify(stats)}`);
  const error = await page.evaluate(() => window.polyloop.error);
  assert.equal(error, undefined, `the page runs on: ${error}\n${page.lines.join('\n')}`);
  await ctx.close();
});

test('with a mouse and keys: a click on a button switches the generator, a drag looks, W flies', { skip: noBuild }, async () => {
  const ctx = await env.browser.newContext(desktop);
  const page = await openGame(ctx, env.url('terrain.html'), { frames: 5 });
  await waitGenerator(page, 'GrassLand');
  // "Alien Planet", the second button; the switch unloads everything and starts again at the origin.
  await page.mouse.click(...await buttonCentre(page, 1));
  await waitGenerator(page, 'AlienPlanet');
  assert.equal((await flyer(page)).automatic, true, 'a press on a button is not a drag');
  // "Caves (SIMD)", the sixth.
  await page.mouse.click(...await buttonCentre(page, 5));
  await waitGenerator(page, 'Caves', 5);

  // The first step takes over from the automatic path, which holds the heading from then on.
  await page.mouse.move(640, 400);
  await page.mouse.down();
  await waitFrames(page, 1);
  await page.mouse.move(660, 400);
  await waitFrames(page, 2);
  const before = await flyer(page);
  assert.equal(before.automatic, false, 'a drag takes over');
  for (let x = 680; x <= 780; x += 20) {
    await page.mouse.move(x, 400);
    await waitFrames(page, 1);
  }
  await page.mouse.up();
  const dragged = await flyer(page);
  assert.ok(Math.abs(dragged.yaw - before.yaw - 30) < 0.01, `120 pixels to the right turn by 30 degrees: ${before.yaw} -> ${dragged.yaw}`);
  await page.keyboard.down('KeyW');
  await waitFrames(page, 10);
  await page.keyboard.up('KeyW');
  const flown = await flyer(page);
  const [dx, , dz] = flown.position.map((v, i) => v - dragged.position[i]);
  assert.ok(Math.hypot(dx, dz) > 1 && Math.abs(Math.atan2(dx, dz) * 180 / Math.PI - dragged.yaw) < 2,
            `W flies along the view: ${dragged.position} -> ${flown.position}`);
  await ctx.close();
});

test('on a phone: a tap on a button switches the generator, a finger drag looks, a second finger flies', { skip: noBuild }, async () => {
  const ctx = await env.browser.newContext(phone);
  const page = await openGame(ctx, env.url('terrain.html'), { frames: 5 });
  assert.equal((await page.evaluate(() => window.polyloop.dump())).mobile, true);
  // "Cracked Surface", the third button.
  await page.touchscreen.tap(...await buttonCentre(page, 2));
  await waitGenerator(page, 'CrackedSurface');

  const touch = await ctx.newCDPSession(page);
  const send = (type, points) => touch.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  await send('touchStart', [{ x: 100, y: 500, id: 1 }]);
  await waitFrames(page, 1);
  await send('touchMove', [{ x: 120, y: 500, id: 1 }]);
  await waitFrames(page, 2);
  const before = await flyer(page);
  assert.equal(before.automatic, false, 'a finger drag takes over');
  for (let x = 140; x <= 220; x += 20) {
    await send('touchMove', [{ x, y: 500, id: 1 }]);
    await waitFrames(page, 1);
  }
  const turned = await flyer(page);
  // 100 page pixels are 200 drawable pixels at 0.25 degrees each.
  assert.ok(Math.abs(turned.yaw - before.yaw - 50) < 0.01, `a drag to the right turns the view by 50 degrees: ${before.yaw} -> ${turned.yaw}`);
  // A second finger down: forward along the view while both are held.
  await send('touchStart', [{ x: 220, y: 500, id: 1 }, { x: 300, y: 700, id: 2 }]);
  await waitFrames(page, 10);
  await send('touchEnd', []);
  await waitFrames(page, 2);
  const flown = await flyer(page);
  const [dx, , dz] = flown.position.map((v, i) => v - turned.position[i]);
  assert.ok(Math.hypot(dx, dz) > 1 && Math.abs(Math.atan2(dx, dz) * 180 / Math.PI - turned.yaw) < 2,
            `two fingers fly along the view: ${turned.position} -> ${flown.position}`);
  await waitFrames(page, 5);
  assert.deepEqual((await flyer(page)).position, flown.position, 'with the fingers lifted the target stays');
  await ctx.close();
});

test('served without cross-origin isolation, the page says which headers it needs; the game page runs there', { skip: noBuild }, async () => {
  const ctx = await env.browser.newContext(desktop);
  const page = await ctx.newPage();
  const requests = [];
  page.on('request', (r) => requests.push(new URL(r.url()).pathname));
  await page.goto(env.plainUrl('terrain.html'));
  await page.locator('#error').waitFor({ state: 'visible', timeout: 10000 });
  const text = await page.locator('#error').textContent();
  for (const header of ['Cross-Origin-Opener-Policy: same-origin', 'Cross-Origin-Embedder-Policy: require-corp'])
    assert.ok(text.includes(header), `the message names ${header}: ${text}`);
  assert.equal(await page.locator('#loading').isHidden(), true, 'no progress bar that never ends');
  assert.ok(!requests.some((p) => p.startsWith('/polyloop-terrain')), `the threaded build is not loaded: ${requests}`);
  const game = await openGame(ctx, env.plainUrl('index.html?scene=HostSample'), { frames: 3 });
  assert.equal(await game.evaluate(() => window.crossOriginIsolated), false);
  await ctx.close();
});
