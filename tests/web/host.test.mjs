// The host in a browser, on the host's sample scene: drawing, the canvas size, clicks and taps
// into the UI, the mobile flag, preferences from localStorage and page callbacks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { start, openGame, dump, canvasStats, labelTexts, waitFrames } from './browser.mjs';

const sample = 'index.html?scene=HostSample';
const phone = {
  viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36',
};
let env;

before(async () => { env = await start(); });
after(async () => { await env.close(); });

async function clicksLabel(page) {
  return labelTexts(await dump(page)).find((t) => t.startsWith('Clicks:'));
}

test('the page draws the scene into a canvas sized to the page at the device pixel ratio', async () => {
  for (const scale of [1, 2]) {
    const ctx = await env.browser.newContext({ viewport: { width: 800, height: 600 }, deviceScaleFactor: scale });
    const page = await openGame(ctx, env.url(sample), { frames: 10 });
    const size = await page.evaluate(() => [canvas.width, canvas.height]);
    assert.deepEqual(size, [800 * scale, 600 * scale]);
    const stats = await canvasStats(page);
    assert.ok(stats.colours > 20 && stats.topShare < 0.95, `a drawn picture, not a blank canvas: ${JSON.stringify(stats)}`);
    assert.equal(await page.locator('#loading').isHidden(), true, 'the progress bar goes once the game draws');
    const state = await dump(page);
    assert.equal(state.scene, 'HostSample');
    assert.equal(state.mobile, false, 'a desktop browser is not mobile');
    // A resized page resizes the drawable on the next frame.
    await page.setViewportSize({ width: 640, height: 360 });
    await waitFrames(page, 3);
    assert.deepEqual(await page.evaluate(() => [canvas.width, canvas.height]), [640 * scale, 360 * scale]);
    await ctx.close();
  }
});

test('a mouse click on a button reaches the UI', async () => {
  const ctx = await env.browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await openGame(ctx, env.url(sample), { frames: 10 });
  assert.equal(await clicksLabel(page), 'Clicks: 0');
  await page.mouse.click(400, 270);
  await waitFrames(page, 3);
  assert.equal(await clicksLabel(page), 'Clicks: 1');
  await page.mouse.click(20, 20);  // off the button
  await waitFrames(page, 3);
  assert.equal(await clicksLabel(page), 'Clicks: 1');
  await ctx.close();
});

test('on a phone the platform is mobile and a tap presses like a click', async () => {
  const ctx = await env.browser.newContext(phone);
  const page = await openGame(ctx, env.url(sample), { frames: 10 });
  const state = await dump(page);
  assert.equal(state.mobile, true);
  assert.deepEqual(await page.evaluate(() => [canvas.width, canvas.height]), [390 * 3, 844 * 3]);
  await page.touchscreen.tap(195, 397);  // the button
  await waitFrames(page, 3);
  assert.equal(await clicksLabel(page), 'Clicks: 1');
  await page.touchscreen.tap(112, 505);  // the toggle
  await waitFrames(page, 3);
  assert.ok(labelTexts(await dump(page)).includes('Sound: on'), 'a tap flips the toggle');
  await page.touchscreen.tap(20, 20);
  await waitFrames(page, 3);
  assert.equal(await clicksLabel(page), 'Clicks: 1', 'a tap off the button presses nothing');
  await ctx.close();
});

test('preferences are read from localStorage as integers; other items are skipped', async () => {
  const ctx = await env.browser.newContext({ viewport: { width: 640, height: 480 } });
  await ctx.addInitScript(() => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    localStorage.setItem('polyloop:MuteMusic', '1');
    localStorage.setItem('polyloop:HighestScoreSquareScene', '-12');
    localStorage.setItem('polyloop:Broken', 'twelve');
    localStorage.setItem('polyloop:TooBig', '4294967296');
    localStorage.setItem('someoneElse', '5');
  });
  const page = await openGame(ctx, env.url(sample));
  const prefs = (await dump(page)).preferences;
  assert.deepEqual(prefs, { HighestScoreSquareScene: -12, MuteMusic: 1 });
  assert.ok(page.lines.some((l) => l.includes('polyloop:Broken') && l.includes('32-bit integer')), page.lines.join('\n'));
  await page.reload();
  await waitFrames(page, 3);
  assert.deepEqual((await dump(page)).preferences, prefs, 'the same store after a reload');
  await ctx.close();
});

test('a page callback to a missing object is reported and the game goes on', async () => {
  const ctx = await env.browser.newContext({ viewport: { width: 640, height: 480 } });
  const page = await openGame(ctx, env.url(sample));
  await page.evaluate(() => polyloop.sendMessage('NoSuchObject', 'OnSomething', 'text'));
  await waitFrames(page, 5);
  assert.ok(page.lines.some((l) => l.includes("no object named 'NoSuchObject'")), page.lines.join('\n'));
  await ctx.close();
});

test('a page without WebGL2 shows a message instead of the game', async () => {
  const ctx = await env.browser.newContext({ viewport: { width: 640, height: 480 } });
  await ctx.addInitScript(() => {
    const real = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : real.call(this, kind, ...rest);
    };
  });
  const page = await ctx.newPage();
  await page.goto(env.url(sample));
  await page.waitForSelector('#error:not([hidden])');
  assert.match(await page.textContent('#error'), /WebGL2/);
  assert.equal(await page.evaluate(() => window.polyloop.frames), 0);
  await ctx.close();
});

