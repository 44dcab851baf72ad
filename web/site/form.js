// The form in the browser: builds every control at its place, sends each event to the model
// (WebForm.cpp) and shows the model afterwards, as the window does. While a Run is under way the
// model is busy; events then wait in a queue that the Run's next yield takes.
'use strict';

// The module, or nothing when it cannot load, said instead of the form.
async function loadModule() {
  const loading = document.getElementById('Loading');
  let Module;
  try {
    if (typeof QuorvaleModule !== 'function') throw new Error('quorvale.js did not load');
    Module = await QuorvaleModule();
  } catch (e) {
    loading.textContent = 'Quorvale could not start: ' + (e && e.message ? e.message : e) + '. ' +
      (location.protocol === 'file:'
        ? 'A page opened as a file cannot load its module: serve the folder with a web server (./run web does).'
        : 'quorvale.js and quorvale.wasm must lie beside this page, and .wasm be served as application/wasm.');
    loading.setAttribute('role', 'alert');
    return null;
  }
  loading.remove();
  return Module;
}

// The page's side of the model: the form's element, the controls by name, the lists and the
// events' numbers the module gives, and sending events: at once while the model is idle, into
// the queue that a Run's yield takes while one is under way.
function makeUi(Module) {
  const form = document.getElementById('Form1');
  const controls = {};
  const items = JSON.parse(Module.UTF8ToString(Module._web_items()));
  // The events by name, numbered as the module numbers them.
  const E = Object.fromEntries(items.events.map((name, number) => [name, number]));


  const page = { queue: [], busy: 0, idleWaiters: [], filesHandled: 0 };
  Module.quorvalePage = page;
  const wake = new MessageChannel();
  const sleepers = [];
  wake.port1.onmessage = () => sleepers.shift()();
  page.nextTask = () => new Promise(resolve => {
    sleepers.push(() => {
      page.turnEnded = performance.now();
      resolve();
    });
    wake.port2.postMessage(0);
  });
  // A Run's yield gives the browser its turn when input waits (where the browser can tell) or a
  // picture's time has passed since its last turn.
  page.turnEnded = 0;
  const inputWaits = () => !!(navigator.scheduling && navigator.scheduling.isInputPending &&
    navigator.scheduling.isInputPending({ includeContinuous: true }));
  page.turnDue = () => performance.now() - page.turnEnded >= 1000 / 60 || inputWaits();
  page.takeEvent = () => page.queue.shift();

  function setText(text) {
    Module.ccall('web_set_event_text', null, ['string'], [text]);
  }

  // An event: handled at once while the model is idle, queued while a Run is under way.
  async function send(kind, a = 0, b = 0, text) {
    if (page.busy) {
      page.queue.push({ kind, a, b, text });
      return;
    }
    page.busy++;
    try {
      if (text !== undefined) setText(text);
      await Module.ccall('web_event', null, ['number', 'number', 'number'], [kind, a, b], { async: true });
      // Events that came after the Run's last yield.
      while (page.queue.length) {
        const next = page.queue.shift();
        if (next.text !== undefined) setText(next.text);
        await Module.ccall('web_event', null, ['number', 'number', 'number'], [next.kind, next.a, next.b], { async: true });
      }
    } finally {
      page.busy--;
    }
    if (!page.busy) page.idleWaiters.splice(0).forEach(resolve => resolve());
  }

  return { Module, form, controls, items, E, page, send };
}

