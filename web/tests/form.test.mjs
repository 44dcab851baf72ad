// The page in Debian's chromium, driven as a user drives the window: start-up, fills, painting,
// Run and Stop, settings changed during a Run, Count Agents, Open, Save, Import and
// "BMP to Screen". Where the desktop decides, its answer is asked of quorvale-cli or of
// desktop_bitmap_results, built from the same sources.
//
// Environment: QUORVALE_SITE (the built site), QUORVALE_CLI, QUORVALE_TOOLS (the folder holding
// make_bitmap_seeds and desktop_bitmap_results).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { serveSite } from './site-server.mjs';

const site = process.env.QUORVALE_SITE;
const cli = process.env.QUORVALE_CLI;
const tools = process.env.QUORVALE_TOOLS;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvale-web-'));
let server, base, browser;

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

// A fresh page of the form with this seed; page errors fail the test that made it.
async function openForm(seed, t) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  t.after(async () => {
    await page.close();
    assert.deepEqual(errors, [], 'no error on the page');
  });
  await page.setViewport({ width: 887, height: 566 });
  await page.goto(`${base}?seed=${seed}`);
  await page.waitForSelector('body[data-ready=yes]', { timeout: 30000 });
  return page;
}

const state = page => page.evaluate(() => window.quorvale.state());
const idle = page => page.evaluate(() => window.quorvale.idle());
const world = async page => Uint8Array.from(await page.evaluate(() => Array.from(window.quorvale.world())));
const planes = async page => Uint8Array.from(await page.evaluate(() => Array.from(window.quorvale.planes())));
const cell = (grid, x, y) => grid[x * 200 + y];
const value = (page, id) => page.$eval('#' + id, e => e.value);

async function setInput(page, id, text) {
  await page.$eval('#' + id, (e, t) => { e.value = t; e.dispatchEvent(new Event('input')); }, String(text));
  await idle(page);
}

async function click(page, id) {
  await page.click('#' + id);
  await idle(page);
}

// The page's point for view pixel (x, y).
async function viewPoint(page, x, y) {
  const box = await (await page.$('#PaintBox')).boundingBox();
  return [box.x + x + 0.5, box.y + y + 0.5];
}

async function waitFor(page, condition, what) {
  for (let i = 0; i < 400; i++) {
    if (condition(await state(page))) return;
    await new Promise(resolve => setTimeout(resolve, 25));
  }
  assert.fail('waited in vain for ' + what);
}

function cliWorld(args) {
  const file = path.join(scratch, `cli-${process.hrtime.bigint()}.txt`);
  execFileSync(cli, [...args, '--save', file, '--quiet']);
  return file;
}

function parseWorld(text) {
  const values = text.trim().split(/\s+/).map(Number);
  const grid = new Uint8Array(40000);
  values.forEach((v, i) => { grid[i] = v; });
  return grid;
}

const colors = [[0, 0, 0], [0, 255, 255], [255, 0, 255], [255, 255, 0], [192, 192, 192], [255, 255, 255]];