test('music plays through the browser audio, and a suspended audio context resumes at the next gesture', async () => {
  const ctx = await env.browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await openGame(ctx, env.url(sample), { frames: 10 });
  const audio = () => page.evaluate(() => Object.values(AL.contexts).map((c) => ({
    state: c.audioCtx.state, sources: Object.keys(c.sources).length,
    queued: Object.values(c.sources).reduce((n, s) => n + s.bufQueue.length, 0) })));
  let [state] = await audio();
  assert.equal(state.sources, 1, 'one source streams the scene music');
  assert.ok(state.queued > 0, 'synthesised buffers are queued');
  // Browsers hold audio until the user interacts; headless Chromium does not, so hold it here.
  await page.evaluate(() => Promise.all(Object.values(AL.contexts).map((c) => c.audioCtx.suspend())));
  [state] = await audio();
  assert.equal(state.state, 'suspended');
  await page.keyboard.press('KeyX');
  await page.waitForFunction(() => Object.values(AL.contexts).every((c) => c.audioCtx.state === 'running'));
  await ctx.close();
});

test('page scripting: evaluate in the page scope, call by dotted name with arguments, failures only warn', async () => {
  const ctx = await env.browser.newContext({ viewport: { width: 640, height: 480 } });
  const page = await openGame(ctx, env.url(sample));
  const result = await page.evaluate(() => {
    // The game's side of the bridge, given C strings as the game passes them.
    const cstr = (s) => {
      const size = lengthBytesUTF8(s) + 1;
      const p = Module._malloc(size);
      stringToUTF8(s, p, size);
      return p;
    };
    const evaluate = (s) => polyloop_js_evaluate(cstr(s));
    const call = (name, args) => polyloop_js_call(cstr(name), cstr(JSON.stringify(args)));
    window.portalish = { stats: { calls: [], submit(name, value) { this.calls.push([name, value, typeof value]); } } };
    return {
      evaluated: evaluate('var evaluatedAtTop = 6 * 7;'),
      top: window.evaluatedAtTop,
      called: call('portalish.stats.submit', ['SquareHiscore', 30]),
      calls: window.portalish.stats.calls,
      missingOwner: call('nobody.stats.submit', ['x', 1]),
      notAFunction: call('portalish.stats', []),
      throwing: evaluate('throw new Error("boom")'),
      syntax: evaluate('this is not javascript'),
      unicode: call('portalish.stats.submit', ['Päivä ✓', -5]),
    };
  });
  assert.deepEqual(result, {
    evaluated: 1, top: 42, called: 1,
    calls: [['SquareHiscore', 30, 'number'], ['Päivä ✓', -5, 'number']],
    missingOwner: 0, notAFunction: 0, throwing: 0, syntax: 0, unicode: 1,
  });
  assert.ok(page.lines.some((l) => l.includes('page call nobody.stats.submit failed') && l.includes('nobody is not defined')));
  assert.ok(page.lines.some((l) => l.includes('page script failed') && l.includes('boom')));
  await waitFrames(page, 5);  // the game goes on
  await ctx.close();
});

test('a page callback sent before the game is up arrives once it is', async () => {
  const ctx = await env.browser.newContext({ viewport: { width: 640, height: 480 } });
  await ctx.addInitScript(() => {
    // Sent from the page's own start-up, long before the WebAssembly is compiled.
    window.addEventListener('DOMContentLoaded', () => window.polyloop.sendMessage('Nobody', 'OnEarly', 'x'));
  });
  const page = await openGame(ctx, env.url(sample));
  assert.ok(page.lines.some((l) => l.includes("page callback OnEarly: no object named 'Nobody'")), page.lines.join('\n'));
  await ctx.close();
});

test('a progress bar rises while the WebAssembly and the data download, and goes at the first frame', async () => {
  const ctx = await env.browser.newContext({ viewport: { width: 640, height: 480 } });
  const page = await ctx.newPage();
  // About three seconds of download.
  const cdp = await ctx.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 20, downloadThroughput: 900 * 1024, uploadThroughput: 900 * 1024 });
  await page.addInitScript(() => {
    window.progressSeen = [];
    const sample = () => {
      const bar = document.getElementById('progress');
      if (bar && !document.getElementById('loading').hidden) window.progressSeen.push(bar.value);
      if (!window.polyloop || !window.polyloop.firstFrameAt) requestAnimationFrame(sample);
    };
    requestAnimationFrame(sample);
  });
  await page.goto(env.url(sample));
  await waitFrames(page, 3, 60000);
  const seen = await page.evaluate(() => window.progressSeen);
  assert.ok(seen.some((v) => v > 0.1 && v < 0.8), `values along the way: ${[...new Set(seen.map((v) => v.toFixed(2)))]}`);
  for (let i = 1; i < seen.length; ++i) assert.ok(seen[i] >= seen[i - 1], 'the bar never goes back');
  assert.equal(await page.locator('#loading').isHidden(), true);
  await ctx.close();
});

test('full screen entered and left in the browser is what the game sees', async () => {
  const ctx = await env.browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await openGame(ctx, env.url(sample));
  assert.equal((await dump(page)).fullScreen, false);
  // A key press makes the request a user gesture.
  await page.evaluate(() => window.addEventListener('keydown', () => canvas.requestFullscreen(), { once: true }));
  await page.keyboard.press('KeyF');
  await page.waitForFunction(() => document.fullscreenElement === canvas);
  await waitFrames(page, 3);
  assert.equal((await dump(page)).fullScreen, true);
  await page.evaluate(() => document.exitFullscreen());
  await page.waitForFunction(() => !document.fullscreenElement);
  await waitFrames(page, 3);
  assert.equal((await dump(page)).fullScreen, false);
  await ctx.close();
});