// The builders of the controls, each placing its control at the window's place.
function controlBuilders(ui) {
  const { form, controls, E, send } = ui;

  function place(element, parent, x, y, w, h) {
    element.style.left = x + 'px';
    element.style.top = y + 'px';
    if (w !== undefined) element.style.width = w + 'px';
    if (h !== undefined) element.style.height = h + 'px';
    (parent || form).appendChild(element);
    return element;
  }

  function groupBox(name, caption, parent, [x, y, w, h], colored) {
    const box = document.createElement('div');
    box.id = name;
    box.className = 'group' + (colored ? ' colored' : '');
    const frame = document.createElement('div');
    frame.className = 'frame';
    const title = document.createElement('span');
    title.className = 'caption';
    title.textContent = caption;
    box.append(frame, title);
    box.caption = title;
    controls[name] = box;
    return place(box, parent, x, y, w, h);
  }

  function button(name, caption, parent, [x, y, w, h], kind) {
    const b = document.createElement('button');
    b.id = name;
    b.className = 'control';
    b.textContent = caption;
    b.type = 'button';
    if (kind !== undefined) b.addEventListener('click', () => send(kind));
    controls[name] = b;
    return place(b, parent, x, y, w, h);
  }

  function edit(name, caption, parent, [x, y, w, h], readOnly, color) {
    const e = document.createElement('input');
    e.id = name;
    e.setAttribute('aria-label', caption);
    e.className = 'control edit';
    e.readOnly = readOnly;
    e.spellcheck = false;
    if (color) e.style.background = color;
    e.writesShown = -1;
    controls[name] = e;
    return place(e, parent, x, y, w, h);
  }

  function label(name, caption, parent, x, y) {
    const l = document.createElement('span');
    l.id = name;
    l.className = 'label';
    l.textContent = caption;
    controls[name] = l;
    return place(l, parent, x, y);
  }

  // Tick marks below, every `tickEvery`, as the window's sliders have them.
  function slider(name, caption, parent, [x, y, w, h], min, max, which, tickEvery) {
    const s = document.createElement('input');
    s.type = 'range';
    s.id = name;
    s.setAttribute('aria-label', caption);
    s.className = 'control';
    s.min = min;
    s.max = max;
    s.step = 1;
    // The ticks run from the thumb's leftmost centre to its rightmost, 8 pixels in from each end.
    const ticks = document.createElement('div');
    ticks.className = 'ticks';
    const period = (w - 16) / ((max - min) / tickEvery);
    ticks.style.backgroundImage = `repeating-linear-gradient(to right, #000 0 1px, transparent 1px ${period}px)`;
    place(ticks, parent, x + 8, y + h - 3, w - 15, 3);
    s.addEventListener('input', () => send(E.Slider, which, Number(s.value)));
    // The window's slider keys: Right, Down and Page Down increase, Left, Up and Page Up
    // decrease (1 per arrow, 2 per page), Home and End go to the ends.
    const steps = { ArrowRight: 1, ArrowDown: 1, PageDown: 2, ArrowLeft: -1, ArrowUp: -1, PageUp: -2 };
    s.addEventListener('keydown', event => {
      const v = Number(s.value);
      const next = event.key in steps ? v + steps[event.key] : event.key === 'Home' ? min : event.key === 'End' ? max : null;
      if (next === null) return;
      event.preventDefault();
      const clamped = Math.min(max, Math.max(min, next));
      if (clamped !== v) send(E.Slider, which, clamped);
    });
    // The wheel as over the window's slider: a page (2) a notch, up to increase.
    s.addEventListener('wheel', event => {
      if (event.deltaY === 0) return;
      event.preventDefault();
      const v = Number(s.value), next = Math.min(max, Math.max(min, v + (event.deltaY < 0 ? 2 : -2)));
      if (next !== v) send(E.Slider, which, next);
    }, { passive: false });
    controls[name] = s;
    return place(s, parent, x, y, w, h);
  }

  // An editable drop-down list, as the window's: the text can be typed; the button (or Alt+Down,
  // F4) drops down every item; Up and Down choose the item before or after, open or closed;
  // Enter or a click takes the highlighted item, Escape closes the list.
  function combo(name, caption, list, parent, [x, y, w, h], onItem, onText) {
    const input = document.createElement('input');
    input.id = name;
    input.className = 'control combo';
    input.spellcheck = false;
    input.setAttribute('role', 'combobox');
    input.setAttribute('aria-label', caption);
    input.setAttribute('aria-expanded', 'false');
    input.setAttribute('aria-autocomplete', 'none');
    const drop = document.createElement('button');
    drop.type = 'button';
    drop.className = 'control dropbutton';
    drop.tabIndex = -1;
    drop.setAttribute('aria-label', 'Show the items of ' + caption);
    drop.textContent = '\u25BE';
    const popup = document.createElement('ul');
    popup.id = name + 'Items';
    popup.className = 'dropdown';
    popup.setAttribute('role', 'listbox');
    popup.setAttribute('aria-label', caption);
    input.setAttribute('aria-controls', popup.id);
    const options = list.map((text, i) => {
      const option = document.createElement('li');
      option.id = name + 'Item' + i;
      option.setAttribute('role', 'option');
      option.textContent = text;
      option.value = i;
      option.addEventListener('mousedown', event => event.preventDefault()); // the input keeps the focus
      option.addEventListener('click', () => choose(i));
      popup.appendChild(option);
      return option;
    });
    document.body.appendChild(popup);
    let highlighted = -1;
    const isOpen = () => popup.classList.contains('open');
    const highlight = i => {
      highlighted = i;
      options.forEach((o, k) => o.setAttribute('aria-selected', String(k === i)));
      if (i >= 0) {
        input.setAttribute('aria-activedescendant', options[i].id);
        options[i].scrollIntoView({ block: 'nearest' });
      } else {
        input.removeAttribute('aria-activedescendant');
      }
    };
    const open = () => {
      const box = input.getBoundingClientRect();
      popup.style.left = box.left + window.scrollX + 'px';
      popup.style.minWidth = Math.min(w, box.width) + 'px';
      // The list within the window: below the box, or above it where there is more room, its
      // height what that side has (it scrolls), never under four items.
      const below = window.innerHeight - box.bottom - 4, above = box.top - 4;
      const room = Math.max(below >= 160 || below >= above ? below : above, 4 * 15);
      popup.style.maxHeight = Math.min(320, room) + 'px';
      popup.classList.add('open');
      const upward = below < 160 && above > below;
      popup.style.top = (upward ? box.top - popup.offsetHeight : box.bottom) + window.scrollY + 'px';
      input.setAttribute('aria-expanded', 'true');
      highlight(list.indexOf(input.value));
    };
    const close = () => {
      popup.classList.remove('open');
      input.setAttribute('aria-expanded', 'false');
    };
    function choose(i) {
      close();
      if (i < 0 || i >= list.length) return;
      input.value = list[i];
      onItem(i);
    }
    input.addEventListener('input', () => {
      const index = list.indexOf(input.value);
      if (index >= 0) onItem(index);
      else onText(input.value);
    });
    input.addEventListener('keydown', event => {
      const current = isOpen() ? highlighted : list.indexOf(input.value);
      if ((event.altKey && event.key === 'ArrowDown') || event.key === 'F4') {
        isOpen() ? close() : open();
      } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        const next = Math.max(0, Math.min(list.length - 1, current + (event.key === 'ArrowDown' ? 1 : -1)));
        if (isOpen()) highlight(next);
        else if (next !== current) choose(next);
      } else if (event.key === 'Enter' && isOpen()) {
        choose(highlighted);
      } else if (event.key === 'Escape' && isOpen()) {
        close();
      } else {
        return;
      }
      event.preventDefault();
    });
    input.addEventListener('blur', close);
    drop.addEventListener('mousedown', event => {
      event.preventDefault();
      input.focus();
      isOpen() ? close() : open();
    });
    controls[name] = input;
    place(drop, parent, x + w - 17, y + 1, 16, h - 2);
    return place(input, parent, x, y, w - 17, h);
  }

  // Items in columns, top to bottom, as the window's radio groups arrange them.
  function radioGroup(name, caption, list, columns, parent, rect, colored, kind) {
    const box = groupBox(name, caption, parent, rect, colored);
    box.setAttribute('role', 'radiogroup');
    box.setAttribute('aria-label', caption.trim());
    const [, , w, h] = rect;
    const perColumn = Math.ceil(list.length / columns);
    const columnWidth = Math.floor((w - 8) / columns);
    const rowHeight = Math.floor((h - 14 - 4) / perColumn);
    box.items = list.map((text, i) => {
      const row = document.createElement('label');
      row.className = 'radio';
      const input = document.createElement('input');
      input.type = 'radio';
      input.name = name;
      input.addEventListener('change', () => { if (input.checked) send(kind, i); });
      row.append(input, document.createTextNode(text.replace('&&', '&')));
      place(row, box, 8 + Math.floor(i / perColumn) * columnWidth, 14 + (i % perColumn) * rowHeight, columnWidth - 2, rowHeight);
      return input;
    });
    return box;
  }

  function swatch(name, caption, color, parent, [x, y, w, h], which) {
    const s = document.createElement('div');
    s.id = name;
    s.className = 'swatch';
    s.style.background = color;
    s.setAttribute('aria-label', caption);
    if (which !== undefined) {
      s.setAttribute('role', 'button');
      s.addEventListener('mouseup', () => send(E.Swatch, which));
      s.addEventListener('keydown', event => {
        if (event.key !== 'Enter' && event.key !== ' ') return;
        event.preventDefault();
        send(E.Swatch, which);
      });
    } else {
      s.setAttribute('role', 'img');
    }
    controls[name] = s;
    return place(s, parent, x, y, w, h);
  }

  // The neighborhood glyphs: a 3 x 3 block of 6-pixel squares without its center, the shape's
  // squares only; gray-blue on white when up, black on yellow when down.
  function glyph(shape, down) {
    const c = document.createElement('canvas');
    c.width = c.height = 20;
    const g = c.getContext('2d');
    g.fillStyle = down ? 'rgb(251,251,111)' : '#fff';
    g.fillRect(0, 0, 20, 20);
    g.fillStyle = down ? '#000' : 'rgb(188,193,204)';
    for (let col = 0; col < 3; col++)
      for (let row = 0; row < 3; row++) {
        const center = col === 1 && row === 1, corner = col !== 1 && row !== 1;
        if (center || (shape === 1 && !corner) || (shape === 2 && corner)) continue;
        g.fillRect(1 + 6 * col, 1 + 6 * row, 6, 6);
      }
    g.clearRect(0, 19, 1, 1);
    return c;
  }

  function speedButton(name, shape, parent, x) {
    const b = document.createElement('button');
    b.id = name;
    b.type = 'button';
    b.className = 'speed';
    b.setAttribute('aria-label', ['Moore', 'Tong', 'VonNeumann'][shape]);
    b.setAttribute('aria-pressed', 'false');
    b.glyphs = [glyph(shape, false), glyph(shape, true)];
    b.appendChild(b.glyphs[0]);
    b.addEventListener('click', () => send(E.Shape, shape));
    controls[name] = b;
    return place(b, parent, x, 18, 26, 26);
  }

  function canvasView(name, caption, x, y, w, h) {
    const c = document.createElement('canvas');
    c.id = name;
    c.setAttribute('role', 'img');
    c.setAttribute('aria-label', caption);
    c.className = 'view';
    c.width = w;
    c.height = h;
    c.context = c.getContext('2d');
    controls[name] = c;
    return place(c, form, x, y);
  }

  return { place, groupBox, button, edit, label, slider, combo, radioGroup, swatch, speedButton, canvasView };
}