test('start-up shows the window\'s defaults, its filled World and a cleared strip', async t => {
  const page = await openForm(21, t);
  const s = await state(page);
  const expected = {
    EditFrame: '0', EditDestinationNeighbors: '3', EditNeighborhood: '0', EditNib: ' 1',
  };
  for (const [name, text] of Object.entries(expected)) assert.equal(s[name].text, text, name);
  assert.equal(await value(page, 'ComboBoxFill'), 'C1:M1:Y1:E1');
  assert.match(await value(page, 'ComboBoxRules'), /^0\) /);
  for (const [name, position] of [['TrackBarPreference', 3], ['TrackBarNib', 1]]) assert.equal(Number(await value(page, name)), position, name);
  const checked = await page.$$eval('input[type=radio]', inputs => inputs.filter(i => i.checked).map(i => i.name + i.parentElement.textContent));
  assert.deepEqual(checked, ['RadioGroupRunTo5k', 'RadioGroup1200', 'RadioGroupApplyToDestination Only']);
  assert.equal(await page.$eval('#CheckBoxRenderEveryMove', e => e.checked), true);
  assert.equal(await page.$eval('#SpeedButtonMoore', e => e.classList.contains('latched')), true);
  assert.deepEqual(await page.$eval('#Form1', e => [e.offsetWidth, e.offsetHeight]), [887, 566]);
  assert.deepEqual(await page.$eval('#PaintBox', e => [e.offsetLeft, e.offsetTop, e.width, e.height]), [17, 8, 400, 400]);
  assert.equal(await page.$eval('#ComboBoxRules', e => document.activeElement === e), true, 'the rules list has the focus');

  const grid = await world(page);
  const agents = grid.filter(c => c >= 1 && c <= 4).length;
  assert.equal(s.EditPopulation.text, String(agents));
  // Every cell's 2 x 2 square in its color.
  const pixels = await page.$eval('#PaintBox', c => Array.from(c.getContext('2d').getImageData(0, 0, 400, 400).data));
  let wrong = 0;
  for (let x = 0; x < 200; x++)
    for (let y = 0; y < 200; y++)
      for (const [dx, dy] of [[0, 0], [1, 1]]) {
        const at = 4 * ((2 * y + dy) * 400 + 2 * x + dx);
        const want = colors[cell(grid, x, y)];
        if (pixels[at] !== want[0] || pixels[at + 1] !== want[1] || pixels[at + 2] !== want[2]) wrong++;
      }
  assert.equal(wrong, 0, 'the view shows the World');
  const strip = await page.$eval('#PaintBoxStats', c => Array.from(c.getContext('2d').getImageData(0, 0, 401, 121).data));
  const at = (x, y) => strip.slice(4 * (y * 401 + x), 4 * (y * 401 + x) + 3);
  assert.deepEqual(at(0, 0), [0, 0, 0], 'the border');
  assert.deepEqual(at(200, 60), [128, 128, 128], 'gray inside');
  assert.deepEqual(at(200, 120), [228, 214, 192], 'the last row in the form color');
  assert.equal(await page.$eval('#WorldFrame', e => getComputedStyle(e).display), 'block');
});

test('the same seed and Run give the World quorvale-cli gives', async t => {
  const page = await openForm(5, t);
  await page.$$eval('input[name=RadioGroupRunTo]', inputs => inputs[0].click()); // "1c"
  await idle(page);
  assert.equal((await state(page)).RadioGroupRunTo, 0);
  await click(page, 'ButtonRunRandomCell');
  await waitFor(page, s => !s.Running, 'the Run to end');
  assert.equal((await state(page)).EditFrame.text, '100');
  const expected = parseWorld(fs.readFileSync(cliWorld(['--seed', '5', '--frames', '100']), 'utf8'));
  assert.deepEqual(await world(page), expected);
});

test('?seed= takes every seed quorvale-cli takes, and says what is no seed', async t => {
  // Past 2^53 a JavaScript number would round: 2^63 - 1 and 2^53 + 1 must give the CLI's World.
  for (const seed of ['0', '9007199254740993', '9223372036854775807']) {
    const page = await openForm(seed, t);
    assert.deepEqual(await world(page), parseWorld(fs.readFileSync(cliWorld(['--seed', seed, '--frames', '1', '--rule', '0', '--preference', '16']), 'utf8')), seed);
    assert.equal(await page.$eval('#MessageBox', e => e.open), false, seed);
  }
  for (const seed of ['', '-1', '1e3', '12abc', '9223372036854775808']) {
    const page = await openForm(encodeURIComponent(seed), t);
    assert.equal((await state(page)).EditPopulation.text !== '0', true, 'the World is filled from the clock');
    const open = await page.$eval('#MessageBox', e => e.open);
    if (seed === '') {
      assert.equal(open, false, 'an empty seed takes the clock without a word');
    } else {
      assert.equal(open, true, seed);
      assert.match(await page.$eval('#MessageText', e => e.textContent), /^\?seed=.*: not a seed/, seed);
    }
  }
});

