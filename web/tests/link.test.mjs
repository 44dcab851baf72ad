// The page for a class: a link that carries the setup (the address follows every setting, and the
// Link button copies it), and the measures panel under the form, whose numbers are Python's
// quorvale.measures of the same World. The environment it needs: page.mjs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { usePages, openAddress, state, idle, world, value, setInput, click, waitFor, cliWorld, parseWorld, pythonMeasures, openChosen, scratch,
  base } from './page.mjs';

usePages();

const address = async page => Object.fromEntries(new URLSearchParams(await page.evaluate(() => location.search)));
const checked = (page, name) => page.$$eval(`input[name=${name}]`, inputs => inputs.findIndex(i => i.checked));
const message = page => page.$eval('#MessageBox', e => (e.open ? document.getElementById('MessageText').textContent : null));

// The World quorvale-cli fills from these options (a first frame that moves nobody keeps it).
const cliFill = options => parseWorld(fs.readFileSync(cliWorld([...options, '--frames', '1', '--rule', '0', '--preference', '16']), 'utf8'));

test('a link with every setting opens with those controls and the CLI\'s World for its seed and fill', async t => {
  const cases = [
    { query: 'seed=77&percent=20,30,10,15&rule=14&preference=5&mobility=6&shape=tong&apply=home&frames=200',
      cli: ['--seed', '77', '--percent', '20,30,10,15'],
      controls: { rule: 14, preference: 5, mobility: 6, shape: 1, apply: 1, runTo: 1, sliders: [20, 30, 10, 15] } },
    { query: 'seed=9007199254740993&preset=2&rule=0&preference=0&mobility=9&shape=vonneumann&apply_to=destination&frames=5000',
      cli: ['--seed', '9007199254740993', '--preset', '2'],
      controls: { rule: 0, preference: 0, mobility: 9, shape: 2, apply: 0, runTo: 5, fill: 'C1:M2:Y4:E3' } },
  ];
  for (const c of cases) {
    const page = await openAddress(c.query, t);
    assert.equal(await message(page), null, c.query);
    const s = await state(page);
    assert.equal(s.ComboBoxRules, c.controls.rule);
    assert.match(await value(page, 'ComboBoxRules'), new RegExp('^' + c.controls.rule + '\\) '));
    assert.equal(Number(await value(page, 'TrackBarPreference')), c.controls.preference);
    assert.equal(s.EditDestinationNeighbors.text, String(c.controls.preference));
    assert.equal(await checked(page, 'RadioGroup1'), c.controls.mobility);
    assert.equal(s.EditNeighborhood.text, String(c.controls.shape));
    assert.equal(await page.$eval(['#SpeedButtonMoore', '#SpeedButtonTong', '#SpeedButtonVonNeumann'][c.controls.shape], e => e.classList.contains('latched')), true);
    assert.equal(await checked(page, 'RadioGroupApplyTo'), c.controls.apply);
    assert.equal(await checked(page, 'RadioGroupRunTo'), c.controls.runTo);
    if (c.controls.sliders)
      assert.deepEqual([s.TrackBarCyanPop, s.TrackBarMagentaPop, s.TrackBarYellowPop, s.TrackBarSilverPop], c.controls.sliders);
    if (c.controls.fill) assert.equal(await value(page, 'ComboBoxFill'), c.controls.fill);
    assert.deepEqual(await world(page), cliFill(c.cli), c.query);
    // The page says its settings as the CLI's summary records them.
    const settings = await page.evaluate(() => window.quorvale.settings());
    assert.equal(settings.rule, c.controls.rule);
    assert.equal(settings.shape, ['moore', 'tong', 'vonneumann'][c.controls.shape]);
    assert.equal(settings.apply_to, ['destination', 'home'][c.controls.apply]);
    assert.equal(String(settings.seed), new URLSearchParams(c.query).get('seed'));
    // The address names the same setup; `apply`, as the first links said it, is written as
    // every other door's apply_to.
    const named = await address(page);
    for (const [name, v] of new URLSearchParams(c.query)) assert.equal(named[name === 'apply' ? 'apply_to' : name], v, name);
    assert.equal(named.apply, undefined);
  }
});

