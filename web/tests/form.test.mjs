// The page in Debian's chromium, driven as a user drives the window: start-up, fills, painting,
// Run and Stop, settings changed during a Run, Count Agents, Open, Save, Import and
// "BMP to Screen". Where the desktop decides, its answer is asked of quorvale-cli or of
// desktop_bitmap_results, built from the same sources.
//
// The environment it needs: page.mjs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { usePages, openForm, state, idle, world, planes, cell, value, setInput, click, viewPoint, openChosen, waitFor, cliWorld, parseWorld,
  scratch, tools, site, cli, browser } from './page.mjs';

usePages();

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
  const chooser = file => openChosen(page, file);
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

test('Tab goes along the controls in the window\'s order, then the shape buttons and the swatches, then out of the form', async t => {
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
    'SpeedButtonMoore', 'SpeedButtonTong', 'SpeedButtonVonNeumann', 'ShapeCyan', 'ShapeMagenta', 'ShapeYellow', 'ShapeGray', 'ShapeBlack', 'ShapeWhite',
  ];
  assert.equal(await focused(), expected[0], 'the first control has the focus at start');
  const cycle = [];
  for (let i = 1; i < expected.length; i++) {
    await page.keyboard.press('Tab');
    cycle.push(await focused());
  }
  assert.deepEqual(cycle, expected.slice(1));
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.getElementById('Form1').contains(document.activeElement)), false,
    'past the last stop the focus leaves the form');
  await page.focus('#ComboBoxRules');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await page.evaluate(() => document.getElementById('Form1').contains(document.activeElement)), false,
    'and before the first');
  assert.equal((await state(page)).Running, 0, 'no Run started on the way');
  // A swatch is chosen from the keyboard as by the mouse.
  await page.focus('#ShapeCyan');
  await page.keyboard.press('Enter');
  await idle(page);
  assert.equal((await state(page)).ShapeDrawColor, 0x00ffff, 'Enter on the cyan swatch paints cyan');
  // The shape is changed from the keyboard: Space on a shape button clicks it.
  for (const [name, shape] of [['SpeedButtonVonNeumann', 2], ['SpeedButtonTong', 1]]) {
    await page.focus('#' + name);
    await page.keyboard.press('Space');
    await idle(page);
    const s = await state(page);
    assert.deepEqual([s.ShapeButtonDown, s.EditNeighborhood.text], [shape, String(shape)], name);
  }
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
  const rules = await page.$$eval('#ComboBoxRulesItems li', options => options.map(o => o.textContent));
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

// The world text the desktop saves for a grid of codes (column by column, CR LF lines).
function worldText(grid) {
  let text = '';
  for (let x = 0; x < 200; x++) {
    for (let y = 0; y < 200; y++) text += grid[x * 200 + y] + ' ';
    text += '\r\n';
  }
  return text;
}

