#!/usr/bin/env node
// What a class waits for when it opens the page: the module's size (raw and gzipped, as a web
// server sends it compressed) and the time from a local load to the first picture of the World
// on screen (the page's "quorvale-first-picture" mark, from the navigation's start), over fresh
// pages in Debian's chromium, headless. Given several sites (an older build's beside this one),
// measures them side by side, alternating in every round; prints each one's median, min, max.
//
// Needs web/build.sh's site and web/tests' npm packages (web/test.sh makes both).
// Usage: bench/web-load.mjs [ROUNDS] [SITE_DIR...]   (default: 11 rounds of build-web/site)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const rounds = Number(process.argv[2] || 11);
const sites = process.argv.length > 3 ? process.argv.slice(3).map(s => path.resolve(s)) : [path.join(root, 'build-web', 'site')];
for (const site of sites)
  if (!fs.existsSync(path.join(site, 'quorvale.wasm'))) { console.error(`no ${site}/quorvale.wasm: build first (web/build.sh)`); process.exit(2); }
const { default: puppeteer } = await import(path.join(root, 'web/tests/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js'));
const { serveSite } = await import(path.join(root, 'web/tests/site-server.mjs'));

const servers = await Promise.all(sites.map(site => serveSite(site)));
const args = ['--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });

async function firstPicture(base) {
  const page = await browser.newPage();
  await page.setCacheEnabled(false);
  await page.goto(`${base}?seed=1`);
  await page.waitForFunction(() => performance.getEntriesByName('quorvale-first-picture').length > 0, { timeout: 30000 });
  const ms = await page.evaluate(() => performance.getEntriesByName('quorvale-first-picture')[0].startTime);
  await page.close();
  return ms;
}

const times = sites.map(() => []);
for (let round = 0; round < rounds; round++)
  for (let k = 0; k < sites.length; k++) times[k].push(await firstPicture(servers[k].base));
await browser.close();
servers.forEach(s => s.close());

const median = list => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
for (let k = 0; k < sites.length; k++) {
  const wasm = fs.readFileSync(path.join(sites[k], 'quorvale.wasm'));
  const js = fs.readFileSync(path.join(sites[k], 'quorvale.js'));
  const gz = bytes => zlib.gzipSync(bytes, { level: 9 }).length;
  console.log(sites[k]);
  console.log(`  quorvale.wasm   ${(wasm.length / 1024).toFixed(1)} KB, gzipped ${(gz(wasm) / 1024).toFixed(1)} KB`);
  console.log(`  quorvale.js     ${(js.length / 1024).toFixed(1)} KB, gzipped ${(gz(js) / 1024).toFixed(1)} KB`);
  const t = times[k];
  console.log(`  first picture   median ${median(t).toFixed(0)} ms  min ${Math.min(...t).toFixed(0)}  max ${Math.max(...t).toFixed(0)}  (${rounds} loads)`);
}