test('a change of each setting shows in the address, without a reload', async t => {
  const page = await openAddress('seed=12', t);
  await page.evaluate(() => { window.sameDocument = true; });
  const after = async (what, change, expected) => {
    await change();
    await idle(page);
    const named = await address(page);
    for (const [name, v] of Object.entries(expected)) assert.equal(named[name], v, what + ': ' + name);
  };
  await after('the rule', () => setInput(page, 'ComboBoxRules', '13) TrackBar sets preference for myType in 24-cell block neighborhood.'), { rule: '13' });
  await after('the preference', () => setInput(page, 'TrackBarPreference', 7), { preference: '7' });
  await after('the mobility', () => page.$$eval('input[name=RadioGroup1]', inputs => inputs[4].click()), { mobility: '4' });
  await after('the shape', () => click(page, 'SpeedButtonVonNeumann'), { shape: 'vonneumann' });
  await after('the side of the test', () => page.$$eval('input[name=RadioGroupApplyTo]', inputs => inputs[1].click()), { apply_to: 'home' });
  await after('the frame limit', () => page.$$eval('input[name=RadioGroupRunTo]', inputs => inputs[3].click()), { frames: '1000' });
  // A fill is named once it made the World shown: the preset chosen, then filled.
  await after('the fill preset', () => setInput(page, 'ComboBoxFill', 'C1:M1:Y1:S1:E1'), { preset: '0', seed: '12' });
  await after('the fill', () => click(page, 'ButtonFillWorld'), { preset: '3', seed: '12' });
  // The sliders show the last fill's shares (preset 3's): one moved asks for a fill from them.
  await after('the sliders', () => setInput(page, 'TrackBarMagentaPop', 40), { preset: '3', seed: '12' });
  await after('the fill', () => click(page, 'ButtonFillWorld'), { percent: '20,40,20,20', seed: '12' });
  assert.equal((await address(page)).preset, undefined, 'a percentage fill names no preset');
  // The fill the address names is the World the page would make again from it.
  const link = await page.evaluate(() => location.href);
  const again = await openAddress(link.slice(link.indexOf('?') + 1), t);
  assert.deepEqual(await world(again), await world(page));
  assert.deepEqual(await again.evaluate(() => window.quorvale.settings()), await page.evaluate(() => window.quorvale.settings()));
  assert.equal(await page.evaluate(() => window.sameDocument), true, 'the page was never reloaded');
});

test('a value that is no setting is said, naming it, and the default is used', async t => {
  const page = await openAddress('seed=4&rule=25&preference=x&mobility=-1&shape=hex&apply=both&frames=300&percent=60,50,0,0&utm_source=mail', t);
  const said = await message(page);
  for (const part of ['?rule=25: 25 is outside 0..19; the default is used', '?preference=x: "x" is not a whole number',
    '?mobility=-1: -1 is outside 0..9', '?shape=hex: "hex" is none of moore, tong, vonneumann', '?apply=both: "both" is none of destination, home',
    '?frames=300: "300" is none of 100, 200, 500, 1000, 2000, 5000', '?percent=60,50,0,0: TOO MANY: the shares add up to 110, more than 100'])
    assert.ok(said.includes(part), part + ' in: ' + said);
  const s = await state(page);
  assert.deepEqual([s.ComboBoxRules, s.TrackBarPreference, s.RadioGroup1, s.EditNeighborhood.text, s.RadioGroupApplyTo, s.RadioGroupRunTo],
    [0, 3, 0, '0', 0, 5], 'the defaults');
  assert.deepEqual(await world(page), cliFill(['--seed', '4']), 'the default fill of the seed');
  // The address now says what is used, and keeps what is not the page's own.
  const named = await address(page);
  assert.equal(named.rule, '0');
  assert.equal(named.utm_source, 'mail');
  // A fill named twice: the first is used.
  const both = await openAddress('seed=4&preset=1&percent=10,10,10,10', t);
  assert.ok((await message(both)).includes('?percent=10,10,10,10: excludes ?preset=, which is used'));
  assert.deepEqual(await world(both), cliFill(['--seed', '4', '--preset', '1']));
});