// The form: every group and control at its place; the world view, the plot and the frame line
// around the view.
function buildForm(ui) {
  const { form, controls, items, E, send } = ui;
  const { place, groupBox, button, edit, label, slider, combo, radioGroup, swatch, speedButton, canvasView } = controlBuilders(ui);


  const frameLine = document.createElement('div');
  frameLine.id = 'WorldFrame';
  form.appendChild(frameLine);
  const world = canvasView('PaintBox', 'The world: paint it with the mouse or a finger', 17, 8, 400, 400);
  for (const [name, color, x, y] of [['LabelErrorY', '#ff0', 152, 160], ['LabelErrorR', '#f00', 156, 164]]) {
    const l = document.createElement('div');
    l.id = name;
    l.className = 'toomany';
    l.style.color = color;
    l.textContent = 'TOO MANY';
    controls[name] = l;
    place(l, form, x, y);
  }
  const stats = canvasView('PaintBoxStats', 'Moves per frame', 16, 432, 401, 121);

  const control = groupBox('GroupBoxControl', ' Control ', form, [439, 8, 440, 92], true);
  const population = groupBox('GroupBoxPopulation', ' Initial Population ', form, [439, 106, 440, 162], true);
  const rules = groupBox('GroupBoxRules', ' Rules ', form, [439, 274, 440, 229], true);
  const totals = groupBox('GroupBoxTotalNumbers', ' Moves per Frame   ', form, [439, 509, 440, 49], true);

  button('ButtonRunRandomCell', 'Run', control, [14, 18, 70, 25], E.Run);
  button('ButtonStop', 'Stop', control, [14, 54, 70, 25], E.Stop);
  radioGroup('RadioGroupRunTo', ' Run to Frame ', ['1c', '2c', '5c', '1k', '2k', '5k'], 2, control, [96, 16, 97, 64], false, E.RunTo);
  label('Label1', 'Frame #', control, 210, 25);
  edit('EditFrame', 'Frame #', control, [207, 44, 50, 21], true);
  const render = groupBox('GroupBox3', ' Render  ', control, [270, 16, 81, 64], true);
  const always = document.createElement('label');
  always.className = 'checkbox';
  const alwaysBox = document.createElement('input');
  alwaysBox.type = 'checkbox';
  alwaysBox.id = 'CheckBoxRenderEveryMove';
  alwaysBox.addEventListener('change', () => send(E.Always, alwaysBox.checked ? 1 : 0));
  always.append(alwaysBox, document.createTextNode('Always'));
  controls.CheckBoxRenderEveryMove = alwaysBox;
  place(always, render, 12, 16, 61, 17);
  button('ButtonRenderWorld', 'Now', render, [29, 36, 40, 20], E.Now);
  button('ButtonOpen', 'Open', control, [365, 19, 60, 20]);
  label('Label14', 'Screen', control, 378, 42);
  button('ButtonSave', 'Save', control, [365, 60, 60, 20]);

  combo('ComboBoxFill', 'Initial population preset', items.fill, population, [13, 20, 107, 21], i => send(E.FillItem, i), text => send(E.FillText, 0, 0, text));
  button('ButtonFillWorld', 'Fill', population, [14, 48, 40, 20], E.Fill);
  button('ButtonEmptyWorld', 'Kill', population, [62, 48, 40, 20], E.Kill);
  label('Label3', 'Pop', population, 20, 80);
  edit('EditPopulation', 'Pop', population, [45, 78, 52, 21], true);
  const agents = [
    ['Label4', 'Cyan Agents', 144, 16, 'ShapeCyan', '#0ff', 14, 'TrackBarCyanPop', 0],
    ['Label5', 'Magenta Agents', 126, 38, 'ShapeMagenta', '#f0f', 36, 'TrackBarMagentaPop', 1],
    ['Label6', 'Yellow Agents', 136, 60, 'ShapeYellow', '#ff0', 58, 'TrackBarYellowPop', 2],
    ['Label15', 'Silver Agents', 132, 87, 'ShapeGray', 'rgb(192,192,192)', 82, 'TrackBarSilverPop', 3],
    ['Label7', 'Empty Space', 130, 108, 'ShapeBlack', '#000', 106, 'TrackBarEmptyPop', 4],
  ];
  const swatchOrder = { ShapeCyan: 0, ShapeMagenta: 1, ShapeYellow: 2, ShapeGray: 3, ShapeBlack: 4 };
  for (const [labelName, caption, lx, ly, swatchName, color, sy, sliderName, k] of agents) {
    label(labelName, caption, population, lx, ly);
    swatch(swatchName, 'Paint ' + caption, color, population, [208, sy, 18, 18], swatchOrder[swatchName]);
    slider(sliderName, caption, population, [230, sy, 200, 20], 0, 100, k + 1, 10);
  }
  label('Label8', 'Barriers', population, 167, 132);
  swatch('ShapeWhite', 'Paint Barriers', '#fff', population, [208, 130, 18, 18], 5);
  label('Label2', 'Nib -->', population, 236, 132);
  slider('TrackBarNib', 'Nib', population, [270, 132, 128, 20], 1, 10, 6, 1);
  swatch('ShapeDrawColor', 'The color the mouse paints', '#fff', population, [404, 132, 21, 21]);
  edit('EditNib', 'Nib size', population, [404, 132, 21, 21], false).style.fontWeight = 'bold';

  combo('ComboBoxRules', 'Relocation rule', items.rules, rules, [16, 21, 410, 21], i => send(E.Rule, i), () => send(E.Rule, -1));
  const preference = groupBox('GroupBoxPreference', ' Preference ', rules, [16, 48, 410, 41], false);
  slider('TrackBarPreference', 'Preference', preference, [14, 14, 340, 23], 0, 16, 0, 1);
  edit('EditDestinationNeighbors', 'Preference threshold', preference, [370, 14, 25, 21], true);
  radioGroup('RadioGroup1', ' Mobility ', items.mobility, 5, rules, [16, 96, 241, 54], true, E.Mobility);
  const neighborhood = groupBox('GroupBoxNeighborhood', ' Apply to ', rules, [278, 98, 150, 54], false);
  ['SpeedButtonMoore', 'SpeedButtonTong', 'SpeedButtonVonNeumann'].forEach((name, shape) =>
    speedButton(name, shape, neighborhood, [12, 46, 80][shape]));
  edit('EditNeighborhood', 'Neighborhood shape', neighborhood, [116, 20, 18, 21], true);
  radioGroup('RadioGroupApplyTo', ' Apply to ', ['Destination Only', 'Home && Destination'], 1, rules, [16, 158, 145, 54], false, E.ApplyTo);
  const bitmap = groupBox('GroupBoxBitmap', ' Bitmap 200 x 200', rules, [178, 158, 247, 54], false);
  button('ButtonImportBitmap', 'Import', bitmap, [13, 20, 55, 20]);
  button('ButtonRenderBitmap', 'Render', bitmap, [80, 20, 55, 20], E.Render);
  button('ButtonBMPtoScreen', 'BMP to Screen', bitmap, [146, 20, 89, 20], E.BmpToScreen);

  label('Label12', 'Label12', totals, 272, 24);
  for (const [name, caption, x, color, readOnly] of [['EditCyanMoves', 'Cyan', 16, '#0ff', true], ['EditMagentaMoves', 'Magenta', 80, '#f0f', true],
    ['EditYellowMoves', 'Yellow', 144, '#ff0', true], ['EditSilverMoves', 'Silver', 208, 'rgb(192,192,192)', false], ['EditAllMoves', 'All', 272, '#fff', true]])
    edit(name, caption, totals, [x, 18, 50, 21], readOnly, color);
  label('Label9', '+', totals, 70, 20);
  label('Label10', '+', totals, 134, 20);
  label('Label11', '+', totals, 198, 20);
  label('Label13', '=', totals, 262, 20);
  button('ButtonCountAgents', 'Count Agents', totals, [340, 18, 80, 21], E.CountAgents);

  return { world, stats, frameLine };
}