test('each fill makes its shares, and too many is refused', async t => {
  const page = await openForm(8, t);
  const shares = grid => [0, 1, 2, 3, 4].map(code => grid.filter(c => c === code).length / 40000);
  const cases = [
    { item: 'C1:M1:Y1:E1', want: [0.25, 0.25, 0.25, 0.25, 0] },
    { item: 'C3:M1:Y1:E1', want: [1 / 6, 0.5, 1 / 6, 1 / 6, 0] },
    { item: 'C1:M2:Y4:E3', want: [0.3, 0.1, 0.2, 0.4, 0] },
    { item: 'C1:M1:Y1:S1:E1', want: [0.2, 0.2, 0.2, 0.2, 0.2] },
  ];
  for (const c of cases) {
    await setInput(page, 'ComboBoxFill', c.item);
    await click(page, 'ButtonFillWorld');
    const got = shares(await world(page));
    got.forEach((share, code) => assert.ok(Math.abs(share - c.want[code]) < 0.02, `${c.item}: code ${code} ${share}`));
    assert.equal((await state(page)).EditPopulation.text, String(40000 - Math.round(got[0] * 40000)));
  }
  // Percentages from the sliders.
  for (const [name, v] of [['TrackBarCyanPop', 10], ['TrackBarMagentaPop', 20], ['TrackBarYellowPop', 30], ['TrackBarSilverPop', 5]])
    await setInput(page, name, v);
  await click(page, 'ButtonFillWorld');
  const got = shares(await world(page));
  [0.35, 0.1, 0.2, 0.3, 0.05].forEach((want, code) => assert.ok(Math.abs(got[code] - want) < 0.02, `percent: code ${code}`));
  assert.equal(await page.$eval('#LabelErrorR', e => getComputedStyle(e).display), 'none');
  // More than 100 in all: "TOO MANY", and the World stays.
  const before = await world(page);
  await setInput(page, 'TrackBarCyanPop', 60);
  await setInput(page, 'TrackBarMagentaPop', 50);
  await click(page, 'ButtonFillWorld');
  assert.equal(await page.$eval('#LabelErrorR', e => getComputedStyle(e).display), 'flex');
  assert.deepEqual(await world(page), before);
  await click(page, 'ButtonEmptyWorld');
  assert.equal((await world(page)).filter(c => c !== 0).length, 0, 'Kill empties the World');
});

test('every press paints, with every button, and a drag paints on past the edge', async t => {
  const page = await openForm(3, t);
  await click(page, 'ButtonEmptyWorld');
  await page.$eval('#ShapeWhite', e => e.dispatchEvent(new MouseEvent('mouseup', { bubbles: true })));
  await idle(page);
  const cases = [
    { name: 'a click', steps: async () => { await page.mouse.move(...await viewPoint(page, 21, 41)); await page.mouse.down(); await page.mouse.up(); }, cells: [[10, 20]] },
    {
      name: 'a quick double click at two cells',
      steps: async () => {
        await page.mouse.click(...await viewPoint(page, 101, 101), { clickCount: 1 });
        await page.mouse.click(...await viewPoint(page, 111, 101), { clickCount: 2 });
      },
      cells: [[50, 50], [55, 50]],
    },
    { name: 'the right button', steps: async () => { await page.mouse.click(...await viewPoint(page, 301, 11), { button: 'right' }); }, cells: [[150, 5]] },
    {
      name: 'a drag off the right edge',
      steps: async () => {
        await page.mouse.move(...await viewPoint(page, 391, 301));
        await page.mouse.down();
        await page.mouse.move(...await viewPoint(page, 420, 301), { steps: 29 });
        await page.mouse.up();
      },
      cells: [[195, 150], [196, 150], [197, 150], [198, 150], [199, 150]],
    },
  ];
  for (const c of cases) {
    await c.steps();
    await idle(page);
    const grid = await world(page);
    for (const [x, y] of c.cells) assert.equal(cell(grid, x, y), 5, `${c.name}: cell ${x},${y}`);
  }
  assert.equal((await world(page)).filter(code => code === 5).length, 9, 'only the pressed and dragged cells');
  // Count Agents counts what painting left.
  await click(page, 'ButtonCountAgents');
  assert.equal((await state(page)).EditPopulation.text, '0');
});

