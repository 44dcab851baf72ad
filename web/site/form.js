// The form in the browser: builds every control at its place, sends each event to the model
// (WebForm.cpp) and shows the model afterwards, as the window does. While a Run is under way the
// model is busy; events then wait in a queue that the Run's next yield takes.
'use strict';

(async function () {
  const Module = await QuorvaleModule();
  const E = {
    Run: 0, Stop: 1, RunTo: 2, Always: 3, Now: 4, FillItem: 5, FillText: 6, Fill: 7, Kill: 8, Slider: 9, Swatch: 10,
    MouseDown: 11, MouseMove: 12, MouseUp: 13, StatsDoubleClick: 14, Rule: 15, Mobility: 16, ApplyTo: 17, Shape: 18,
    CountAgents: 19, OpenPressed: 20, Open: 21, Save: 22, Import: 23, Render: 24, BmpToScreen: 25, Paint: 26,
  };
  const form = document.getElementById('Form1');
  const controls = {};
  const items = JSON.parse(Module.UTF8ToString(Module._web_items()));

  // --- The page's side of the model: events, the queue, the yield ---------------------------

  const page = { queue: [], busy: 0, idleWaiters: [], filesHandled: 0 };
  Module.quorvalePage = page;
  const wake = new MessageChannel();
  const sleepers = [];
  wake.port1.onmessage = () => sleepers.shift()();
  page.nextTask = () => new Promise(resolve => { sleepers.push(resolve); wake.port2.postMessage(0); });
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

  // --- Building the controls ------------------------------------------------------------------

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

  function edit(name, parent, [x, y, w, h], readOnly, color) {
    const e = document.createElement('input');
    e.id = name;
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
  function slider(name, parent, [x, y, w, h], min, max, which, tickEvery) {
    const s = document.createElement('input');
    s.type = 'range';
    s.id = name;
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
    controls[name] = s;
    return place(s, parent, x, y, w, h);
  }

  function combo(name, list, parent, [x, y, w, h], onItem, onText) {
    const input = document.createElement('input');
    input.id = name;
    input.className = 'control combo';
    input.spellcheck = false;
    const options = document.createElement('datalist');
    options.id = name + 'Items';
    for (const item of list) options.appendChild(new Option(item, item));
    input.setAttribute('list', options.id);
    input.addEventListener('input', () => {
      const index = list.indexOf(input.value);
      if (index >= 0) onItem(index);
      else onText(input.value);
    });
    form.appendChild(options);
    controls[name] = input;
    return place(input, parent, x, y, w, h);
  }

  // Items in columns, top to bottom, as the window's radio groups arrange them.
  function radioGroup(name, caption, list, columns, parent, rect, colored, kind) {
    const box = groupBox(name, caption, parent, rect, colored);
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

  function swatch(name, color, parent, [x, y, w, h], which) {
    const s = document.createElement('div');
    s.id = name;
    s.className = 'swatch';
    s.style.background = color;
    if (which !== undefined) s.addEventListener('mouseup', () => send(E.Swatch, which));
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
    b.tabIndex = -1;
    b.glyphs = [glyph(shape, false), glyph(shape, true)];
    b.appendChild(b.glyphs[0]);
    b.addEventListener('click', () => send(E.Shape, shape));
    controls[name] = b;
    return place(b, parent, x, 18, 26, 26);
  }

  function canvasView(name, x, y, w, h) {
    const c = document.createElement('canvas');
    c.id = name;
    c.className = 'view';
    c.width = w;
    c.height = h;
    c.context = c.getContext('2d');
    controls[name] = c;
    return place(c, form, x, y);
  }

  // --- The form -------------------------------------------------------------------------------

  const frameLine = document.createElement('div');
  frameLine.id = 'WorldFrame';
  form.appendChild(frameLine);
  const world = canvasView('PaintBox', 17, 8, 400, 400);
  for (const [name, color, x, y] of [['LabelErrorY', '#ff0', 152, 160], ['LabelErrorR', '#f00', 156, 164]]) {
    const l = document.createElement('div');
    l.id = name;
    l.className = 'toomany';
    l.style.color = color;
    l.textContent = 'TOO MANY';
    controls[name] = l;
    place(l, form, x, y);
  }
  const stats = canvasView('PaintBoxStats', 16, 432, 401, 121);

  const control = groupBox('GroupBoxControl', ' Control ', form, [439, 8, 440, 92], true);
  const population = groupBox('GroupBoxPopulation', ' Initial Population ', form, [439, 106, 440, 162], true);
  const rules = groupBox('GroupBoxRules', ' Rules ', form, [439, 274, 440, 229], true);
  const totals = groupBox('GroupBoxTotalNumbers', ' Moves per Frame   ', form, [439, 509, 440, 49], true);

  button('ButtonRunRandomCell', 'Run', control, [14, 18, 70, 25], E.Run);
  button('ButtonStop', 'Stop', control, [14, 54, 70, 25], E.Stop);
  radioGroup('RadioGroupRunTo', ' Run to Frame ', ['1c', '2c', '5c', '1k', '2k', '5k'], 2, control, [96, 16, 97, 64], false, E.RunTo);
  label('Label1', 'Frame #', control, 210, 25);
  edit('EditFrame', control, [207, 44, 50, 21], true);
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

  combo('ComboBoxFill', items.fill, population, [13, 20, 107, 21], i => send(E.FillItem, i), text => send(E.FillText, 0, 0, text));
  button('ButtonFillWorld', 'Fill', population, [14, 48, 40, 20], E.Fill);
  button('ButtonEmptyWorld', 'Kill', population, [62, 48, 40, 20], E.Kill);
  label('Label3', 'Pop', population, 20, 80);
  edit('EditPopulation', population, [45, 78, 52, 21], true);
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
    swatch(swatchName, color, population, [208, sy, 18, 18], swatchOrder[swatchName]);
    slider(sliderName, population, [230, sy, 200, 20], 0, 100, k + 1, 10);
  }
  label('Label8', 'Barriers', population, 167, 132);
  swatch('ShapeWhite', '#fff', population, [208, 130, 18, 18], 5);
  label('Label2', 'Nib -->', population, 236, 132);
  slider('TrackBarNib', population, [270, 132, 128, 20], 1, 10, 6, 1);
  swatch('ShapeDrawColor', '#fff', population, [404, 132, 21, 21]);
  edit('EditNib', population, [404, 132, 21, 21], false).style.fontWeight = 'bold';

  combo('ComboBoxRules', items.rules, rules, [16, 21, 410, 21], i => send(E.Rule, i), () => send(E.Rule, -1));
  const preference = groupBox('GroupBoxPreference', ' Preference ', rules, [16, 48, 410, 41], false);
  slider('TrackBarPreference', preference, [14, 14, 340, 23], 0, 16, 0, 1);
  edit('EditDestinationNeighbors', preference, [370, 14, 25, 21], true);
  radioGroup('RadioGroup1', ' Mobility ', items.mobility, 5, rules, [16, 96, 241, 54], true, E.Mobility);
  const neighborhood = groupBox('GroupBoxNeighborhood', ' Apply to ', rules, [278, 98, 150, 54], false);
  ['SpeedButtonMoore', 'SpeedButtonTong', 'SpeedButtonVonNeumann'].forEach((name, shape) =>
    speedButton(name, shape, neighborhood, [12, 46, 80][shape]));
  edit('EditNeighborhood', neighborhood, [116, 20, 18, 21], true);
  radioGroup('RadioGroupApplyTo', ' Apply to ', ['Destination Only', 'Home && Destination'], 1, rules, [16, 158, 145, 54], false, E.ApplyTo);
  const bitmap = groupBox('GroupBoxBitmap', ' Bitmap 200 x 200', rules, [178, 158, 247, 54], false);
  button('ButtonImportBitmap', 'Import', bitmap, [13, 20, 55, 20]);
  button('ButtonRenderBitmap', 'Render', bitmap, [80, 20, 55, 20], E.Render);
  button('ButtonBMPtoScreen', 'BMP to Screen', bitmap, [146, 20, 89, 20], E.BmpToScreen);

  label('Label12', 'Label12', totals, 272, 24);
  for (const [name, x, color, readOnly] of [['EditCyanMoves', 16, '#0ff', true], ['EditMagentaMoves', 80, '#f0f', true],
    ['EditYellowMoves', 144, '#ff0', true], ['EditSilverMoves', 208, 'rgb(192,192,192)', false], ['EditAllMoves', 272, '#fff', true]])
    edit(name, totals, [x, 18, 50, 21], readOnly, color);
  label('Label9', '+', totals, 70, 20);
  label('Label10', '+', totals, 134, 20);
  label('Label11', '+', totals, 198, 20);
  label('Label13', '=', totals, 262, 20);
  button('ButtonCountAgents', 'Count Agents', totals, [340, 18, 80, 21], E.CountAgents);

  // --- The Tab order ----------------------------------------------------------------------------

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
  tabOrder.forEach((name, i) => {
    for (const element of controls[name].items || [controls[name]]) element.tabIndex = i + 1;
  });
  // From a stop, Tab and Shift+Tab move along the stops and go round from the last to the first
  // rather than out of the page; the tab indexes give the same order to a focus from elsewhere.
  form.addEventListener('keydown', event => {
    if (event.key !== 'Tab') return;
    const stops = tabOrder.map(name => controls[name].items ? controls[name].items.find(i => i.checked) || controls[name].items[0] : controls[name]);
    const at = stops.indexOf(document.activeElement);
    if (at < 0) return;
    event.preventDefault();
    stops[(at + (event.shiftKey ? stops.length - 1 : 1)) % stops.length].focus();
  });

  // --- Painting with the mouse ----------------------------------------------------------------

  // Every press paints, whatever the button and however quick the second press; a drag keeps
  // painting outside the view, as a captured mouse does.
  world.addEventListener('pointerdown', event => {
    world.setPointerCapture(event.pointerId);
    send(E.MouseDown, event.offsetX, event.offsetY);
  });
  world.addEventListener('pointermove', event => {
    if (world.hasPointerCapture(event.pointerId)) send(E.MouseMove, event.offsetX, event.offsetY);
  });
  world.addEventListener('pointerup', event => {
    if (!world.hasPointerCapture(event.pointerId)) return;
    world.releasePointerCapture(event.pointerId);
    send(E.MouseUp);
  });
  world.addEventListener('contextmenu', event => event.preventDefault());
  stats.addEventListener('dblclick', () => send(E.StatsDoubleClick));

  // --- Files ----------------------------------------------------------------------------------

  // The user's files live in the module's memory file system under their own names, so that
  // messages name them as the user knows them.
  Module.FS.mkdir('/files');
  Module.FS.chdir('/files');
  const chooseWorld = document.getElementById('ChooseWorld');
  const choosePicture = document.getElementById('ChoosePicture');
  const bytesOf = file => file.arrayBuffer().then(b => new Uint8Array(b));

  controls.ButtonOpen.addEventListener('click', () => {
    send(E.OpenPressed);
    chooseWorld.value = '';
    chooseWorld.click();
  });
  chooseWorld.addEventListener('cancel', () => send(E.Open, 0, 0, ''));
  chooseWorld.addEventListener('change', async () => {
    const file = chooseWorld.files[0];
    if (!file) return send(E.Open, 0, 0, '');
    Module.FS.writeFile(file.name, await bytesOf(file));
    await send(E.Open, 0, 0, file.name);
    page.filesHandled++;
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
  choosePicture.addEventListener('change', async () => {
    const file = choosePicture.files[0];
    if (!file) return send(E.Import, 0, 0, '');
    await importPicture(file.name, await bytesOf(file));
    page.filesHandled++;
  });

  // The desktop's checks first, then the browser decodes the pixels as they are: no color
  // management, no premultiplied alpha.
  async function importPicture(name, bytes) {
    const at = Module._malloc(bytes.length);
    Module.HEAPU8.set(bytes, at);
    const refusal = Module.ccall('web_bitmap_check', 'string', ['string', 'number', 'number'], [name, at, bytes.length]);
    Module._free(at);
    if (refusal) return showMessage(refusal);
    let picture;
    try {
      picture = await createImageBitmap(new Blob([bytes]), { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    } catch (e) {
      return showMessage(name + ': not a readable bitmap: the browser cannot decode it');
    }
    const canvas = new OffscreenCanvas(200, 200);
    const g = canvas.getContext('2d', { colorSpace: 'srgb' });
    g.drawImage(picture, 0, 0);
    const rgba = g.getImageData(0, 0, 200, 200).data;
    const decoded = Module._malloc(rgba.length);
    Module.HEAPU8.set(rgba, decoded);
    Module._web_bitmap_decoded(decoded);
    Module._free(decoded);
    await send(E.Import, 0, 0, name);
  }

  // --- Showing the model ----------------------------------------------------------------------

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
    page.shown = true;
  }
  requestAnimationFrame(function paint() {
    refreshViews();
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
      b.replaceChildren(b.glyphs[latched ? 1 : 0]);
    });
    if (changed('WorldFrameDrawn', s.WorldFrameDrawn)) frameLine.style.display = s.WorldFrameDrawn ? 'block' : 'none';
    const message = Module.UTF8ToString(Module._web_take_message());
    if (message) showMessage(message);
    deliverSave();
  };

  // --- Start ----------------------------------------------------------------------------------

  // The seed's text goes to the module whole: a JavaScript number would round past 2^53.
  Module.ccall('web_start', null, ['string'], [new URLSearchParams(location.search).get('seed') ?? '']);
  controls.ComboBoxRules.focus();
  await send(E.Paint);

  // What the browser tests and the benchmark read: the model's World and planes, its state, and
  // a promise of the moment no event is waiting.
  window.quorvale = {
    state: () => JSON.parse(Module.UTF8ToString(Module._web_state())),
    world: () => Module.HEAPU8.slice(Module._web_world(), Module._web_world() + 40000),
    planes: () => Module.HEAPU8.slice(Module._web_planes(), Module._web_planes() + 120000),
    // Resolves when no event is waiting, with the canvases showing the model.
    idle: () => (page.busy ? new Promise(resolve => page.idleWaiters.push(resolve)) : Promise.resolve()).then(refreshViews),
    importPicture: (name, bytes) => importPicture(name, bytes),
    lastSave: () => page.lastSave,
    filesHandled: () => page.filesHandled,
    ready: true,
  };
  // Once the form shows: a scratch Run, never shown, gets the browser to optimise the Run's code
  // before the user's first Run.
  await new Promise(resolve => requestAnimationFrame(() => setTimeout(resolve, 0)));
  Module._web_warm_up();
  document.body.dataset.ready = 'yes';
})();