function setTabOrder(ui) {
  const { form, controls } = ui;


  // The window's: the groups in the order of their tab numbers (" Rules ", " Initial Population ",
  // " Control ", the totals) and the controls of each in theirs. A radio group is one stop, its
  // checked item, as the browser makes a group of radio buttons sharing a name.
  const tabOrder = [
    'ComboBoxRules', 'RadioGroup1', 'ButtonImportBitmap', 'ButtonRenderBitmap', 'ButtonBMPtoScreen', 'RadioGroupApplyTo',
    'EditNeighborhood', 'TrackBarPreference', 'EditDestinationNeighbors',
    'ComboBoxFill', 'ButtonFillWorld', 'TrackBarCyanPop', 'TrackBarMagentaPop', 'TrackBarYellowPop', 'TrackBarEmptyPop',
    'EditPopulation', 'ButtonEmptyWorld', 'TrackBarNib', 'EditNib', 'TrackBarSilverPop',
    'ButtonRunRandomCell', 'ButtonStop', 'CheckBoxRenderEveryMove', 'ButtonRenderWorld', 'RadioGroupRunTo', 'EditFrame',
    'ButtonOpen', 'ButtonSave',
    'EditCyanMoves', 'EditMagentaMoves', 'EditYellowMoves', 'EditAllMoves', 'ButtonCountAgents', 'EditSilverMoves',
  ];
  // After the window's stops, the shape buttons and the swatches, which the window reaches by
  // mouse only.
  tabOrder.push('SpeedButtonMoore', 'SpeedButtonTong', 'SpeedButtonVonNeumann', 'ShapeCyan', 'ShapeMagenta', 'ShapeYellow', 'ShapeGray', 'ShapeBlack', 'ShapeWhite');
  tabOrder.forEach((name, i) => {
    for (const element of controls[name].items || [controls[name]]) element.tabIndex = i + 1;
  });
  // Tab and Shift+Tab move along the stops (a radio group is one, its checked item); past the
  // last or before the first they leave the form, to the browser's own controls.
  form.addEventListener('keydown', event => {
    if (event.key !== 'Tab') return;
    const stops = tabOrder.map(name => controls[name].items ? controls[name].items.find(i => i.checked) || controls[name].items[0] : controls[name]);
    const at = stops.indexOf(document.activeElement);
    const next = at + (event.shiftKey ? -1 : 1);
    if (at < 0 || next >= stops.length) return;
    event.preventDefault();
    // Before the first stop the browser would go to the last stop that has a tab index.
    if (next < 0) document.activeElement.blur();
    else stops[next].focus();
  });
}