test('Run and Stop, a setting changed during the Run, and a Run within a Run', async t => {
  const page = await openForm(4, t);
  await page.click('#ButtonRunRandomCell');
  await waitFor(page, s => Number(s.EditFrame.text) >= 5, 'five frames');
  assert.equal((await state(page)).Running, 1);
  // The slider moves between frames, and the Run goes on.
  await page.$eval('#TrackBarPreference', e => { e.value = 2; e.dispatchEvent(new Event('input')); });
  await waitFor(page, s => s.EditDestinationNeighbors.text === '2', 'the preference to show');
  const frame = Number((await state(page)).EditFrame.text);
  await waitFor(page, s => Number(s.EditFrame.text) > frame + 2, 'more frames');
  // A second Run inside the first, as in the window; Stop ends the inner Run at its next frame
  // start, and the outer one at its own, since the request stands until a Run starts.
  await page.click('#ButtonRunRandomCell');
  await waitFor(page, s => s.Running === 2, 'the nested Run');
  await page.click('#ButtonStop');
  await waitFor(page, s => s.Running === 0, 'both Runs to stop');
  await idle(page);
  const s = await state(page);
  assert.equal(s.Running, 0);
  assert.ok(Number(s.EditFrame.text) < 5000);
  assert.equal(s.TrackBarPreference, 2);
  const at = s.EditFrame.text;
  await new Promise(resolve => setTimeout(resolve, 200));
  assert.equal((await state(page)).EditFrame.text, at, 'no frame after Stop');
});

test('Open takes a world file, Save gives its bytes, a bad file shows the desktop\'s message', async t => {
  const page = await openForm(6, t);
  const good = cliWorld(['--seed', '9', '--frames', '3']);
  const chooser = async file => {
    const handled = await page.evaluate(() => window.quorvale.filesHandled());
    const [fileChooser] = await Promise.all([page.waitForFileChooser(), page.click('#ButtonOpen')]);
    await fileChooser.accept([file]);
    await page.waitForFunction(n => window.quorvale.filesHandled() > n, {}, handled);
    await idle(page);
  };
  await chooser(good);
  assert.deepEqual(await world(page), parseWorld(fs.readFileSync(good, 'utf8')));
  assert.equal((await state(page)).EditFrame.text, '0');
  await page.click('#ButtonSave');
  await idle(page);
  const saved = Buffer.from(await page.evaluate(() => Array.from(window.quorvale.lastSave())));
  assert.ok(saved.equals(fs.readFileSync(good)), 'Save writes the bytes quorvale-cli wrote');

  const bad = path.join(scratch, 'bad.txt');
  fs.writeFileSync(bad, '1 2 3');
  const before = await world(page);
  await chooser(bad);
  const desktop = spawnSync(cli, ['--open', 'bad.txt', '--frames', '1'], { cwd: scratch, encoding: 'utf8' });
  const message = desktop.stderr.trim().replace(/^quorvale-cli: /, '');
  assert.ok(message.startsWith('bad.txt: '), message);
  assert.equal(await page.$eval('#MessageText', e => e.textContent), message);
  assert.equal(await page.$eval('#MessageBox', e => e.open), true);
  assert.deepEqual(await world(page), before, 'a refused file changes nothing');
});