test('an address says each setting it cannot take as it is spelled: a repeated one, a sign, a control character', async t => {
  const cases = [
    { query: 'seed=4&rule=3&rule=5', said: ['?rule=5: given twice; the first is used'], state: s => s.ComboBoxRules === 3 },
    { query: 'seed=4&apply=home&apply_to=destination', said: ['?apply_to=destination: given twice; the first is used'], state: s => s.RadioGroupApplyTo === 1 },
    { query: 'seed=4&preset=1&preset=2', said: ['?preset=2: given twice; the first is used'], state: s => s.ComboBoxFill === 1 },
    { query: 'seed=4&rule=+3', said: ['?rule=+3: "+3" is not a whole number; the default is used'], state: s => s.ComboBoxRules === 0 },
    { query: 'seed=4&rule=%00', said: ['?rule=%00: holds a control character, which no setting has; the default is used'], state: s => s.ComboBoxRules === 0 },
    { query: 'seed=4&shape=tong%0A', said: ['?shape=tong%0A: holds a control character'], state: s => s.ShapeButtonDown === 0 },
    { query: 'seed=4&rule=%E2%80%8B7', said: ['?rule=%E2%80%8B7: "\u200b7" is not a whole number'], state: s => s.ComboBoxRules === 0 },
    { query: 'seed=4&rule=%zz', said: ['?rule=%zz: "%zz" is not a whole number'], state: s => s.ComboBoxRules === 0 },
    // Another page's setting, even twice, is not this page's to refuse.
    { query: 'seed=4&utm_source=a&utm_source=b&rule=2', said: null, state: s => s.ComboBoxRules === 2 },
  ];
  for (const c of cases) {
    const page = await openAddress(c.query, t);
    const said = await message(page);
    if (c.said === null) assert.equal(said, null, c.query);
    else for (const part of c.said) assert.ok(said !== null && said.includes(part), c.query + ': ' + part + ' in: ' + said);
    assert.ok(c.state(await state(page)), c.query);
  }
});

test('shape=moore keeps the Moore button down, as the start does', async t => {
  for (const [query, shape] of [['seed=21', 0], ['seed=21&shape=moore', 0], ['seed=21&shape=tong', 1], ['seed=21&shape=vonneumann', 2]]) {
    const page = await openAddress(query, t);
    const s = await state(page);
    assert.deepEqual([s.ShapeButtonDown, s.EditNeighborhood.text], [shape, String(shape)], query);
    const latched = await page.$$eval('.speed', buttons => buttons.map(b => b.classList.contains('latched')));
    assert.deepEqual(latched, [0, 1, 2].map(k => k === shape), query);
    assert.equal((await address(page)).shape, ['moore', 'tong', 'vonneumann'][shape]);
  }
});

