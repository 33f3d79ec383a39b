// Runs the browser tests against one Chromium: it starts the browser, hands its address to every
// test file (and to the figures, unless WEB_MEASURE=0) through POLYLOOP_BROWSER_WS, and closes it
// when they are done. Exits with the tests' status.
//   node tests/web/run.mjs [node --test arguments]
import { spawn } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchServer } from './browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const server = await launchServer();
const env = { ...process.env, POLYLOOP_BROWSER_WS: server.wsEndpoint() };
const run = (args) => new Promise((ok) => {
  const child = spawn(process.execPath, args, { env, stdio: 'inherit' });
  child.on('exit', (code, signal) => ok(signal ? 1 : code));
});
let status = 0;
try {
  if (process.env.WEB_MEASURE !== '0') status = await run([resolve(here, 'measure.mjs')]);
  const tests = await run(['--test', '--test-concurrency=1', ...process.argv.slice(2), here]);
  status = status || tests;
} finally {
  await server.close();
}
process.exit(status);