test('files during a Run: an Import and an Open between two frames, Save writing the World of the moment', async t => {
  const page = await openForm(12, t);
  const folder = path.join(scratch, 'during-run');
  fs.mkdirSync(folder);
  execFileSync(path.join(tools, 'make_bitmap_seeds'), [folder]);
  execFileSync(path.join(tools, 'desktop_bitmap_results'), [folder]);
  await page.click('#ButtonRunRandomCell');
  await waitFor(page, s => Number(s.EditFrame.text) >= 3, 'the Run under way');
  const bytes = Array.from(fs.readFileSync(path.join(folder, 'argb32-v5.bmp')));
  await page.evaluate((b) => window.quorvale.importPicture('argb32-v5.bmp', Uint8Array.from(b)), bytes);
  assert.equal((await state(page)).Running, 1, 'the Run goes on');
  assert.deepEqual(await planes(page), Uint8Array.from(fs.readFileSync(path.join(folder, 'argb32-v5.planes'))), 'imported during the Run');
  assert.equal(await page.$eval('#MessageBox', e => e.open), false);

  // A file named world.txt opened during the Run; then Count Agents and Save within one frame.
  const opened = cliWorld(['--seed', '31', '--frames', '1', '--preference', '16']);
  const named = path.join(folder, 'world.txt');
  fs.copyFileSync(opened, named);
  const handled = await page.evaluate(() => window.quorvale.filesHandled());
  const [fileChooser] = await Promise.all([page.waitForFileChooser(), page.click('#ButtonOpen')]);
  await fileChooser.accept([named]);
  await page.waitForFunction(n => window.quorvale.filesHandled() > n, {}, handled);
  await waitFor(page, s => Number(s.EditFrame.text) >= 3, 'frames after the Open');
  await page.evaluate(() => { document.getElementById('ButtonCountAgents').click(); document.getElementById('ButtonSave').click(); });
  await page.waitForFunction(() => window.quorvale.lastSave() !== undefined);
  await page.click('#ButtonStop');
  await waitFor(page, s => s.Running === 0, 'the Run to stop');
  const saved = Buffer.from(await page.evaluate(() => Array.from(window.quorvale.lastSave()))).toString('latin1');
  assert.notEqual(saved, fs.readFileSync(opened, 'latin1'), 'not the bytes of the opened file');
  const agents = grid => grid.filter(c => c >= 1 && c <= 4).length;
  assert.equal(agents(parseWorld(saved)), agents(parseWorld(fs.readFileSync(opened, 'latin1'))), 'the opened World, moved on');
  const files = await page.evaluate(() => window.quorvale.filesInModule());
  assert.deepEqual(files, [], 'no chosen file stays in the module');

  // Every control still works after that Run.
  await click(page, 'ButtonFillWorld');
  assert.equal((await state(page)).EditFrame.text, '0');
  await page.$$eval('input[name=RadioGroupRunTo]', inputs => inputs[0].click());
  await click(page, 'ButtonRunRandomCell');
  await waitFor(page, s => s.Running === 0 && s.EditFrame.text === '100', 'a second Run of 100 frames');
  await click(page, 'ButtonSave');
  const again = Buffer.from(await page.evaluate(() => Array.from(window.quorvale.lastSave()))).toString('latin1');
  assert.equal(again, worldText(await world(page)), 'Save writes the World as the desktop writes it');
});

test('Runs nest as deep as on the desktop, presses past that are refused, one Stop ends them all', async t => {
  const page = await openForm(13, t);
  await page.click('#ButtonRunRandomCell');
  await waitFor(page, s => s.Running === 1, 'the Run');
  // 300 presses at once, as an auto-clicker makes them: each is taken at a yield of the Run
  // the one before it started.
  await page.evaluate(() => {
    for (let i = 0; i < 300; i++) document.getElementById('ButtonRunRandomCell').click();
  });
  await waitFor(page, s => s.Running === 200, '200 Runs under way');
  await new Promise(resolve => setTimeout(resolve, 300));
  assert.equal((await state(page)).Running, 200, 'no deeper');
  assert.match(await page.$eval('#MessageText', e => e.textContent), /^200 Runs are already under way/);
  await page.$eval('#MessageBox', e => e.close());
  await page.click('#ButtonStop');
  await waitFor(page, s => s.Running === 0, 'every Run to stop');
  await click(page, 'ButtonFillWorld');
  assert.equal((await state(page)).EditFrame.text, '0', 'the page still answers');
});

