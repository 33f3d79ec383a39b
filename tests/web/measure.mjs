// Figures of the web build in this machine's headless Chromium: the sizes of the WebAssembly and
// data files, the time from navigation to the first frame, and the frame rate of a level over a
// few seconds. Prints them; asserts nothing (they depend on the machine).
import { statSync } from 'node:fs';
import { resolve } from 'node:path';
import { start, openGame, siteDir, buildList } from './browser.mjs';

const seconds = Number(process.env.WEB_MEASURE_SECONDS || 5);
const size = (f) => statSync(resolve(siteDir, f)).size;
const list = buildList();
const scene = list.includes('SquareScene') ? 'SquareScene' : 'HostSample';

const env = await start();
try {
  const firstFrames = [];
  let fps = 0, runFps = 0;
  const rate = async (page) => {
    const f0 = await page.evaluate(() => window.polyloop.frames);
    const t0 = Date.now();
    await page.waitForTimeout(seconds * 1000);
    const f1 = await page.evaluate(() => window.polyloop.frames);
    return (f1 - f0) / ((Date.now() - t0) / 1000);
  };
  for (let run = 0; run < 3; ++run) {
    const ctx = await env.browser.newContext({ viewport: { width: 1280, height: 720 } });
    const page = await openGame(ctx, env.url(`index.html?scene=${scene}`), { frames: 1 });
    firstFrames.push(await page.evaluate(() => window.polyloop.firstFrameAt));
    if (run === 0) {
      await page.waitForTimeout(1000);
      fps = await rate(page);
      // During a run the view warps and pulses with the music.
      await page.keyboard.press('Space');
      runFps = await rate(page);
    }
    await ctx.close();
  }
  firstFrames.sort((a, b) => a - b);
  const kib = (n) => (n / 1024).toFixed(0) + ' KiB';
  console.log(`web figures: polyloop.wasm ${kib(size('polyloop.wasm'))}, polyloop.data ${kib(size('polyloop.data'))}, ` +
              `polyloop.js ${kib(size('polyloop.js'))}`);
  console.log(`web figures: first frame after ${firstFrames[1].toFixed(0)} ms (median of 3 loads from 127.0.0.1), ` +
              `${scene} at ${fps.toFixed(1)} frames/s before a run and ${runFps.toFixed(1)} during one (${seconds} s each, ` +
              '1280x720, headless Chromium on SwiftShader)');
} finally {
  await env.close();
}