test('a link makes the World the page shows: a refused fill keeps the last, and a painted or opened one is said to be no link\'s', async t => {
  const page = await openAddress('seed=31&preset=2', t);
  await page.browserContext().overridePermissions(base, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const shown = await world(page);
  const linkOpens = async what => {
    // The clipboard is the focused page's.
    await page.bringToFront();
    await click(page, 'LinkButton');
    await page.waitForFunction(() => document.getElementById('LinkSaid').textContent !== '');
    assert.equal(await page.$eval('#LinkSaid', e => e.textContent), 'The link to this setup is on the clipboard.', what);
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    await page.$eval('#LinkSaid', e => { e.textContent = ''; });
    const again = await openAddress(copied.slice(copied.indexOf('?') + 1), t);
    assert.equal(await message(again), null, what + ': ' + copied);
    assert.deepEqual(await world(again), await world(page), what + ': ' + copied);
    // A page behind another draws no frames, and the form waits on its frames.
    await page.bringToFront();
  };
  await linkOpens('the first fill');
  // TOO MANY: the sliders go to 0 and the World stays, and so does the link's fill.
  await setInput(page, 'TrackBarCyanPop', 100);
  await setInput(page, 'TrackBarMagentaPop', 100);
  await click(page, 'ButtonFillWorld');
  assert.equal((await state(page)).LabelErrorRVisible, 1, 'the fill was refused');
  assert.deepEqual(await world(page), shown);
  assert.equal((await address(page)).preset, '2');
  await linkOpens('after a refused fill');
  // A Run goes on from the fill: the link still makes the World it started from.
  await setInput(page, 'TrackBarCyanPop', 30);
  await click(page, 'ButtonFillWorld');
  await linkOpens('a percentage fill');
  // A painted World: no link makes it, and Link says so instead of copying.
  await page.click('#ShapeCyan');
  const box = await page.$eval('#PaintBox', e => { const r = e.getBoundingClientRect(); return { x: r.left, y: r.top }; });
  await page.bringToFront();
  await page.mouse.click(box.x + 100, box.y + 100);
  await idle(page);
  await click(page, 'LinkButton');
  await page.waitForFunction(() => document.getElementById('LinkSaid').textContent !== '');
  assert.match(await page.$eval('#LinkSaid', e => e.textContent), /^A link cannot make this World: it was painted, opened or taken from the bitmap since its fill\. Save shares it as a file\.$/);
  assert.equal((await address(page)).percent, undefined, 'the address names no fill');
  await page.$eval('#LinkSaid', e => { e.textContent = ''; });
  // Kill makes an empty World, which a link makes too; and a fill makes a link again.
  await click(page, 'ButtonEmptyWorld');
  await linkOpens('an empty World');
  await click(page, 'ButtonFillWorld');
  await linkOpens('a fill after painting');
});

test('the Link button puts the address on the clipboard and says so', async t => {
  const page = await openAddress('seed=31&rule=13&preference=6', t);
  await page.browserContext().overridePermissions(base, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await click(page, 'ButtonFillWorld');
  await click(page, 'LinkButton');
  await page.waitForFunction(() => document.getElementById('LinkSaid').textContent !== '');
  assert.equal(await page.$eval('#LinkSaid', e => e.textContent), 'The link to this setup is on the clipboard.');
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(copied, await page.evaluate(() => location.href));
  assert.match(copied, /\?seed=31&preset=0&rule=13&preference=6&mobility=0&shape=moore&apply_to=destination&frames=5000$/);
});

test('the measures panel follows a Run, gives Python\'s numbers for the World, and starts again at Fill, Kill and Open', async t => {
  const page = await openAddress('seed=5&rule=14&preference=4&shape=tong&frames=100', t, { height: 800 });
  const panel = () => page.evaluate(() => window.quorvale.panel());
  let p = await panel();
  assert.equal(p.points.length, 1, 'the World as it was filled');
  assert.equal(p.now.frame, 0);
  assert.equal(p.now.moved, null);
  await click(page, 'ButtonRunRandomCell');
  await waitFor(page, s => !s.Running, 'the Run to end');
  await idle(page);
  p = await panel();
  const s = await state(page);
  assert.deepEqual(p.points.map(point => point.frame), Array.from({ length: 101 }, (_, k) => k), 'the start and each frame');
  assert.equal(p.now.moved, Number(s.EditAllMoves.text) / Number(s.EditPopulation.text), 'the share that moved in the last frame');
  const settings = { rule: 14, preference: 4, shape: 'tong', apply_to: 'destination' };
  const python = pythonMeasures(await world(page), settings);
  assert.equal(p.now.similar, python.similar);
  assert.equal(p.now.unhappy, python.unhappy);
  assert.deepEqual(await page.evaluate(() => window.quorvale.measures()), python, 'every measure of the World now');
  assert.equal(p.text, `Frame 100: similar ${python.similar.toFixed(3)}, unhappy ${python.unhappy.toFixed(3)}, moved ${p.now.moved.toFixed(3)}`);
  assert.equal(await page.$eval('#MeasuresNow', e => e.getAttribute('role')), 'status');
  assert.ok((await page.$eval('#MeasuresPlot', e => e.getAttribute('aria-label'))).includes('similar'));
  // The plot drew the series: its lines' colors lie inside the plot.
  const colored = await page.$eval('#MeasuresPlot', c => {
    const d = c.getContext('2d').getImageData(41, 11, 690, 130).data;
    let blue = 0, red = 0;
    for (let i = 0; i < d.length; i += 4) {
      if (d[i] < 60 && d[i + 1] > 70 && d[i + 1] < 120 && d[i + 2] > 150) blue++;
      if (d[i] > 170 && d[i + 1] < 80 && d[i + 2] < 70) red++;
    }
    return { blue, red };
  });
  assert.ok(colored.blue > 100 && colored.red > 100, JSON.stringify(colored));
  // A second Run goes on from the last point.
  await click(page, 'ButtonRunRandomCell');
  await waitFor(page, s => !s.Running, 'the second Run to end');
  assert.equal((await panel()).points.length, 201);
  for (const [button, frame] of [['ButtonFillWorld', 0], ['ButtonEmptyWorld', 0]]) {
    const before = (await panel()).cleared;
    await click(page, button);
    p = await panel();
    assert.equal(p.cleared, before + 1, button);
    assert.deepEqual(p.points.map(point => point.frame), [frame], button);
  }
  const file = path.join(scratch, 'panel.txt');
  fs.copyFileSync(cliWorld(['--seed', '8', '--frames', '20']), file);
  const before = (await panel()).cleared;
  await openChosen(page, file);
  p = await panel();
  assert.equal(p.cleared, before + 1, 'Open');
  assert.equal(p.now.similar, pythonMeasures(await world(page), settings).similar);
});