test('every picture of the bitmap table gives the desktop\'s planes, World or message', async t => {
  const page = await openForm(7, t);
  // "Render" before any import says so, as on the desktop.
  await click(page, 'ButtonRenderBitmap');
  assert.equal(await page.$eval('#MessageText', e => e.textContent), 'No bitmap is loaded: import one first.');
  await page.$eval('#MessageBox', e => e.close());
  const folder = path.join(scratch, 'bitmaps');
  fs.mkdirSync(folder);
  execFileSync(path.join(tools, 'make_bitmap_seeds'), [folder]);
  const rgb24 = fs.readFileSync(path.join(folder, 'rgb24.bmp'));
  const rle8 = fs.readFileSync(path.join(folder, 'rle8.bmp'));
  const extra = {
    'not-a-picture.bmp': Buffer.from('hello, world'),
    'cut-short.bmp': rgb24.subarray(0, rgb24.length / 2),
    'run-cut-off.bmp': rle8.subarray(0, rle8.length - 300),
    'offset-past-end.bmp': Buffer.concat([rgb24.subarray(0, 10), Buffer.from([0xff, 0xff, 0xff, 0x00]), rgb24.subarray(14)]),
  };
  for (const [name, bytes] of Object.entries(extra)) fs.writeFileSync(path.join(folder, name), bytes);
  execFileSync(path.join(tools, 'desktop_bitmap_results'), [folder]);
  const names = fs.readdirSync(folder).filter(n => n.endsWith('.bmp')).sort();
  assert.ok(names.length >= 14);
  for (const name of names) {
    const stem = name.slice(0, -4), bytes = Array.from(fs.readFileSync(path.join(folder, name)));
    await page.evaluate((n, b) => window.quorvale.importPicture(n, Uint8Array.from(b)), name, bytes);
    await idle(page);
    const messagePath = path.join(folder, stem + '.message');
    if (fs.existsSync(messagePath)) {
      assert.equal(await page.$eval('#MessageText', e => e.textContent), fs.readFileSync(messagePath, 'utf8'), name);
      await page.$eval('#MessageBox', e => e.close());
      continue;
    }
    assert.deepEqual(await planes(page), Uint8Array.from(fs.readFileSync(path.join(folder, stem + '.planes'))), name + ': planes');
    await click(page, 'ButtonBMPtoScreen');
    assert.deepEqual(await world(page), Uint8Array.from(fs.readFileSync(path.join(folder, stem + '.world'))), name + ': BMP to Screen');
  }
  // Through the file picker, as a user does it.
  const handled = await page.evaluate(() => window.quorvale.filesHandled());
  const [fileChooser] = await Promise.all([page.waitForFileChooser(), page.click('#ButtonImportBitmap')]);
  await fileChooser.accept([path.join(folder, 'rgb565.bmp')]);
  await page.waitForFunction(n => window.quorvale.filesHandled() > n, {}, handled);
  await idle(page);
  assert.deepEqual(await planes(page), Uint8Array.from(fs.readFileSync(path.join(folder, 'rgb565.planes'))));
});

test('Tab goes round the controls in the window\'s order', async t => {
  const page = await openForm(2, t);
  const focused = () => page.evaluate(() => {
    const e = document.activeElement;
    return e.type === 'radio' ? e.name + '/' + e.parentElement.textContent : e.id;
  });
  const expected = [
    'ComboBoxRules', 'RadioGroup1/200', 'ButtonImportBitmap', 'ButtonRenderBitmap', 'ButtonBMPtoScreen',
    'RadioGroupApplyTo/Destination Only', 'EditNeighborhood', 'TrackBarPreference', 'EditDestinationNeighbors',
    'ComboBoxFill', 'ButtonFillWorld', 'TrackBarCyanPop', 'TrackBarMagentaPop', 'TrackBarYellowPop', 'TrackBarEmptyPop',
    'EditPopulation', 'ButtonEmptyWorld', 'TrackBarNib', 'EditNib', 'TrackBarSilverPop',
    'ButtonRunRandomCell', 'ButtonStop', 'CheckBoxRenderEveryMove', 'ButtonRenderWorld', 'RadioGroupRunTo/5k', 'EditFrame',
    'ButtonOpen', 'ButtonSave',
    'EditCyanMoves', 'EditMagentaMoves', 'EditYellowMoves', 'EditAllMoves', 'ButtonCountAgents', 'EditSilverMoves',
  ];
  assert.equal(await focused(), expected[0], 'the first control has the focus at start');
  const cycle = [];
  for (let i = 0; i < expected.length; i++) {
    await page.keyboard.press('Tab');
    cycle.push(await focused());
  }
  assert.deepEqual(cycle, [...expected.slice(1), expected[0]], 'and round again');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await focused(), expected[expected.length - 1]);
  assert.equal((await state(page)).Running, 0, 'no Run started on the way');
});