test('the rule and fill lists drop down every item, by mouse and by keyboard', async t => {
  const page = await openForm(14, t);
  const items = await page.$$eval('#ComboBoxRulesItems li', options => options.map(o => o.textContent));
  assert.equal(items.length, 20);
  assert.equal(new Set(items).size, 20, 'each rule once');
  for (const i of [...items.keys()].reverse()) {
    await page.click('#GroupBoxRules > .dropbutton');
    assert.equal(await page.$eval('#ComboBoxRulesItems', e => e.classList.contains('open')), true, 'the list drops down');
    assert.equal(await page.$$eval('#ComboBoxRulesItems li', l => l.filter(o => o.offsetParent !== null || o.getClientRects().length).length), 20, 'all 20 items are there');
    await page.click(`#ComboBoxRulesItem${i}`);
    await idle(page);
    assert.equal((await state(page)).ComboBoxRules, i, `rule ${i} by mouse`);
    assert.equal(await value(page, 'ComboBoxRules'), items[i]);
  }
  // The keyboard: Down and Up step through the rules, Alt+Down drops the list, Enter takes an item.
  await page.focus('#ComboBoxRules');
  await page.keyboard.press('ArrowDown');
  await idle(page);
  assert.equal((await state(page)).ComboBoxRules, 1);
  await page.keyboard.press('ArrowUp');
  await idle(page);
  assert.equal((await state(page)).ComboBoxRules, 0);
  await page.keyboard.down('Alt');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.up('Alt');
  for (let k = 0; k < 7; k++) await page.keyboard.press('ArrowDown');
  assert.equal((await state(page)).ComboBoxRules, 0, 'moving in the open list chooses nothing yet');
  await page.keyboard.press('Enter');
  await idle(page);
  assert.equal((await state(page)).ComboBoxRules, 7);
  // Typing still works as in the window's editable list.
  await setInput(page, 'ComboBoxRules', items[13]);
  assert.equal((await state(page)).ComboBoxRules, 13);
  // In a short window the list stays inside it, scrolling, and still takes its last item.
  for (const height of [500, 300]) {
    await page.setViewport({ width: 1024, height });
    await page.click('#GroupBoxRules > .dropbutton');
    const box = await page.$eval('#ComboBoxRulesItems', e => { const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom }; });
    assert.ok(box.top >= 0 && box.bottom <= height, `the list ${JSON.stringify(box)} inside a window ${height} high`);
    await page.$eval('#ComboBoxRulesItem19', e => e.scrollIntoView({ block: 'nearest' }));
    await page.click('#ComboBoxRulesItem19');
    await idle(page);
    assert.equal((await state(page)).ComboBoxRules, 19, `the last rule in a window ${height} high`);
  }

  const presets = await page.$$eval('#ComboBoxFillItems li', options => options.map(o => o.textContent));
  assert.deepEqual(presets, ['C1:M1:Y1:E1', 'C3:M1:Y1:E1', 'C1:M2:Y4:E3', 'C1:M1:Y1:S1:E1']);
  for (const i of [1, 2, 0, 3]) {
    await page.click('#GroupBoxPopulation > .dropbutton');
    await page.click(`#ComboBoxFillItem${i}`);
    await idle(page);
    assert.equal((await state(page)).ComboBoxFill, i, `preset ${i} by mouse`);
  }
  await click(page, 'ButtonFillWorld');
  assert.equal((await state(page)).TrackBarSilverPop, 20, 'the chosen preset fills');
});

test('a finger drag paints as the mouse does, and the wheel moves a slider', async t => {
  const page = await openForm(15, t, { hasTouch: true });
  await page.click('#ShapeCyan');
  await idle(page);
  const [x0, y0] = await viewPoint(page, 20, 100), [x1, y1] = await viewPoint(page, 120, 100);
  await page.touchscreen.touchStart(x0, y0);
  for (let k = 1; k <= 10; k++) await page.touchscreen.touchMove(x0 + (x1 - x0) * k / 10, y0);
  await page.touchscreen.touchEnd();
  await idle(page);
  const grid = await world(page);
  for (const x of [10, 30, 45, 60]) assert.equal(cell(grid, x, 50), 1, `cell (${x}, 50) painted cyan`);
  assert.equal(await page.evaluate(() => location.href.includes('?seed=15')), true, 'the page stayed');
  assert.equal(await page.$eval('#PaintBox', e => getComputedStyle(e).touchAction), 'none');

  const box = await (await page.$('#TrackBarPreference')).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel({ deltaY: -100 });
  await idle(page);
  assert.equal((await state(page)).TrackBarPreference, 5, 'up a notch: 2 more');
  await page.mouse.wheel({ deltaY: 100 });
  await page.mouse.wheel({ deltaY: 100 });
  await idle(page);
  assert.equal((await state(page)).TrackBarPreference, 1);
});

