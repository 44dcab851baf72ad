#!/usr/bin/env node
// A 300-frame Run at the start-up settings in the browser (Debian's chromium, headless) beside
// quorvale-cli's Run of the same seed, alternating the two in every round. The browser's Run is
// "1c" three times (the same 300 frames: a Run's draws depend only on the World and the random
// source), timed from the click to the Run's end, with "Always" ticked as at start-up and
// unticked as quorvale-cli runs; quorvale-cli's is the "seconds" of its summary.
//
// Each round opens a fresh page and waits half a second, as a user does before the first click:
// "first 300 frames" are the page's first Run. "frames 301-600" are the next 300 of
// the same page, beside quorvale-cli's 600-frame Run less its 300-frame one. Prints each ratio's
// median, min and max, and checks that the browser and quorvale-cli end in the same World.
//
// Needs web/build.sh's site and web/tests' npm packages (web/test.sh makes both).
// Usage: bench/web-speed.mjs [BUILD_DIR] [ROUNDS]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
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

const { serveSite } = await import(path.join(root, 'web/tests/site-server.mjs'));
const server = await serveSite(site);
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] });
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvale-bench-'));

// Milliseconds of the first and of the second three "1c" Runs in a fresh page, and the Worlds
// they leave.
async function browserRun(always) {
  const page = await browser.newPage();
  await page.goto(`${server.base}?seed=${seed}`);
  await page.waitForSelector('body[data-ready=yes]');
  await page.$$eval('input[name=RadioGroupRunTo]', inputs => inputs[0].click());
  // Half a second, as a user takes before the first click: the page's warm-up Run has the
  // browser optimise the code in the background meanwhile.
  await new Promise(resolve => setTimeout(resolve, 500));
  const runs = async () => page.evaluate(async always => {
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
  const result = {};
  for (const [part, frames] of [['first', '300'], ['second', '600']]) {
    const ms = await runs();
    const frame = (await page.evaluate(() => window.quorvale.state())).EditFrame.text;
    if (frame !== frames) throw new Error(`the browser's Run ended at frame ${frame}`);
    result[part] = { ms, world: Buffer.from(await page.evaluate(() => Array.from(window.quorvale.world()))) };
  }
  await page.close();
  return result;
}

function cliRun(frames) {
  const saved = path.join(scratch, 'world.txt');
  const summary = JSON.parse(execFileSync(cli, ['--seed', String(seed), '--frames', String(frames), '--summary', '-', '--save', saved, '--quiet'], { encoding: 'utf8' }));
  const world = Buffer.from(fs.readFileSync(saved, 'utf8').trim().split(/\s+/).map(Number));
  return { ms: summary.seconds * 1000, world };
}

const ratios = {}, times = {};
const note = (table, key, v) => (table[key] = table[key] || []).push(v);
for (let round = 0; round < rounds; round++) {
  const c300 = cliRun(300), c600 = cliRun(600);
  const browsers = { ticked: await browserRun(true), unticked: await browserRun(false) };
  note(times, 'quorvale-cli, 300 frames (ms)', c300.ms);
  note(times, 'quorvale-cli, frames 301-600 (ms)', c600.ms - c300.ms);
  for (const [always, b] of Object.entries(browsers)) {
    if (!b.first.world.equals(c300.world) || !b.second.world.equals(c600.world))
      throw new Error('the browser and quorvale-cli ended in different Worlds');
    note(times, `browser, "Always" ${always}, first 300 (ms)`, b.first.ms);
    note(times, `browser, "Always" ${always}, 301-600 (ms)`, b.second.ms);
    note(ratios, `"Always" ${always}, first 300 frames`, b.first.ms / c300.ms);
    note(ratios, `"Always" ${always}, frames 301-600`, b.second.ms / (c600.ms - c300.ms));
  }
}
await browser.close();
server.close();
fs.rmSync(scratch, { recursive: true, force: true });

const median = v => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const line = (name, v, unit = '') =>
  console.log(`${name.padEnd(44)} median ${median(v).toFixed(2)}${unit}  min ${Math.min(...v).toFixed(2)}${unit}  max ${Math.max(...v).toFixed(2)}${unit}`);
console.log(`300 frames at the start-up settings, seed ${seed}, ${rounds} rounds; the same Worlds in every Run`);
for (const [name, v] of Object.entries(times)) line(name, v);
console.log('browser / quorvale-cli:');
for (const [name, v] of Object.entries(ratios)) line('  ' + name, v);
