// The game in a browser: the level on desktops and phones, stored scores and the mute flag
// across reloads, the scene flow from the splash into a level, and the portal services on the
// stand-in portal page. Tests of scenes or components the build does not have yet are skipped
// with the reason.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  start, openGame, dump, findObject, fieldOf, labelTexts, canvasStats, waitFrames, steerSquare, sceneFile, buildList,
  buildUses, objects,
} from './browser.mjs';

const levels = ['SquareScene', 'TriangleScene', 'PentagonScene', 'HexagonScene'];
const hasLevels = !!sceneFile('SquareScene') && buildList().includes('SquareScene');
const noLevels = hasLevels ? false : 'the build has no level scenes yet';
const desktop = { viewport: { width: 1280, height: 720 } };
const phone = {
  viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  userAgent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Mobile/15E148 Safari/604.1',
};
let env;

before(async () => { env = await start(); });
after(async () => { await env.close(); });

const gameState = async (page) => findObject(await dump(page), 'GameState');
const isPlaying = async (page) => fieldOf(await gameState(page), 'GameStateManager', 'isPlaying');
const score = async (page) => fieldOf(await gameState(page), 'ScoreManager', 'curScore');
const playerRotation = async (page) => (await page.evaluate(() => window.polyloop.object('Player'))).object?.rotation;

async function waitPlaying(page, playing, timeout = 60000) {
  const start = Date.now();
  while ((await isPlaying(page)) !== playing) {
    if (Date.now() - start > timeout) throw new Error(`the run is ${playing ? 'not started' : 'still going'} after ${timeout} ms`);
    await page.waitForTimeout(100);
  }
}

// Space until a run starts (the player ignores input while it grows in after a spawn).
async function startRun(page, press = () => page.keyboard.press('Space')) {
  for (let i = 0; i < 50 && !(await isPlaying(page)); ++i) {
    await press();
    await waitFrames(page, 6);
  }
  assert.equal(await isPlaying(page), true, 'a run starts');
}

// A scored run on the square level: a careful lap and a bit, then into a wall. On a busy machine
// a late frame can spoil a turn; like a player, it then tries again (three runs at most).
async function scoredRun(page) {
  for (let attempt = 0; attempt < 3; ++attempt) {
    await startRun(page);
    await steerSquare(page, { turns: 8 });
    await waitPlaying(page, false);
    if (Number(await page.evaluate(() => localStorage.getItem('polyloop:HighestScoreSquareScene'))) >= 1) return;
  }
}

test('a level draws; Space starts a run; the score tab and the labels render', { skip: noLevels }, async () => {
  const ctx = await env.browser.newContext(desktop);
  const page = await openGame(ctx, env.url('index.html?scene=SquareScene'), { frames: 20 });
  const stats = await canvasStats(page);
  assert.ok(stats.colours > 8 && stats.topShare < 0.98, `a drawn level, not a blank canvas: ${JSON.stringify(stats)}`);
  assert.equal(await isPlaying(page), false, 'no run before the first input');
  const texts = labelTexts(await dump(page));
  for (const t of ['Square', 'Triangle', 'Pentagon', 'Hexagon']) assert.ok(texts.includes(t), `the level button ${t}: ${texts}`);
  await startRun(page);
  const before = (await page.evaluate(() => window.polyloop.object('Player'))).object.position;
  await waitFrames(page, 20);
  const after = (await page.evaluate(() => window.polyloop.object('Player'))).object.position;
  assert.ok(after[0] > before[0], `the player moves right from the spawn point: ${before} -> ${after}`);
  const tab = findObject(await dump(page), 'Score');
  assert.equal(fieldOf(tab, 'Label', 'text'), '0', 'the score tab shows the score');
  await ctx.close();
});

test('a scored run stores the best score in localStorage, and it is there after a reload', { skip: noLevels, timeout: 600000 }, async () => {
  const ctx = await env.browser.newContext(desktop);
  const page = await openGame(ctx, env.url('index.html?scene=SquareScene'), { frames: 10 });
  assert.equal(await page.evaluate(() => localStorage.getItem('polyloop:HighestScoreSquareScene')), null);
  await scoredRun(page);
  const stored = await page.evaluate(() => localStorage.getItem('polyloop:HighestScoreSquareScene'));
  assert.ok(Number(stored) >= 1, `a best score of at least one lap: ${stored}`);
  await page.reload();
  await waitFrames(page, 10);
  const state = await dump(page);
  assert.equal(state.preferences.HighestScoreSquareScene, Number(stored));
  assert.equal(fieldOf(findObject(state, 'Best'), 'TextRenderer', 'text'), stored, 'the level shows the stored best');
  await ctx.close();
});