function wirePainting(ui, { world, stats }) {
  const { E, send } = ui;


  // Every press paints, whatever the button and however quick the second press; a drag keeps
  // painting outside the view, as a captured mouse does. The world has one nib, as the window
  // has one mouse: the finger that lands first paints until it lifts, and the others on a touch
  // screen (a class's board takes twenty) are let be.
  let painter = null;
  // The pointer in the view's own pixels, whatever the page's zoom (a phone's scales the form).
  const side = world.width;
  const inView = event => {
    const r = world.getBoundingClientRect();
    return [Math.floor((event.clientX - r.left) * side / r.width), Math.floor((event.clientY - r.top) * side / r.height)];
  };
  world.addEventListener('pointerdown', event => {
    if (painter !== null && world.hasPointerCapture(painter)) return;
    painter = event.pointerId;
    world.setPointerCapture(event.pointerId);
    send(E.MouseDown, ...inView(event));
  });
  world.addEventListener('pointermove', event => {
    if (event.pointerId === painter && world.hasPointerCapture(event.pointerId)) send(E.MouseMove, ...inView(event));
  });
  const lifted = event => {
    if (event.pointerId !== painter) return;
    painter = null;
    if (world.hasPointerCapture(event.pointerId)) world.releasePointerCapture(event.pointerId);
    send(E.MouseUp);
  };
  // A touch the browser takes over (a gesture, too many fingers) ends as a lift does.
  world.addEventListener('pointerup', lifted);
  world.addEventListener('pointercancel', lifted);
  world.addEventListener('contextmenu', event => event.preventDefault());
  stats.addEventListener('dblclick', () => send(E.StatsDoubleClick));
}

// The buttons that read and write files; what tests give as a chosen picture, and the delivery
// of a saved world once the module has written it.
function wireFiles(ui) {
  const { Module, controls, E, page, send } = ui;
  const showMessage = text => ui.showMessage(text);


  // A chosen file goes into the module's memory file system in a folder of its own, under its
  // own name (so that messages name it as the user knows it); the module removes it once read.
  // Only what the module will read is copied: a world file up to its 40000th value, a bitmap
  // whole only when it starts as a BMP does.
  Module.FS.mkdir('/files');
  Module.FS.chdir('/files');
  const chooseWorld = document.getElementById('ChooseWorld');
  const choosePicture = document.getElementById('ChoosePicture');
  let chosenCount = 0;

  function placeChosen(name, bytes) {
    const folder = String(++chosenCount);
    Module.FS.mkdir('/files/' + folder);
    Module.FS.writeFile('/files/' + folder + '/' + name, bytes);
    return folder + '/' + name;
  }

  // The bytes of a world file that its reader takes: blanks are blanks however many (CR bytes do
  // not count at all), but for the first line's end, which tells the reader the side the file
  // may be; the reading ends after the 40000th value (and the first byte of one more, when the
  // first line told a wider World: that it runs on is what makes it one), at 0x1A, or at the
  // first byte that can be no part of a value. Values are counted between blanks, which never
  // counts more than the reader does, so nothing it would read is left out.
  // An .npy file (numpy's array, as Save writes for a name ending .npy) is taken as it is, up to
  // its header's most and the World's 40000 bytes, and one byte more to tell one that runs on.
  const mostNpyBytes = 12 + 65536 + 40000 + 1;
  async function worldFileBytes(file) {
    const first = new Uint8Array(await file.slice(0, 6).arrayBuffer());
    if (first.length === 6 && first[0] === 0x93 && String.fromCharCode(...first.slice(1)) === 'NUMPY')
      return new Uint8Array(await file.slice(0, mostNpyBytes).arrayBuffer());
    const kept = new Uint8Array(1 << 20);
    let length = 0, values = 0, inValue = false, blank = false, significant = 0, zeroKept = false, firstLine = -1;
    const keep = byte => {
      if (length < kept.length) kept[length++] = byte;
    };
    const reader = file.stream().getReader();
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        for (const byte of value) {
          if (byte === 13) continue;
          if (byte === 0x1a) return kept.slice(0, length);
          if (byte === 32 || (byte >= 9 && byte <= 12)) {
            inValue = false;
            if (byte === 10 && firstLine < 0) {
              firstLine = values;
              keep(10);
            } else if (!blank) {
              keep(32);
            }
            blank = true;
            continue;
          }
          blank = false;
          if (!inValue) {
            if (values === 40000) {
              if (firstLine > 200 && firstLine <= 16384) keep(byte);
              return kept.slice(0, length);
            }
            values++;
            inValue = true;
            significant = 0;
            zeroKept = false;
          }
          const isDigit = byte >= 48 && byte <= 57;
          if (byte === 43 || byte === 45) {
            // A sign starts a value of its own, even right after digits.
            significant = 0;
            zeroKept = false;
          }
          // Leading zeros add nothing to a value, and past a dozen digits none fits in 32 bits.
          if (isDigit && byte === 48 && significant === 0) {
            if (!zeroKept) keep(byte);
            zeroKept = true;
            continue;
          }
          keep(byte);
          if (isDigit && ++significant > 12) return kept.slice(0, length);
          if (!isDigit && byte !== 43 && byte !== 45) return kept.slice(0, length);
        }
      }
      return kept.slice(0, length);
    } finally {
      reader.cancel().catch(() => {});
    }
  }

  // The bytes of a bitmap the module takes: its first bytes when they are no BMP's, else all of
  // it, and nothing past the size the desktop refuses.
  // A BMP's headers and color table lie in its first 1178 bytes: a file they refuse is sent as
  // its head alone, so that the module never holds the rest.
  const mostBitmapBytes = 256 * 1024 * 1024, bitmapHead = 4096;
  async function bitmapBytes(file) {
    const first = new Uint8Array(await file.slice(0, 2).arrayBuffer());
    if (first.length < 2 || first[0] !== 66 || first[1] !== 77) return first;
    if (file.size > mostBitmapBytes) throw new RangeError(file.name + ': the file is larger than 256 MB');
    if (file.size > bitmapHead) {
      const head = new Uint8Array(await file.slice(0, bitmapHead).arrayBuffer());
      // In the module's heap, not on its stack: during a Run the stack holds the Run's paused frames.
      const at = Module._malloc(head.length);
      Module.HEAPU8.set(head, at);
      const refused = Module._web_bitmap_head_refused(at, head.length);
      Module._free(at);
      if (refused) return head;
    }
    return new Uint8Array(await file.arrayBuffer());
  }

  // Reads a chosen file and sends its event; a file that cannot be read is said as the desktop
  // says it.
  async function sendChosen(kind, file, read) {
    let bytes;
    try {
      bytes = await read(file);
    } catch (e) {
      showMessage(e instanceof RangeError ? e.message : file.name + ': reading failed: ' + (e.message || e.name));
      page.filesHandled++;
      return;
    }
    await send(kind, 0, 0, placeChosen(file.name, bytes));
    page.filesHandled++;
  }

  controls.ButtonOpen.addEventListener('click', () => {
    send(E.OpenPressed);
    chooseWorld.value = '';
    chooseWorld.click();
  });
  chooseWorld.addEventListener('cancel', () => send(E.Open, 0, 0, ''));
  chooseWorld.addEventListener('change', () => {
    const file = chooseWorld.files[0];
    if (!file) return send(E.Open, 0, 0, '');
    return sendChosen(E.Open, file, worldFileBytes);
  });

  let saving = false;
  controls.ButtonSave.addEventListener('click', () => {
    saving = true;
    send(E.Save, 0, 0, 'world.txt');
  });
  function deliverSave() {
    if (!saving || !Module.FS.analyzePath('/files/world.txt').exists) return;
    saving = false;
    const bytes = Module.FS.readFile('/files/world.txt');
    Module.FS.unlink('/files/world.txt');
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    link.download = 'world.txt';
    link.click();
    page.lastSave = bytes;
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  controls.ButtonImportBitmap.addEventListener('click', () => {
    choosePicture.value = '';
    choosePicture.click();
  });
  choosePicture.addEventListener('cancel', () => send(E.Import, 0, 0, ''));
  choosePicture.addEventListener('change', () => {
    const file = choosePicture.files[0];
    if (!file) return send(E.Import, 0, 0, '');
    return sendChosen(E.Import, file, bitmapBytes);
  });

  // For tests: a picture given as bytes, as if chosen.
  const importPicture = (name, bytes) => sendChosen(E.Import, new File([bytes], name), bitmapBytes);

  return { importPicture, deliverSave };
}

