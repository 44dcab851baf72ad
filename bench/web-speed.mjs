#!/usr/bin/env node
// A 300-frame Run at the start-up settings in the browser (Debian's chromium, headless) beside
// quorvale-cli's Run of the same seed, alternating the two in every round. The browser's Run is
// "1c" three times (the same 300 frames: a Run's draws depend only on the World and the random
// source), timed from the click to the Run's end, with "Always" ticked as at start-up and
// unticked as quorvale-cli runs; quorvale-cli's is the "seconds" of its summary. Prints each
// ratio's median, min and max, and checks that both Runs end in the same World.
//
// Needs web/build.sh's site and web/tests' npm packages (web/test.sh makes both).
// Usage: bench/web-speed.mjs [BUILD_DIR] [ROUNDS]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const build = path.resolve(process.argv[2] || path.join(root, 'build'));
const rounds = Number(process.argv[3] || 11);
const site = path.join(root, 'build-web', 'site');
const cli = path.join(build, 'cli', 'quorvale-cli');
const seed = 1;
for (const needed of [cli, path.join(site, 'quorvale.wasm')])
  if (!fs.existsSync(needed)) { console.error(`no ${needed}: build first (./test, or web/test.sh)`); process.exit(2); }
const { default: puppeteer } = await import(path.join(root, 'web/tests/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js'));

const kinds = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
  const file = path.join(site, path.basename(new URL(request.url, 'http://x').pathname) || 'index.html');
  if (!fs.existsSync(file)) return response.writeHead(404).end();
  response.writeHead(200, { 'Content-Type': kinds[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(response);
});
await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] });
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvale-bench-'));

// Milliseconds of three "1c" Runs in a fresh page, and the World they leave.
async function browserRun(always) {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/?seed=${seed}`);
  await page.waitForSelector('body[data-ready=yes]');
  await page.$$eval('input[name=RadioGroupRunTo]', inputs => inputs[0].click());
  const ms = await page.evaluate(async always => {
    let total = 0;
    for (let k = 0; k < 3; k++) {
      // A Run ends with "Always" ticked again, as the window's does.
      const box = document.getElementById('CheckBoxRenderEveryMove');
      if (box.checked !== always) {
        box.click();
        await window.quorvale.idle();
      }
      const start = performance.now();
      document.getElementById('ButtonRunRandomCell').click();
      await window.quorvale.idle();
      total += performance.now() - start;
    }
    return total;
  }, always);
  const frame = (await page.evaluate(() => window.quorvale.state())).EditFrame.text;
  const world = Buffer.from(await page.evaluate(() => Array.from(window.quorvale.world())));
  await page.close();
  if (frame !== '300') throw new Error(`the browser's Run ended at frame ${frame}`);
  return { ms, world };
}

function cliRun() {
  const saved = path.join(scratch, 'world.txt');
  const summary = JSON.parse(execFileSync(cli, ['--seed', String(seed), '--frames', '300', '--summary', '-', '--save', saved, '--quiet'], { encoding: 'utf8' }));
  const world = Buffer.from(fs.readFileSync(saved, 'utf8').trim().split(/\s+/).map(Number));
  return { ms: summary.seconds * 1000, world };
}

// The first pages compile the module's code, and optimise it while they run; later pages take
// the optimised code from the browser's cache. One untimed Run first, as a user's session has.
await browserRun(false);

const ratios = { always: [], never: [] };
const times = { cli: [], always: [], never: [] };
for (let round = 0; round < rounds; round++) {
  const c = cliRun(), a = await browserRun(true), n = await browserRun(false);
  if (!c.world.equals(a.world) || !c.world.equals(n.world)) throw new Error('the browser and quorvale-cli ended in different Worlds');
  times.cli.push(c.ms); times.always.push(a.ms); times.never.push(n.ms);
  ratios.always.push(a.ms / c.ms);
  ratios.never.push(n.ms / c.ms);
}
await browser.close();
server.close();
fs.rmSync(scratch, { recursive: true, force: true });

const median = v => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const line = (name, v, unit = '') =>
  console.log(`${name.padEnd(44)} median ${median(v).toFixed(2)}${unit}  min ${Math.min(...v).toFixed(2)}${unit}  max ${Math.max(...v).toFixed(2)}${unit}`);
console.log(`300 frames at the start-up settings, seed ${seed}, ${rounds} rounds; the same World in every Run`);
line('quorvale-cli Run (ms)', times.cli);
line('browser, "Always" ticked (ms)', times.always);
line('browser, "Always" unticked (ms)', times.never);
line('browser / quorvale-cli, "Always" ticked', ratios.always);
line('browser / quorvale-cli, "Always" unticked', ratios.never);