test('the setting controls reach the model as the window\'s do', async t => {
  const page = await openForm(2, t);
  const radio = (name, i) => page.$$eval(`input[name=${name}]`, (inputs, k) => inputs[k].click(), i);
  const cases = [
    { name: 'Tong', act: () => click(page, 'SpeedButtonTong'), want: s => s.ShapeButtonDown === 1 && s.EditNeighborhood.text === '1' },
    { name: 'Tong again raises it', act: () => click(page, 'SpeedButtonTong'), want: s => s.ShapeButtonDown === -1 && s.EditNeighborhood.text === '1' },
    { name: 'Von Neumann', act: () => click(page, 'SpeedButtonVonNeumann'), want: s => s.ShapeButtonDown === 2 && s.EditNeighborhood.text === '2' },
    { name: 'a rule list text that names no rule', act: () => setInput(page, 'ComboBoxRules', 'no such rule'), want: s => s.ComboBoxRules === -1 },
    { name: 'mobility "7"', act: () => radio('RadioGroup1', 5), want: s => s.RadioGroup1 === 5 },
    { name: '"Home && Destination"', act: () => radio('RadioGroupApplyTo', 1), want: s => s.RadioGroupApplyTo === 1 },
    { name: '"2k"', act: () => radio('RadioGroupRunTo', 4), want: s => s.RadioGroupRunTo === 4 },
    { name: '"Always" unticked', act: () => click(page, 'CheckBoxRenderEveryMove'), want: s => s.CheckBoxRenderEveryMove === 0 },
    { name: 'the nib', act: () => setInput(page, 'TrackBarNib', 7), want: s => s.TrackBarNib === 7 && s.EditNib.text.trim() === '7' },
  ];
  for (const c of cases) {
    await c.act();
    await idle(page);
    assert.ok(c.want(await state(page)), c.name);
  }
  // The window's slider keys.
  await page.focus('#TrackBarPreference');
  for (const [key, position] of [['ArrowRight', 4], ['ArrowDown', 5], ['ArrowUp', 4], ['ArrowLeft', 3], ['PageDown', 5],
    ['PageUp', 3], ['End', 16], ['Home', 0]]) {
    await page.keyboard.press(key);
    await idle(page);
    assert.equal((await state(page)).TrackBarPreference, position, key);
  }
  const rules = await page.$$eval('#ComboBoxRulesItems option', options => options.map(o => o.value));
  assert.equal(rules.length, 20);
  await setInput(page, 'ComboBoxRules', rules[13]);
  assert.equal((await state(page)).ComboBoxRules, 13);
  // A Run fills the moves boxes and plots them.
  await page.$$eval('input[name=RadioGroupRunTo]', inputs => inputs[0].click());
  await click(page, 'ButtonRunRandomCell');
  await waitFor(page, s => !s.Running, 'the Run to end');
  const s = await state(page);
  const moves = ['EditCyanMoves', 'EditMagentaMoves', 'EditYellowMoves', 'EditSilverMoves'].map(n => Number(s[n].text));
  assert.equal(moves.reduce((a, b) => a + b), Number(s.EditAllMoves.text));
  assert.equal(await value(page, 'EditAllMoves'), s.EditAllMoves.text, 'the box shows it');
  const plotted = await page.$eval('#PaintBoxStats', c => {
    const d = c.getContext('2d').getImageData(1, 1, 399, 118).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (!(d[i] === 128 && d[i + 1] === 128 && d[i + 2] === 128)) n++;
    return n;
  });
  assert.ok(plotted >= 100, `the plot has points: ${plotted}`);
});