// The lists of touches as a touch screen reports them: every finger down in each event.
test('sixteen fingers landing, dragging and lifting in any order: the first paints, the page lives', async t => {
  const page = await openForm(18, t, { hasTouch: true });
  const cdp = await page.target().createCDPSession();
  const box = await page.$eval('#PaintBox', e => { const r = e.getBoundingClientRect(); return { x: r.left, y: r.top }; });
  await page.click('#ShapeMagenta');
  await idle(page);
  let seed = 18;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const down = [];
  let events = 0;
  const send = type => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: down.map(p => ({ ...p })) });
  // A finger takes the first free slot, as a touch screen numbers its contacts.
  const slot = () => { for (let id = 0; ; id++) if (!down.some(p => p.id === id)) return id; };
  // Two rounds: fingers landing one by one up to 16 and none lifted, then 5000 events of
  // fingers landing, moving and lifting at random, up to 16 at once.
  const before = await world(page);
  for (let k = 0; k < 16; k++) {
    down.push({ id: slot(), x: box.x + 12 + 24 * k, y: box.y + 200 });
    await send('touchStart');
  }
  await send('touchMove');
  down.length = 0;
  await send('touchEnd');
  await idle(page);
  // Only the first finger painted: the cells changed are around its cell, (6, 100).
  const first = await world(page);
  assert.equal(cell(first, 6, 100), 2, 'the first finger paints');
  const changed = [];
  for (let i = 0; i < 40000; i++) if (first[i] !== before[i]) changed.push([Math.floor(i / 200), i % 200]);
  assert.ok(changed.every(([x, y]) => Math.abs(x - 6) <= 2 && Math.abs(y - 100) <= 2), 'the other fingers paint nothing: ' + JSON.stringify(changed));
  while (events < 5000) {
    const r = random();
    if (down.length === 0 || (down.length < 16 && r < 0.3)) {
      down.push({ id: slot(), x: box.x + 5 + random() * 390, y: box.y + 5 + random() * 390 });
      await send('touchStart');
    } else if (r < 0.8) {
      for (const p of down) { p.x = Math.min(box.x + 399, Math.max(box.x, p.x + (random() - 0.5) * 20)); p.y = Math.min(box.y + 399, Math.max(box.y, p.y + (random() - 0.5) * 20)); }
      await send('touchMove');
    } else {
      down.splice(Math.floor(random() * down.length), 1);
      await send('touchEnd');
    }
    events++;
  }
  down.length = 0;
  await send('touchEnd');
  await idle(page);
  assert.equal(await page.evaluate(() => window.quorvale.worldIsWhole()), true, 'the World is whole');
  const grid = await world(page);
  assert.ok(grid.filter((c, i) => c === 2 && first[i] !== 2).length > 50, 'the fingers of the second round painted magenta');
  assert.equal((await state(page)).Running, 0);
});

test('on a phone and a tablet the form fits the screen\'s width, readable and usable by touch; a desktop keeps the designed layout', async t => {
  const screens = [
    { name: 'phone', width: 390, height: 844, mobile: true, layout: 'stacked' },
    { name: 'tablet', width: 768, height: 1024, mobile: true, layout: 'stacked' },
    { name: 'laptop', width: 1366, height: 768, mobile: false, layout: 'designed' },
    { name: 'narrow desktop window', width: 700, height: 600, mobile: false, layout: 'designed' },
  ];
  for (const screen of screens) {
    const page = await openForm(19, t);
    await page.setViewport({ width: screen.width, height: screen.height, isMobile: screen.mobile, hasTouch: screen.mobile, deviceScaleFactor: screen.mobile ? 3 : 1 });
    await page.reload();
    await page.waitForSelector('body[data-ready=yes]');
    const seen = await page.evaluate(() => {
      const zoom = Number(getComputedStyle(document.getElementById('Form1')).zoom) || 1;
      const rects = [...document.querySelectorAll('#Form1 .control, #Form1 .radio input, #Form1 canvas, #Below canvas, #LinkButton')]
        .map(e => e.getBoundingClientRect()).filter(r => r.width > 0);
      return {
        layout: document.body.dataset.layout, scale: visualViewport.scale, scrollWidth: document.documentElement.scrollWidth,
        text: 11 * zoom, radio: document.querySelector('#Form1 .radio input').getBoundingClientRect().width,
        right: Math.max(...rects.map(r => r.right)), control: document.getElementById('GroupBoxControl').getBoundingClientRect().left,
      };
    });
    assert.equal(seen.layout, screen.layout, screen.name);
    if (screen.layout === 'designed') {
      assert.equal(seen.control, 439, `${screen.name}: the groups at the designed place`);
      continue;
    }
    assert.equal(seen.scale, 1, `${screen.name}: no zoom`);
    assert.ok(seen.scrollWidth <= screen.width && seen.right <= screen.width + 0.5, `${screen.name}: nothing past the screen's width: ${JSON.stringify(seen)}`);
    assert.ok(seen.text >= 9.5 && seen.radio >= 11, `${screen.name}: text ${seen.text} px, radio buttons ${seen.radio} px`);
    // A tap paints the cell under the finger, and a tap on Run runs.
    await page.tap('#ShapeCyan');
    await idle(page);
    await page.$eval('#PaintBox', e => e.scrollIntoView());
    const view = await page.$eval('#PaintBox', e => { const r = e.getBoundingClientRect(); return { x: r.left, y: r.top, width: r.width, height: r.height }; });
    await page.touchscreen.tap(view.x + view.width * (60.5 / 200), view.y + view.height * (140.5 / 200));
    await idle(page);
    assert.equal(cell(await world(page), 60, 140), 1, `${screen.name}: the tapped cell is cyan`);
    await page.tap('input[name=RadioGroupRunTo]');
    await page.tap('#ButtonRunRandomCell');
    await waitFor(page, s => s.FrameNumber > 0 && !s.Running, 'the Run to end');
  }
});