// Showing the model: the message box, the texts and controls, the canvases brought up to date.
function wireDisplay(ui, { world, stats, frameLine }, { deliverSave, below }) {
  const { Module, controls, items, page } = ui;


  const messageBox = document.getElementById('MessageBox');
  function showMessage(text) {
    document.getElementById('MessageText').textContent = text;
    if (!messageBox.open) messageBox.showModal();
  }

  // A program's write replaces what the user typed, at the write and not before.
  function showText(name, model) {
    const e = controls[name];
    if (e.writesShown === model.writes) return;
    e.writesShown = model.writes;
    if (e.value !== model.text) e.value = model.text;
  }

  const hex = rgb => '#' + rgb.toString(16).padStart(6, '0');

  // Copies the rectangle the model drew since the last time into the canvas. The model's buffers
  // remember what was drawn until it is taken, so the canvases are brought up to date once for
  // each picture the browser shows, however many frames a Run made meanwhile, as a window's
  // repaints gather the regions asked for since the last.
  const dirty = Module._malloc(16);
  function refresh(which, canvas, whole) {
    Module._web_take_dirty(which, dirty, whole ? 1 : 0);
    const [left, top, right, bottom] = Module.HEAP32.subarray(dirty >> 2, (dirty >> 2) + 4);
    if (right <= left || bottom <= top) return;
    // The canvas's pixels seen in place in the module's memory (seen anew when it grows).
    const at = Module._web_canvas_pixels(which), size = 4 * canvas.width * canvas.height;
    if (!canvas.image || canvas.image.data.buffer !== Module.HEAPU8.buffer || canvas.imageAt !== at) {
      canvas.image = new ImageData(new Uint8ClampedArray(Module.HEAPU8.buffer, at, size), canvas.width, canvas.height);
      canvas.imageAt = at;
    }
    canvas.context.putImageData(canvas.image, 0, 0, left, top, right - left, bottom - top);
  }
  function refreshViews() {
    refresh(0, world, !page.shown);
    refresh(1, stats, !page.shown);
    below.drawMeasures();
    // The moment the World first shows, for bench/web-load.mjs.
    if (!page.shown) performance.mark('quorvale-first-picture');
    page.shown = true;
  }
  // During a Run the views are brought up to date 30 times a second rather than at every picture
  // the screen shows: each update of the world view is the browser's painting of 160,000 pixels,
  // time the Run's frames would wait for.
  let refreshedAt = 0;
  requestAnimationFrame(function paint(now) {
    if (!page.busy || now - refreshedAt >= 1000 / 30 - 2) {
      refreshViews();
      refreshedAt = now;
    }
    requestAnimationFrame(paint);
  });

  // Each control is written only when its value changed since it was last shown: a Run shows
  // the model after every frame, and the browser would otherwise lay the form out again each time.
  const shown = {};
  function changed(key, v) {
    if (shown[key] === v) return false;
    shown[key] = v;
    return true;
  }

  page.showModel = function () {
    const s = JSON.parse(Module.UTF8ToString(Module._web_state()));
    for (const name of ['EditFrame', 'EditPopulation', 'EditDestinationNeighbors', 'EditNeighborhood', 'EditCyanMoves',
      'EditMagentaMoves', 'EditYellowMoves', 'EditSilverMoves', 'EditAllMoves', 'EditNib'])
      showText(name, s[name]);
    if (changed('EditNibColor', s.EditNibColor)) controls.EditNib.style.background = hex(s.EditNibColor);
    if (changed('EditNibFontColor', s.EditNibFontColor)) controls.EditNib.style.color = hex(s.EditNibFontColor);
    if (changed('ShapeDrawColor', s.ShapeDrawColor)) controls.ShapeDrawColor.style.background = hex(s.ShapeDrawColor);
    if (changed('Totals', s.GroupBoxTotalNumbers.text)) controls.GroupBoxTotalNumbers.caption.textContent = s.GroupBoxTotalNumbers.text;
    if (changed('LabelErrorY', s.LabelErrorYVisible)) controls.LabelErrorY.style.display = s.LabelErrorYVisible ? 'flex' : 'none';
    if (changed('LabelErrorR', s.LabelErrorRVisible)) controls.LabelErrorR.style.display = s.LabelErrorRVisible ? 'flex' : 'none';
    for (const name of ['TrackBarPreference', 'TrackBarCyanPop', 'TrackBarMagentaPop', 'TrackBarYellowPop', 'TrackBarSilverPop',
      'TrackBarEmptyPop', 'TrackBarNib'])
      if (Number(controls[name].value) !== s[name]) controls[name].value = s[name];
    const fill = controls.ComboBoxFill;
    if (fill.value !== s.ComboBoxFillText.text) fill.value = s.ComboBoxFillText.text;
    if (s.ComboBoxRules >= 0 && controls.ComboBoxRules.value !== items.rules[s.ComboBoxRules])
      controls.ComboBoxRules.value = items.rules[s.ComboBoxRules];
    for (const name of ['RadioGroupRunTo', 'RadioGroup1', 'RadioGroupApplyTo'])
      controls[name].items.forEach((input, i) => { if (input.checked !== (i === s[name])) input.checked = i === s[name]; });
    if (controls.CheckBoxRenderEveryMove.checked !== !!s.CheckBoxRenderEveryMove) controls.CheckBoxRenderEveryMove.checked = !!s.CheckBoxRenderEveryMove;
    ['SpeedButtonMoore', 'SpeedButtonTong', 'SpeedButtonVonNeumann'].forEach((name, shape) => {
      const b = controls[name], latched = s.ShapeButtonDown === shape;
      if (b.classList.contains('latched') === latched) return;
      b.classList.toggle('latched', latched);
      b.setAttribute('aria-pressed', String(latched));
      b.replaceChildren(b.glyphs[latched ? 1 : 0]);
    });
    if (changed('WorldFrameDrawn', s.WorldFrameDrawn)) frameLine.style.display = s.WorldFrameDrawn ? 'block' : 'none';
    const message = Module.UTF8ToString(Module._web_take_message());
    if (message) showMessage(message);
    deliverSave();
    below.followAddress();
  };

  ui.showMessage = showMessage;
  return { refreshViews };
}