test('the mute flag survives a reload', { skip: noLevels || (!buildUses('MusicToggleManager') && 'no MusicToggleManager in the build yet') }, async () => {
  const ctx = await env.browser.newContext(desktop);
  const page = await openGame(ctx, env.url('index.html?scene=SquareScene'), { frames: 10 });
  assert.equal((await dump(page)).audioVolume, 1);
  await page.keyboard.press('KeyM');
  await waitFrames(page, 3);
  assert.equal(await page.evaluate(() => localStorage.getItem('polyloop:MuteMusic')), '1');
  assert.equal((await dump(page)).audioVolume, 0);
  await page.reload();
  await waitFrames(page, 5);
  assert.equal((await dump(page)).audioVolume, 0, 'muted again after the reload');
  await page.keyboard.press('KeyM');
  await waitFrames(page, 3);
  assert.equal(await page.evaluate(() => localStorage.getItem('polyloop:MuteMusic')), '0');
  assert.equal((await dump(page)).audioVolume, 1);
  await ctx.close();
});

test('on a phone a tap starts a run and a tap turns', { skip: noLevels }, async () => {
  const ctx = await env.browser.newContext(phone);
  const page = await openGame(ctx, env.url('index.html?scene=SquareScene'), { frames: 10 });
  assert.equal((await dump(page)).mobile, true);
  const centre = [195, 422];  // the track's inner square: no UI there
  await startRun(page, () => page.touchscreen.tap(...centre));
  const heading = await playerRotation(page);
  assert.ok(Math.abs(2 * Math.atan2(heading[2], heading[3])) < 0.01, `facing right along the top side: ${heading}`);
  await waitFrames(page, 20);
  await page.touchscreen.tap(...centre);
  // A clockwise quarter turn about z, from facing right to facing down. Watched frame by frame:
  // facing down, the player meets the inner wall soon after and a new one spawns facing right.
  await page.waitForFunction(() => {
    const q = window.polyloop.object('Player').object?.rotation;
    return q && Math.abs(2 * Math.atan2(q[2], q[3]) * 180 / Math.PI + 90) < 1;
  }, null, { timeout: 10000, polling: 'raf' });
  await ctx.close();
});

// Objects of a scene file whose platform components remove them on phones or on desktops.
function platformRules(scene) {
  const rules = [];
  const walk = (list) => {
    for (const o of list || []) {
      for (const c of o.components || []) {
        if (c.type === 'MobileDisabler') rules.push({ name: o.name, mobile: false, desktop: true });
        if (c.type === 'PlatformDisabler')
          rules.push({ name: o.name, mobile: !c._disableOnMobile, desktop: !c._disableOnDesktop });
      }
      walk(o.children);
    }
  };
  walk(JSON.parse(sceneFile(scene)).objects);
  return rules;
}

test('mobile-only and desktop-only objects follow the platform', {
  skip: noLevels || (!buildUses('PlatformDisabler') && !buildUses('MobileDisabler') && 'no platform-dependent objects in the build yet'),
}, async () => {
  const scene = buildList().find((s) => platformRules(s).length > 0);
  const rules = platformRules(scene);
  for (const [kind, options] of [['desktop', desktop], ['mobile', phone]]) {
    const ctx = await env.browser.newContext(options);
    const page = await openGame(ctx, env.url(`index.html?scene=${scene}`), { frames: 10 });
    const state = await dump(page);
    for (const rule of rules) {
      const found = [...objects(state)].find(({ object }) => object.name === rule.name);
      const active = !!found && found.object.active;
      assert.equal(active, rule[kind], `${scene}/${rule.name} on ${kind}`);
    }
    await ctx.close();
  }
});

// From the first scene in build order, clicks and Space until a level is on (the continue
// screen ignores input for its first seconds).
async function playIntoALevel(page, timeout = 90000) {
  const start = Date.now();
  for (;;) {
    const state = await dump(page);
    if (levels.includes(state.scene)) return state.scene;
    if (Date.now() - start > timeout) throw new Error(`still in ${state.scene} after ${timeout} ms`);
    await page.mouse.click(640, 360);
    await page.waitForTimeout(400);
    await page.keyboard.press('Space');
    await page.waitForTimeout(400);
  }
}