test('a huge file to Open is refused after its first bytes, with memory to spare', async t => {
  const page = await openForm(16, t);
  const huge = path.join(scratch, 'huge.txt');
  fs.closeSync(fs.openSync(huge, 'w'));
  fs.truncateSync(huge, 300 * 1024 * 1024); // 300 MB of zero bytes, none of them stored
  const heap = async () => (await page.metrics()).JSHeapUsedSize;
  const before = await heap();
  const handled = await page.evaluate(() => window.quorvale.filesHandled());
  const [fileChooser] = await Promise.all([page.waitForFileChooser(), page.click('#ButtonOpen')]);
  const started = Date.now();
  await fileChooser.accept([huge]);
  await page.waitForFunction(n => window.quorvale.filesHandled() > n, {}, handled);
  await idle(page);
  assert.ok(Date.now() - started < 10000, 'refused quickly');
  const desktop = spawnSync(cli, ['--open', 'huge.txt', '--frames', '1'], { cwd: scratch, encoding: 'utf8' });
  assert.equal(await page.$eval('#MessageText', e => e.textContent), desktop.stderr.trim().replace(/^quorvale-cli: /, ''));
  assert.ok((await heap()) - before < 50 * 1024 * 1024, 'the file is not kept');
});

test('a big bitmap costs the module no more than its bytes once, and one its headers refuse costs nothing', async t => {
  const page = await openForm(17, t);
  const moduleBytes = () => page.evaluate(() => window.quorvale.moduleBytes());
  const importFile = async file => {
    const handled = await page.evaluate(() => window.quorvale.filesHandled());
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#ButtonImportBitmap')]);
    await chooser.accept([file]);
    await page.waitForFunction(n => window.quorvale.filesHandled() > n, {}, handled);
    await idle(page);
    const open = await page.$eval('#MessageBox', e => e.open);
    const said = open ? await page.$eval('#MessageText', e => e.textContent) : null;
    if (open) await page.$eval('#MessageBox', e => e.close());
    return said;
  };
  // 250 MB that start as a BMP, with a header of no known kind: refused by its first bytes.
  const folder = path.join(scratch, 'refused-bitmap');
  fs.mkdirSync(folder);
  const refused = path.join(folder, 'refused.bmp');
  const head = Buffer.alloc(64);
  head.write('BM', 0, 'latin1');
  head.writeUInt32LE(7, 14);
  fs.writeFileSync(refused, head);
  fs.truncateSync(refused, 250 * 1024 * 1024);
  const before = await moduleBytes();
  const said = await importFile(refused);
  execFileSync(path.join(tools, 'desktop_bitmap_results'), [folder]);
  assert.equal(said, fs.readFileSync(path.join(folder, 'refused.message'), 'utf8'), 'the desktop\'s message');
  assert.ok(said.includes('its header (7 bytes) is of no kind BMP readers know'), said);
  assert.ok((await moduleBytes()) - before < 8 << 20, `the module grew by ${(await moduleBytes()) - before} bytes`);
  // A valid 4000 x 4000 picture (48 MB), imported again and again: the module's memory stops
  // growing, at less than the picture's size above where it was.
  const big = path.join(scratch, 'big.bmp');
  const header = Buffer.alloc(54);
  header.write('BM', 0, 'latin1');
  header.writeUInt32LE(54 + 4000 * 4000 * 3, 2);
  header.writeUInt32LE(54, 10);
  header.writeUInt32LE(40, 14);
  header.writeInt32LE(4000, 18);
  header.writeInt32LE(4000, 22);
  header.writeUInt16LE(1, 26);
  header.writeUInt16LE(24, 28);
  fs.writeFileSync(big, header);
  fs.truncateSync(big, 54 + 4000 * 4000 * 3);
  const sizes = [];
  for (let k = 0; k < 4; k++) {
    assert.equal(await importFile(big), null, 'the big picture is taken');
    sizes.push(await moduleBytes());
  }
  assert.equal(sizes[3], sizes[1], `the module grew on each import: ${before}, then ${sizes}`);
  assert.ok(sizes[3] - before < 48 << 20, `the imports grew the module from ${before} to ${sizes[3]}`);
});