// What the page shows under the form, whose layout above stays the window's: a "Link" button
// that copies the address (which always says the setup: seed, fill and settings), and a panel
// that plots the measures over the Run's frames, with their values now as text.
function buildBelow(ui) {
  const { Module, page } = ui;
  const below = document.createElement('div');
  below.id = 'Below';
  below.className = 'below';
  document.body.insertBefore(below, document.getElementById('MessageBox'));

  const bar = document.createElement('div');
  bar.className = 'linkbar';
  const link = document.createElement('button');
  link.id = 'LinkButton';
  link.type = 'button';
  link.textContent = 'Link';
  link.title = 'Copy the address of this setup: seed, fill and settings';
  const linkSaid = document.createElement('span');
  linkSaid.id = 'LinkSaid';
  linkSaid.setAttribute('role', 'status');
  bar.append(link, linkSaid);

  const plot = document.createElement('canvas');
  plot.id = 'MeasuresPlot';
  plot.width = 887;
  plot.height = 170;
  plot.setAttribute('role', 'img');
  plot.setAttribute('aria-label', 'Measures over the frames of the Run: similar, unhappy, and the share of agents that moved');
  const now = document.createElement('p');
  now.id = 'MeasuresNow';
  now.setAttribute('role', 'status');
  now.setAttribute('aria-live', 'polite');
  below.append(bar, plot, now);

  link.addEventListener('click', async () => {
    const address = location.href;
    if (JSON.parse(Module.UTF8ToString(Module._web_settings())).linkable === 0) {
      linkSaid.textContent = 'A link cannot make this World: it was painted, opened or taken from the bitmap since its fill. ' +
        'Save shares it as a file.';
      return;
    }
    try {
      await navigator.clipboard.writeText(address);
      linkSaid.textContent = 'The link to this setup is on the clipboard.';
    } catch (e) {
      // No clipboard here (an address that is not the page's own, a refused permission): the
      // link is shown to copy by hand.
      linkSaid.textContent = 'Copy the link to this setup: ' + address;
    }
    page.linksCopied = (page.linksCopied || 0) + 1;
  });

  // The address follows the settings, without a reload: copied, it opens the same setup.
  const ours = ['seed', 'preset', 'percent', 'rule', 'preference', 'mobility', 'shape', 'apply_to', 'frames'];
  const older = ['apply']; // read as apply_to, and written as it
  function followAddress() {
    const s = JSON.parse(Module.UTF8ToString(Module._web_settings()));
    const values = { seed: s.seed, preset: s.preset, percent: s.percent && s.percent.join(','), rule: s.rule, preference: s.preference,
      mobility: s.mobility, shape: s.shape, apply_to: s.apply_to, frames: s.frames };
    const others = [...new URLSearchParams(location.search)].filter(([name]) => !ours.includes(name) && !older.includes(name));
    const parts = ours.filter(name => values[name] !== undefined).map(name => name + '=' + values[name])
      .concat(others.map(([name, value]) => encodeURIComponent(name) + '=' + encodeURIComponent(value)));
    const query = '?' + parts.join('&');
    if (query !== location.search) history.replaceState(history.state, '', query + location.hash);
  }

  // The points as the module keeps them, read in place in its memory: each point's numbers are
  // the columns the module names (the frame, the panel's measures, the share that moved).
  const colors = { similar: '#1f5fa8', unhappy: '#c0392b', moved: '#6b6b6b' };
  const columns = Module.UTF8ToString(Module._web_series_columns()).split(',');
  const stride = columns.length;
  const series = columns.slice(1);
  function points() {
    const count = Module._web_series_points();
    const at = Module._web_series() >> 3;
    return { count, numbers: Module.HEAPF64.subarray(at, at + stride * count) };
  }
  // Drawn anew when points came, during a Run eight times a second: the plot is redrawn whole
  // (its frames' scale grows with the Run), time the Run's frames would wait for.
  let drawn = { cleared: -1, count: -1, at: 0 };
  function drawMeasures() {
    const { count, numbers } = points();
    const cleared = Module._web_series_cleared();
    if (drawn.cleared === cleared && drawn.count === count) return;
    if (page.busy && performance.now() - drawn.at < 125) return;
    drawn = { cleared, count, at: performance.now() };
    const g = plot.getContext('2d');
    const w = plot.width, h = plot.height, left = 40, right = w - 150, top = 10, bottom = h - 24;
    g.fillStyle = 'rgb(228, 214, 192)';
    g.fillRect(0, 0, w, h);
    g.fillStyle = '#fff';
    g.fillRect(left, top, right - left, bottom - top);
    g.strokeStyle = '#808080';
    g.strokeRect(left + 0.5, top + 0.5, right - left, bottom - top);
    g.fillStyle = '#000';
    g.font = '11px "Liberation Sans", Arial, sans-serif';
    g.textAlign = 'right';
    g.textBaseline = 'middle';
    for (const v of [0, 0.5, 1]) {
      const y = bottom - v * (bottom - top);
      g.fillText(String(v), left - 4, y);
      g.strokeStyle = '#e2e2e2';
      g.beginPath();
      g.moveTo(left + 1, Math.round(y) + 0.5);
      g.lineTo(right, Math.round(y) + 0.5);
      g.stroke();
    }
    if (count === 0) return;
    const first = numbers[0], last = numbers[stride * (count - 1)];
    const span = Math.max(last - first, 10);
    const x = frame => left + (frame - first) / span * (right - left);
    g.textAlign = 'center';
    g.textBaseline = 'top';
    g.fillText('frame ' + first, left, bottom + 6);
    g.fillText(String(first + span), right, bottom + 6);
    // One point a pixel column at most: the last of the points that fall in it.
    series.forEach((name, row) => {
      const k = row + 1;
      g.strokeStyle = colors[name] || '#000';
      g.lineWidth = 1.5;
      g.beginPath();
      let started = false, column = -1;
      for (let i = 0; i < count; i++) {
        const v = numbers[stride * i + k];
        if (!(v >= 0)) continue; // not measured (NaN), or no frame made it (-1)
        const px = x(numbers[stride * i]), c = Math.floor(px);
        if (c === column && i + 1 < count) continue;
        column = c;
        const py = bottom - v * (bottom - top);
        if (started) g.lineTo(px, py);
        else g.moveTo(px, py);
        started = true;
      }
      g.stroke();
      g.fillStyle = colors[name];
      g.fillRect(right + 16, top + 8 + 20 * row, 12, 3);
      g.fillStyle = '#000';
      g.textAlign = 'left';
      g.textBaseline = 'middle';
      g.fillText(name, right + 34, top + 10 + 20 * row);
    });
    // The last measured point's measures, and the last frame's moves, as the module says them.
    now.textContent = Module.UTF8ToString(Module._web_series_text());
  }
  function panel() {
    const { count, numbers } = points();
    const list = [];
    for (let i = 0; i < count; i++) {
      const point = { frame: numbers[stride * i] };
      const measured = !Number.isNaN(numbers[stride * i + 1]);
      series.forEach((name, k) => {
        const v = numbers[stride * i + 1 + k];
        point[name] = name === 'moved' ? (v < 0 ? null : v) : measured ? v : null;
      });
      list.push(point);
    }
    return { points: list, now: list[list.length - 1], text: now.textContent, cleared: Module._web_series_cleared(), columns };
  }

  // The plot as wide as the form shows: drawn anew at the width.
  function fitPlot(width) {
    if (plot.width === width) return;
    plot.width = width;
    drawn = { cleared: -1, count: -1, at: 0 };
    drawMeasures();
  }

  return { followAddress, drawMeasures, panel, fitPlot, element: below };
}