const hasFlow = buildUses('SplashScreenLoadScene') || buildUses('ClickOrSpaceToContinue');

test('the splash shows, then a click and Space go through the continue screen into a level', {
  skip: noLevels || (!hasFlow && 'no splash or continue screen in the build yet'), timeout: 180000,
}, async () => {
  const ctx = await env.browser.newContext(desktop);
  const page = await openGame(ctx, env.url('index.html'), { frames: 5 });
  const first = (await dump(page)).scene;
  assert.equal(first, buildList()[0]);
  assert.ok(!levels.includes(first), 'the build opens on a screen before the levels');
  await waitFrames(page, 30);
  const stats = await canvasStats(page);
  assert.ok(stats.colours > 4 && stats.topShare < 0.995, `the splash draws: ${JSON.stringify(stats)}`);
  const seen = new Set([first]);
  const level = await playIntoALevel(page);
  seen.add(level);
  assert.ok(levels.includes(level));
  await startRun(page);
  await ctx.close();
});

const hasPortal = buildUses('KongregateAPIManager');
const noPortal = noLevels || (!hasPortal && 'no KongregateAPIManager in the build yet');

// The portal page at an address of the portal's domain (or not), played into the square level.
async function portalGame(url) {
  const ctx = await env.browser.newContext(desktop);
  const managerInLevel = (sceneFile('SquareScene') || '').includes('"KongregateAPIManager"');
  const page = await openGame(ctx, managerInLevel ? `${url}?scene=SquareScene` : url, { frames: 5 });
  if (!managerInLevel) {
    await playIntoALevel(page);
    if ((await dump(page)).scene !== 'SquareScene') {
      await page.mouse.click(380, 672);  // the level choice's Square button
      await page.waitForFunction(() => window.polyloop.dump().scene === 'SquareScene', null, { timeout: 20000 });
      await waitFrames(page, 10);
    }
  }
  return { ctx, page };
}

test('on the portal the manager is kept as KongregateAPI, logs the user and submits the score', { skip: noPortal, timeout: 600000 }, async () => {
  const { ctx, page } = await portalGame(env.portalUrl('portal-test.html'));
  await page.waitForFunction(() => window.portal.ready);
  await waitFrames(page, 5);
  const state = await dump(page);
  const managers = [...objects(state)].filter(({ object }) => object.components.some((c) => c.type === 'KongregateAPIManager'));
  assert.equal(managers.length, 1, 'one manager survives');
  assert.equal(managers[0].object.name, 'KongregateAPI');
  assert.deepEqual(await page.evaluate(() => window.portal.inits), [['KongregateAPI', 'OnKongregateAPILoaded']]);
  assert.ok(state.log.includes('Kongregate User Info: tester, userId: 12345'), `the user line in the log: ${state.log}`);
  await scoredRun(page);
  const best = Number(await page.evaluate(() => localStorage.getItem('polyloop:HighestScoreSquareScene')));
  const submits = await page.evaluate(() => window.portal.submits);
  assert.ok(submits.some(([name, value]) => name === 'SquareHiscore' && value === best), JSON.stringify(submits));
  await ctx.close();
});

test('on a page outside the portal no manager survives and nothing is submitted', { skip: noPortal, timeout: 600000 }, async () => {
  const { ctx, page } = await portalGame(env.url('portal-test.html'));
  await waitFrames(page, 30);
  const state = await dump(page);
  assert.equal([...objects(state)].filter(({ object }) => object.components.some((c) => c.type === 'KongregateAPIManager')).length, 0);
  assert.equal(findObject(state, 'KongregateAPI'), null);
  await scoredRun(page);
  assert.deepEqual(await page.evaluate(() => window.portal.inits), []);
  assert.deepEqual(await page.evaluate(() => window.portal.submits), []);
  await ctx.close();
});

test('the level\'s full-screen button takes the page to full screen', {
  skip: noLevels || (!buildUses('FullscreenSetter') && 'no FullscreenSetter in the build yet'),
}, async () => {
  const ctx = await env.browser.newContext(desktop);
  const page = await openGame(ctx, env.url('index.html?scene=SquareScene'), { frames: 20 });
  assert.equal((await dump(page)).fullScreen, false);
  await page.mouse.click(935, 672);  // "Full", right of the mute toggle
  await page.waitForFunction(() => document.fullscreenElement === document.getElementById('canvas'), null, { timeout: 10000 });
  await waitFrames(page, 3);
  assert.equal((await dump(page)).fullScreen, true);
  await ctx.close();
});