test('every control has an accessible name, and a page without its module says why', async t => {
  const page = await openForm(17, t);
  const tree = await page.accessibility.snapshot({ interestingOnly: false });
  const nameless = [];
  const roles = new Set(['combobox', 'slider', 'textbox', 'button', 'radio', 'checkbox', 'radiogroup', 'spinbutton', 'listbox', 'img']);
  (function walk(node) {
    if (roles.has(node.role) && !(node.name || '').trim()) nameless.push(node.role);
    (node.children || []).forEach(walk);
  })(tree);
  assert.deepEqual(nameless, [], 'controls without a name');
  const named = [];
  (function walk(node) {
    if (node.role === 'radiogroup') named.push(node.name);
    (node.children || []).forEach(walk);
  })(tree);
  assert.deepEqual(named.sort(), ['Apply to', 'Mobility', 'Run to Frame'].sort());

  // Opened as a file, the page cannot load its module, and says so in place of the form.
  const file = await browser.newPage();
  t.after(() => file.close());
  await file.goto('file://' + path.join(site, 'index.html'));
  await file.waitForFunction(() => /could not start/.test(document.getElementById('Loading')?.textContent || ''), { timeout: 30000 });
  assert.match(await file.$eval('#Loading', e => e.textContent), /web server/);
});

// A history through the buttons, as a user makes one: the fills, Runs under "200" and "1",
// painting, Kill, Save and Open that once lost agents. After each step the World's lists agree
// with its cells, and the totals' All is the sum of its colors.
test('a history of fills, Runs, painting, Kill, Save and Open keeps the World whole', async t => {
  const page = await openForm(11, t);
  const radio = (name, i) => page.$$eval(`input[name=${name}]`, (inputs, k) => inputs[k].click(), i);
  const check = async after => {
    await idle(page);
    assert.ok(await page.evaluate(() => window.quorvale.worldIsWhole()), `the lists agree with the cells after ${after}`);
    const s = await state(page);
    if (s.GroupBoxTotalNumbers !== ' Moves per Frame ') return;
    const sum = ['EditCyanMoves', 'EditMagentaMoves', 'EditYellowMoves', 'EditSilverMoves'].reduce((n, id) => n + Number(s[id].text), 0);
    assert.equal(Number(s.EditAllMoves.text), sum, `All is the sum of the colors after ${after}`);
  };
  const fill = async preset => {
    await setInput(page, 'ComboBoxFill', ['C1:M1:Y1:E1', 'C3:M1:Y1:E1'][preset]);
    await click(page, 'ButtonFillWorld');
  };
  const run = async (frames, mobility) => {
    await radio('RadioGroup1', mobility);
    const start = Number((await state(page)).EditFrame.text);
    await page.click('#ButtonRunRandomCell');
    await waitFor(page, s => s.Running === 0 || Number(s.EditFrame.text) >= start + frames, `${frames} frames`);
    await page.click('#ButtonStop');
    await waitFor(page, s => s.Running === 0, 'the Run to stop');
  };
  const paint = async (swatch, x, y) => {
    await page.click(`#${swatch}`);
    await page.mouse.move(...await viewPoint(page, x, y));
    await page.mouse.down();
    await page.mouse.move(...await viewPoint(page, x + 30, y + 17), { steps: 5 });
    await page.mouse.up();
  };

  for (let round = 0; round < 3; round++) {
    await fill(1);
    await run(1, 0);
    await check('a Run under "200"');
    await fill(0);
    await run(20, 9);
    await check('Runs under "1"');
    await run(1, 0);
    await check('a Run under "200" again');
    await paint('ShapeMagenta', 101 + 40 * round, 57);
    await paint('ShapeWhite', 20, 300 - 50 * round);
    await check('painting');
    await run(3, 6);
    await check('a Run under "5" after painting');
    await click(page, 'ButtonSave');
    const saved = path.join(scratch, `history-${round}.txt`);
    fs.writeFileSync(saved, Buffer.from(await page.evaluate(() => Array.from(window.quorvale.lastSave()))));
    await click(page, 'ButtonEmptyWorld');
    await check('Kill');
    await openChosen(page, saved);
    await check('Open');
    await run(2, 8);
    await check('a Run under "2" after Open');
  }
});