// A phone or an upright tablet (a touch screen narrower than the form): the form's right half,
// its groups, goes under its left, the World and the strip, and the whole is scaled to the
// screen's width (a phone's 390 pixels show the text at 10 of them, a tablet's 768 at 19), so
// that nothing needs a pinch to read or to touch. A desktop keeps the designed
// layout at any width, as the window does.
const kFormWidth = 887, kStackedWidth = 450, kRightHalf = 430;
function fitTheScreen(ui, below) {
  const { form } = ui;
  for (const e of form.children) if (parseInt(e.style.left, 10) >= kRightHalf) e.classList.add('right');
  const fit = () => {
    const width = document.documentElement.clientWidth;
    const stacked = width < kFormWidth && matchMedia('(pointer: coarse)').matches;
    form.classList.toggle('stacked', stacked);
    below.element.classList.toggle('stacked', stacked);
    const zoom = stacked ? width / kStackedWidth : 1;
    form.style.zoom = below.element.style.zoom = zoom === 1 ? '' : String(zoom);
    below.fitPlot(stacked ? kStackedWidth : kFormWidth);
    document.body.dataset.layout = stacked ? 'stacked' : 'designed';
  };
  fit();
  window.addEventListener('resize', fit);
}

(async function main() {
  const Module = await loadModule();
  if (!Module) return;
  const ui = makeUi(Module);
  const { controls, E, page, send } = ui;
  const views = buildForm(ui);
  setTabOrder(ui);
  wirePainting(ui, views);
  const { importPicture, deliverSave } = wireFiles(ui);
  const below = buildBelow(ui);
  fitTheScreen(ui, below);
  const { refreshViews } = wireDisplay(ui, views, { deliverSave, below });


  // The address's settings go to the module as their texts (a seed whole: a JavaScript number
  // would round past 2^53), each taken as its control would take it, before the first fill.
  // Decoded as an address is, a '+' kept ('rule=+3' is "+3", not " 3"), and said as it is spelled.
  Module._web_start();
  const decoded = text => { try { return decodeURIComponent(text); } catch (e) { return text; } };
  for (const pair of location.search.slice(1).split('&').filter(p => p !== '')) {
    const at = pair.indexOf('=');
    const name = decoded(at < 0 ? pair : pair.slice(0, at)), spelled = at < 0 ? '' : pair.slice(at + 1);
    const bytes = new TextEncoder().encode(decoded(spelled));
    Module.ccall('web_setting', 'string', ['string', 'array', 'number', 'string'], [name, bytes, bytes.length, spelled]);
  }
  Module._web_first_fill();
  // The first stop has the focus, with the form shown from its left edge in a narrow window.
  controls.ComboBoxRules.focus({ preventScroll: true });
  window.scrollTo(0, 0);
  await send(E.Paint);

  // What the browser tests and the benchmark read: the model's World and planes, its state, and
  // a promise of the moment no event is waiting.
  window.quorvale = {
    state: () => JSON.parse(Module.UTF8ToString(Module._web_state())),
    world: () => Module.HEAPU8.slice(Module._web_world(), Module._web_world() + 40000),
    planes: () => Module.HEAPU8.slice(Module._web_planes(), Module._web_planes() + 120000),
    // Whether the World's lists agree with its cells: a recount.
    worldIsWhole: () => Module._web_world_is_whole() === 1,
    // Resolves when no event is waiting, with the canvases showing the model.
    idle: () => (page.busy ? new Promise(resolve => page.idleWaiters.push(resolve)) : Promise.resolve()).then(refreshViews),
    importPicture: (name, bytes) => importPicture(name, bytes),
    lastSave: () => page.lastSave,
    // The chosen files still in the module's memory (none once each has been read).
    filesInModule: () => Module.FS.readdir('/files').filter(n => n !== '.' && n !== '..'),
    filesHandled: () => page.filesHandled,
    // The module's memory, which grows and never shrinks.
    moduleBytes: () => Module.HEAPU8.length,
    // The settings as quorvale-cli's summary records them, and the measures of the World now
    // under them (quorvale.measures' numbers for the same World).
    settings: () => JSON.parse(Module.UTF8ToString(Module._web_settings())),
    measures: () => JSON.parse(Module.UTF8ToString(Module._web_measures())),
    // The measures panel: its points (frame, similar, unhappy, moved; the measures null for a
    // frame shown between two pictures, moved null for a Run's start) and the numbers it shows.
    panel: () => below.panel(),
    ready: true,
  };
  // Once the form shows: a scratch Run, never shown, gets the browser to optimise the Run's code
  // before the user's first Run.
  await new Promise(resolve => requestAnimationFrame(() => setTimeout(resolve, 0)));
  Module._web_warm_up();
  document.body.dataset.ready = 'yes';
})();
