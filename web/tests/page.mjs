// What the browser tests share: the site served and a browser for each test file, a fresh page of
// the form, its model read back, the user's actions on it, and the desktop's answers.
//
// Environment: QUORVALE_SITE (the built site), QUORVALE_CLI, QUORVALE_TOOLS (the folder holding
// make_bitmap_seeds and desktop_bitmap_results), QUORVALE_PYTHONPATH (the built Python package).
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { serveSite } from './site-server.mjs';

export const site = process.env.QUORVALE_SITE;
export const cli = process.env.QUORVALE_CLI;
export const tools = process.env.QUORVALE_TOOLS;
export const pythonPath = process.env.QUORVALE_PYTHONPATH;
export const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvale-web-'));
export let base, browser;
let server;

// The site's server and a browser, for the tests of the file that calls it.
export function usePages() {
  before(async () => {
    server = await serveSite(site);
    base = server.base;
    browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] });
  });
  after(async () => {
    await browser?.close();
    server?.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  });
}

// A fresh page of the form at this address's query (everything after "?"); page errors fail the
// test that made it. Touch is set before the page loads: turning it on later reloads the page
// under the test.
export async function openAddress(query, t, { hasTouch = false, height = 566 } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  t.after(async () => {
    await page.close();
    assert.deepEqual(errors, [], 'no error on the page');
  });
  await page.setViewport({ width: 887, height, hasTouch });
  await page.goto(`${base}?${query}`);
  await page.waitForSelector('body[data-ready=yes]', { timeout: 30000 });
  return page;
}

// A fresh page of the form with this seed.
export const openForm = (seed, t, options) => openAddress(`seed=${seed}`, t, options);

export const state = page => page.evaluate(() => window.quorvale.state());
export const idle = page => page.evaluate(() => window.quorvale.idle());
export const world = async page => Uint8Array.from(await page.evaluate(() => Array.from(window.quorvale.world())));
export const planes = async page => Uint8Array.from(await page.evaluate(() => Array.from(window.quorvale.planes())));
export const cell = (grid, x, y) => grid[x * 200 + y];
export const value = (page, id) => page.$eval('#' + id, e => e.value);

export async function setInput(page, id, text) {
  await page.$eval('#' + id, (e, t) => { e.value = t; e.dispatchEvent(new Event('input')); }, String(text));
  await idle(page);
}

export async function click(page, id) {
  await page.click('#' + id);
  await idle(page);
}

// The page's point for view pixel (x, y).
export async function viewPoint(page, x, y) {
  const box = await (await page.$('#PaintBox')).boundingBox();
  return [box.x + x + 0.5, box.y + y + 0.5];
}

// Chooses `file` through "Open" and waits until the page has handled it.
export async function openChosen(page, file) {
  const handled = await page.evaluate(() => window.quorvale.filesHandled());
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#ButtonOpen')]);
  await chooser.accept([file]);
  await page.waitForFunction(n => window.quorvale.filesHandled() > n, {}, handled);
  await idle(page);
}

export async function waitFor(page, condition, what) {
  for (let i = 0; i < 400; i++) {
    if (condition(await state(page))) return;
    await new Promise(resolve => setTimeout(resolve, 25));
  }
  assert.fail('waited in vain for ' + what);
}

export function cliWorld(args) {
  const file = path.join(scratch, `cli-${process.hrtime.bigint()}.txt`);
  execFileSync(cli, [...args, '--save', file, '--quiet']);
  return file;
}

export function parseWorld(text) {
  const values = text.trim().split(/\s+/).map(Number);
  const grid = new Uint8Array(40000);
  values.forEach((v, i) => { grid[i] = v; });
  return grid;
}

// The measures Python's quorvale.measures gives for a World (as the page keeps it, column by
// column) under the settings given.
export function pythonMeasures(grid, settings) {
  const script = [
    'import json, sys',
    'import numpy as np',
    'import quorvale as qv',
    'given = json.load(sys.stdin)',
    'cells = np.array(given["grid"], np.uint8).reshape(200, 200).T',
    'print(json.dumps(qv.measures(cells, **given["settings"])))',
  ].join('\n');
  const output = execFileSync('/usr/bin/python3', ['-c', script], {
    input: JSON.stringify({ grid: Array.from(grid), settings }),
    env: { ...process.env, PYTHONPATH: pythonPath },
  });
  return JSON.parse(output.toString());
}