// The page's World is 200 x 200, as the window's: a world file of another side is refused naming
// its side (as quorvale-cli's sweep refuses it), and a 200 x 200 file opens however its lines run.
test('Open refuses a World of another side by name and takes a 200 x 200 file laid out any way', async t => {
  const page = await openForm(12, t);
  const open = file => openChosen(page, file);
  for (const side of [16, 201, 300]) {
    const file = path.join(scratch, `side${side}.txt`);
    execFileSync(cli, ['--side', String(side), '--frames', '1', '--quiet', '--save', file]);
    const before = await world(page);
    await open(file);
    const message = await page.$eval('#MessageText', e => e.textContent);
    assert.ok(message.includes(`a world of side ${side}, not of side 200`), message);
    assert.deepEqual(await world(page), before, 'a refused file changes nothing');
    await page.$eval('#MessageBox', e => e.close());
  }
  const good = cliWorld(['--seed', '3', '--frames', '2']);
  const values = fs.readFileSync(good, 'utf8').trim().split(/\s+/);
  const oddBreaks = path.join(scratch, 'odd-breaks.txt');
  fs.writeFileSync(oddBreaks, values.map((v, i) => v + (i % 300 === 299 ? '\r\n' : ' ')).join(''));
  await open(oddBreaks);
  assert.deepEqual(await world(page), parseWorld(fs.readFileSync(good, 'utf8')));
});

test('Open takes an .npy file as the desktop does, and says the desktop\'s message for a bad one', async t => {
  const page = await openForm(12, t);
  const npy = path.join(scratch, 'world.npy');
  execFileSync(cli, ['--seed', '8', '--frames', '2', '--quiet', '--save', npy]);
  const text = cliWorld(['--seed', '8', '--frames', '2']);
  await openChosen(page, npy);
  assert.equal(await page.$eval('#MessageBox', e => e.open), false, 'no message');
  assert.deepEqual(await world(page), parseWorld(fs.readFileSync(text, 'utf8')));
  // Another side, an array that runs on, a cut one: each refused with the CLI's words.
  const bytes = fs.readFileSync(npy);
  const cases = [
    ['side300.npy', () => execFileSync(cli, ['--side', '300', '--frames', '1', '--quiet', '--save', path.join(scratch, 'side300.npy')])],
    ['runs-on.npy', () => fs.writeFileSync(path.join(scratch, 'runs-on.npy'), Buffer.concat([bytes, Buffer.alloc(1 << 20)]))],
    ['cut.npy', () => fs.writeFileSync(path.join(scratch, 'cut.npy'), bytes.subarray(0, bytes.length - 7))],
  ];
  for (const [name, make] of cases) {
    make();
    const before = await world(page);
    await openChosen(page, path.join(scratch, name));
    const desktop = spawnSync(cli, ['--open', name, '--side', '200', '--frames', '1'], { cwd: scratch, encoding: 'utf8' });
    assert.notEqual(desktop.status, 0, name);
    assert.equal(await page.$eval('#MessageText', e => e.textContent), desktop.stderr.trim().replace(/^quorvale-cli: /, ''), name);
    assert.deepEqual(await world(page), before, name + ': a refused file changes nothing');
    await page.$eval('#MessageBox', e => e.close());
  }
});
