'use strict';
const assert = require('node:assert/strict');
const { test } = require('node:test');
const {
  pageSuite, audioFile, pickFile, waitForPill, readyToGenerate, waitForText, connectTo, clickConnect,
} = require('./harness');

const suite = pageSuite();

const THEME = {
  '--bg': '#0a0a0c',
  '--surface': '#111114',
  '--border': '#1e1e24',
  '--accent': '#a78bfa',
  '--accent2': '#8b6ff0',
  '--text': '#e4e4ec',
  '--muted': '#55556a',
  '--ok': '#34d399',
  '--err': '#f87171',
};
const rgb = (name) => {
  const [r, g, b] = THEME[name].slice(1).match(/../g).map((hex) => parseInt(hex, 16));
  return `rgb(${r}, ${g}, ${b})`;
};
const line = (name) => `1px solid ${rgb(name)}`;
const FONT = '-apple-system, BlinkMacSystemFont, "Segoe UI", system-ui, sans-serif';
const FOOTER = 'Hi-Fi Cloning \u00b7 steps=15 \u00b7 cfg=2.0 \u00b7 denoise \u00b7 retry_badcase \u00b7 normalize';

// In the window the shell draws its buttons over the top bar's left end (shell/src/gtk/gtk_title_bar.cpp), on a
// backdrop of the bar's colour that hides the page beneath: a strip 8 px of padding, three buttons of 26 px
// (2 px margins around 3 px of padding around a 16 px icon) and 4 px of padding wide, and 9 + 22 + 9 px high,
// from the page's top-left corner.
const WINDOW_BUTTONS = { left: 0, top: 0, right: 8 + 3 * 26 + 4, bottom: 9 + 22 + 9 };

/** Computed values of the listed properties of the first element matching each selector. */
function computed(page, table) {
  return page.evaluate((rows) => {
    return rows.map(([selector, properties]) => {
      const element = document.querySelector(selector);
      if (!element) return [selector, null];
      const style = getComputedStyle(element);
      return [selector, Object.fromEntries(Object.keys(properties).map((name) => [name, style.getPropertyValue(name)]))];
    });
  }, table);
}

async function assertComputed(page, table) {
  for (const [[selector, actual], [, expected]] of (await computed(page, table)).map((row, i) => [row, table[i]])) {
    assert.deepEqual(actual, expected, selector);
  }
}

/** Ends running transitions, so that computed values are the final ones. */
function finishTransitions(page) {
  return page.evaluate(() => document.getAnimations().forEach((animation) => animation.finish()));
}

test('the markup alone shows the initial page, before any script runs', async () => {
  const page = await suite.open({ javaScriptEnabled: false });
  const initial = await page.evaluate(() => {
    const text = (selector) => [...document.querySelectorAll(selector)].map((element) => element.textContent);
    const shown = (id) => document.getElementById(id).checkVisibility();
    const field = (id) => {
      const element = document.getElementById(id);
      return { value: element.value, placeholder: element.placeholder, rows: element.rows ?? null };
    };
    const picker = document.getElementById('fileInput');
    return {
      lang: document.documentElement.lang,
      charset: document.characterSet,
      title: document.title,
      viewport: document.querySelector('meta[name=viewport]').content,
      bar: [...document.querySelector('.bar').children].map((child) => child.id || child.className || child.tagName),
      brand: text('.title'),
      brandAccent: text('.title > span'),
      status: text('#status'),
      connect: text('.bar button'),
      labels: text('.lbl'),
      drop: text('#dropInner > div'),
      busy: text('#asrBusy'),
      generate: text('#gen'),
      download: text('.dl'),
      foot: text('#foot'),
      footTooltip: document.getElementById('foot').title,
      dot: document.getElementById('dot').className,
      address: field('apiUrl'),
      transcript: field('transcript'),
      text: field('text'),
      picker: { type: picker.type, accept: picker.accept, multiple: picker.multiple },
      generateDisabled: document.getElementById('gen').disabled,
      shown: ['transcriptWrap', 'asrBusy', 'out', 'dropZone', 'text', 'gen', 'foot'].map((id) => [id, shown(id)]),
      lastInBody: document.body.lastElementChild.tagName,
    };
  });
  assert.deepEqual(initial, {
    lang: 'en',
    charset: 'UTF-8',
    title: 'Corvina',
    viewport: 'width=device-width, initial-scale=1',
    bar: ['dot', 'title', 'status', 'spacer', 'apiUrl', 'BUTTON'],
    brand: ['Corvina'],
    brandAccent: ['vina'],
    status: ['Disconnected'],
    connect: ['Connect'],
    labels: ['Reference Voice', 'Auto-Transcript transcribing\u2026', 'Text'],
    drop: ['\u{1F3A4}', 'Drop or click \u2014 reference audio', '5\u201330s clean audio, any format'],
    busy: ['transcribing\u2026'],
    generate: ['Generate'],
    download: ['\u2193 Download WAV'],
    foot: [FOOTER],
    footTooltip: FOOTER,
    dot: 'dot',
    address: { value: 'http://127.0.0.1:8000', placeholder: 'API URL', rows: null },
    transcript: { value: '', placeholder: 'Waiting for reference audio\u2026', rows: 2 },
    text: { value: '', placeholder: 'What should the cloned voice say?', rows: 3 },
    picker: { type: 'file', accept: 'audio/*', multiple: false },
    generateDisabled: true,
    shown: [
      ['transcriptWrap', false],
      ['asrBusy', false],
      ['out', false],
      ['dropZone', true],
      ['text', true],
      ['gen', true],
      ['foot', true],
    ],
    lastInBody: 'SCRIPT',
  });
});

test('the theme is nine colour variables on the root', async () => {
  const page = await suite.open();
  const values = await page.evaluate(
    (names) => names.map((name) => getComputedStyle(document.documentElement).getPropertyValue(name).trim()),
    Object.keys(THEME),
  );
  assert.deepEqual(values, Object.values(THEME));
});

test('components have their sizes, colours and fonts', async () => {
  const page = await suite.open();
  await assertComputed(page, [
    ['.drop-icon', { 'font-size': '28px', 'margin-bottom': '6px' }],
    ['.drop-hint', { 'font-size': '12px', color: rgb('--muted') }],
    ['.drop-sub', { 'font-size': '10px', color: rgb('--muted'), 'margin-top': '4px', opacity: '0.6' }],
  ]);
  await pickFile(page, audioFile(Buffer.from('x'), 'voice.wav'));
  await waitForPill(page, 'voice.wav');
  await page.evaluate(() => {
    // Looks of elements that appear later, checked on stand-ins of the same classes in an ordinary block.
    for (const className of ['tag', 'spin']) {
      document.querySelector('.lbl').append(Object.assign(document.createElement('span'), { className }));
    }
  });
  await assertComputed(page, [
    ['body', { 'font-family': FONT, 'font-size': '13px', color: rgb('--text'), 'background-color': rgb('--bg') }],
    ['.bar', { padding: '10px 20px', 'border-bottom': line('--border'), 'background-color': rgb('--surface'), gap: '8px', 'align-items': 'center' }],
    ['.dot', { width: '8px', height: '8px', 'border-radius': '50%', 'background-color': rgb('--err'), 'box-shadow': 'none' }],
    ['.title', { 'font-size': '13px', 'font-weight': '700', 'letter-spacing': '-0.3px', color: rgb('--text') }],
    ['.title span', { color: rgb('--accent') }],
    ['.status', { 'font-size': '12px', 'font-weight': '500', color: rgb('--text'), 'margin-left': '4px' }],
    ['#apiUrl', { width: '180px', padding: '3px 8px', 'border-radius': '5px', border: line('--border'), 'outline-style': 'none', 'font-size': '11px', 'background-color': rgb('--bg'), color: rgb('--text') }],
    ['.bar button', { padding: '3px 10px', 'border-radius': '5px', 'border-style': 'none', cursor: 'pointer', 'font-size': '11px', 'background-color': rgb('--border'), color: rgb('--muted') }],
    ['.content', { 'max-width': '560px', padding: '40px 20px 20px', 'overflow-y': 'auto', 'flex-direction': 'column', 'align-items': 'center', gap: '20px' }],
    ['.lbl', { 'margin-bottom': '5px', 'font-size': '10px', 'font-weight': '600', 'text-transform': 'uppercase', 'letter-spacing': '0.6px', color: rgb('--muted') }],
    ['#dropZone', { padding: '28px 16px', 'border-style': 'dashed', 'border-color': rgb('--border'), 'border-radius': '12px', 'text-align': 'center', cursor: 'pointer', 'background-color': 'rgba(0, 0, 0, 0)', 'transition-duration': '0.2s, 0.2s' }],
    ['#fileInput', { position: 'absolute', inset: '0px', opacity: '0' }],
    ['.pill', { display: 'inline-flex', 'align-items': 'center', gap: '6px', padding: '4px 12px 4px 10px', 'border-radius': '20px', border: line('--border'), 'background-color': rgb('--surface'), 'font-size': '12px' }],
    ['.x', { padding: '0px', 'border-style': 'none', 'background-color': 'rgba(0, 0, 0, 0)', 'line-height': '14px', 'font-size': '14px', color: rgb('--muted'), cursor: 'pointer' }],
    ['#asrBusy', { color: rgb('--accent'), 'animation-name': 'pulse', 'animation-duration': '1.2s', 'animation-timing-function': 'ease-in-out', 'animation-iteration-count': 'infinite', 'font-size': '10px', 'font-weight': '600', 'text-transform': 'uppercase', 'letter-spacing': '0.6px' }],
    ['#transcript', { 'min-height': '44px', padding: '10px 14px', 'border-radius': '10px', border: line('--border'), resize: 'vertical', 'font-family': FONT, 'font-size': '12px', 'line-height': '19.2px', 'background-color': rgb('--surface'), color: rgb('--text'), 'outline-style': 'none' }],
    ['#text', { 'min-height': '80px', padding: '12px 14px', 'border-radius': '10px', border: line('--border'), resize: 'vertical', 'font-family': FONT, 'font-size': '13px', 'background-color': rgb('--surface'), color: rgb('--text'), 'outline-style': 'none' }],
    ['#gen', { padding: '12px', 'border-radius': '10px', 'border-style': 'none', 'font-size': '14px', 'font-weight': '600', color: 'rgb(255, 255, 255)', 'background-image': `linear-gradient(135deg, ${rgb('--accent2')}, ${rgb('--accent')})`, 'transition-property': 'opacity', 'transition-duration': '0.15s', opacity: '0.25', cursor: 'not-allowed' }],
    ['.spin', { display: 'inline-block', width: '12px', height: '12px', 'border-width': '2px', 'border-color': 'rgb(255, 255, 255) rgba(255, 255, 255, 0.25) rgba(255, 255, 255, 0.25)', 'border-radius': '50%', 'margin-right': '6px', 'vertical-align': 'middle', 'animation-name': 'spin', 'animation-duration': '0.6s', 'animation-timing-function': 'linear', 'animation-iteration-count': 'infinite' }],
    ['#out', { 'flex-direction': 'column', gap: '8px', padding: '12px 14px', 'border-radius': '10px', border: line('--border'), 'background-color': rgb('--surface') }],
    ['#meta', { display: 'flex', 'flex-wrap': 'wrap', gap: '6px' }],
    ['.tag', { padding: '2px 7px', 'border-radius': '8px', 'font-size': '10px', color: rgb('--muted'), 'background-color': rgb('--border') }],
    ['#player', { height: '32px' }],
    ['.dl', { padding: '4px 10px', 'border-radius': '6px', border: line('--border'), 'background-color': 'rgba(0, 0, 0, 0)', 'font-size': '11px', color: rgb('--muted'), 'align-self': 'flex-start', cursor: 'pointer' }],
    ['#foot', { padding: '4px 20px', 'border-top': line('--border'), 'font-size': '10px', color: rgb('--muted'), 'background-color': rgb('--surface') }],
  ]);
});

test('the drop zone border is declared 1.5 px wide (drawn at whole device pixels)', async () => {
  const page = await suite.open();
  const declared = await page.evaluate(
    () => [...document.styleSheets[0].cssRules].find((rule) => rule.selectorText === '.drop').style.border,
  );
  assert.equal(declared, '1.5px dashed var(--border)');
});

test('the connection dot has one look per class list', async () => {
  const page = await suite.open();
  const looks = await page.evaluate(() => {
    const dot = document.getElementById('dot');
    return ['dot', 'dot ok', 'dot err'].map((classes) => {
      dot.className = classes;
      const style = getComputedStyle(dot);
      return [classes, style.backgroundColor, style.boxShadow];
    });
  });
  assert.deepEqual(looks, [
    ['dot', rgb('--muted'), 'none'],
    ['dot ok', rgb('--ok'), `${rgb('--ok')} 0px 0px 6px 0px`],
    ['dot err', rgb('--err'), 'none'],
  ]);
});

test('the two animations are declared as named', async () => {
  const page = await suite.open();
  const keyframes = await page.evaluate(() => {
    const rules = [...document.styleSheets[0].cssRules].filter((rule) => rule instanceof CSSKeyframesRule);
    return Object.fromEntries(
      rules.map((rule) => [rule.name, [...rule.cssRules].map((frame) => [frame.keyText, frame.style.opacity || frame.style.transform])]),
    );
  });
  assert.deepEqual(keyframes, {
    pulse: [['0%, 100%', '1'], ['50%', '0.4']],
    spin: [['0%', 'rotate(0deg)'], ['100%', 'rotate(360deg)']],
  });
});

test('hover and focus looks', async () => {
  const [page, server] = await Promise.all([suite.open(), suite.speechServer()]);
  await readyToGenerate(page, server);
  await page.click('#gen');
  await waitForText(page, 'foot', 'Done \u2713');
  await page.mouse.move(0, 690);
  await finishTransitions(page);
  const resting = await computed(page, [['#dropZone', { 'border-color': '', 'background-color': '' }]]);

  const hovered = [
    ['#dropZone', { 'border-color': rgb('--accent'), 'background-color': 'rgba(167, 139, 250, 0.04)' }],
    ['.bar button', { color: rgb('--text') }],
    ['.x', { color: rgb('--err') }],
    ['#gen', { opacity: '0.9', cursor: 'pointer' }],
    ['.dl', { color: rgb('--text') }],
  ];
  for (const row of hovered) {
    await page.hover(row[0]);
    await finishTransitions(page);
    await assertComputed(page, [row]);
  }

  // Dragging over the zone gives exactly its hover look.
  await page.mouse.move(0, 690);
  await page.dispatchEvent('#dropZone', 'dragover');
  await finishTransitions(page);
  await assertComputed(page, [hovered[0]]);
  await page.dispatchEvent('#dropZone', 'dragleave');
  await finishTransitions(page);
  assert.deepEqual(await computed(page, [['#dropZone', { 'border-color': '', 'background-color': '' }]]), resting);

  // The disabled Generate button does not react to the pointer.
  await page.fill('#text', ' ');
  await page.hover('#gen');
  await finishTransitions(page);
  await assertComputed(page, [['#gen', { opacity: '0.25', cursor: 'not-allowed' }]]);

  for (const field of ['#apiUrl', '#transcript', '#text']) {
    await page.focus(field);
    await assertComputed(page, [[field, { 'border-color': rgb('--accent'), 'outline-style': 'none' }]]);
  }
  const placeholders = await page.evaluate(() =>
    ['transcript', 'text'].map((id) => {
      const style = getComputedStyle(document.getElementById(id), '::placeholder');
      return [id, style.color, style.fontStyle];
    }),
  );
  assert.deepEqual(placeholders, [
    ['transcript', rgb('--muted'), 'italic'],
    ['text', rgb('--muted'), 'normal'],
  ]);
});

test('keyboard focus on the hidden file picker shows on the drop zone; changes are announced politely', async () => {
  const page = await suite.open();
  await page.focus('.bar button');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'fileInput');
  await assertComputed(page, [['#dropZone', { 'outline-style': 'solid', 'outline-color': rgb('--accent') }]]);
  await page.keyboard.press('Tab');
  await assertComputed(page, [['#dropZone', { 'outline-style': 'none' }]]);

  const live = await page.$$eval('#status, #foot', (lines) => lines.map((element) => element.getAttribute('aria-live')));
  assert.deepEqual(live, ['polite', 'polite']);
});

test('the top bar is the drag region and everything inside it is not', async () => {
  const page = await suite.open();
  const sheet = (await page.textContent('style')).replace(/\/\*[\s\S]*?\*\//g, '');
  const block = (selector) => {
    const escaped = selector.replace(/[.*>]/g, (c) => `\\${c}`).replace(/ /g, '\\s*');
    return sheet.match(new RegExp(`(^|\\})\\s*${escaped}\\s*\\{([^}]*)\\}`))?.[2] ?? '';
  };
  assert.match(block('.bar'), /(^|;)\s*-webkit-app-region:\s*drag\s*;/);
  assert.match(block('.bar'), /(^|;)\s*app-region:\s*drag\s*;/);
  assert.match(block('.bar > *'), /(^|;)\s*-webkit-app-region:\s*no-drag\s*;/);
  assert.match(block('.bar > *'), /(^|;)\s*app-region:\s*no-drag\s*;/);
});

// The window is 920 × 700 and can shrink to 700 × 500; a narrower page (in a browser) keeps its column whole.
const GEOMETRY = [
  ['920 × 700', { width: 920, height: 700 }, { column: [180, 560], child: [200, 520], barFits: true }],
  ['700 × 500', { width: 700, height: 500 }, { column: [70, 560], child: [90, 520], barFits: true }],
  ['400 × 700', { width: 400, height: 700 }, { column: [0, 400], child: [20, 360], barFits: false }],
];

for (const [name, viewport, expected] of GEOMETRY) {
  test(`layout in a ${name} window`, async () => {
    const page = await suite.open({ viewport });
    const boxes = await page.evaluate(() => {
      const box = (element) => {
        const r = element.getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, middle: (r.top + r.bottom) / 2 };
      };
      const bar = document.querySelector('.bar');
      return {
        bar: box(bar),
        barChildren: [...bar.children].map(box),
        column: box(document.querySelector('.content')),
        children: [...document.querySelector('.content').children].filter((c) => c.checkVisibility()).map(box),
        foot: box(document.getElementById('foot')),
      };
    });
    assert.deepEqual([boxes.bar.top, boxes.bar.left, boxes.bar.width], [0, 0, viewport.width]);
    assert.deepEqual([boxes.foot.bottom, boxes.foot.width], [viewport.height, viewport.width]);
    if (expected.barFits) {
      const [dot, title, status] = boxes.barChildren;
      assert.equal(title.left, 20, 'the brand starts 20 px from the left edge');
      assert.equal(boxes.barChildren.at(-1).right, viewport.width - 20, 'Connect ends 20 px from the right edge');
      for (const child of boxes.barChildren) assert.ok(Math.abs(child.middle - boxes.bar.middle) <= 1, 'bar items centred');
      assert.equal(dot.left, WINDOW_BUTTONS.right + 10, 'the dot follows the strip of the window buttons');
      assert.ok(dot.left - title.right >= 8, 'the dot follows the brand');
      assert.equal(status.left - dot.right, 12);
    }
    assert.deepEqual([boxes.column.left, boxes.column.width], expected.column);
    assert.equal(boxes.children[0].top, boxes.bar.bottom + 40);
    for (const [i, child] of boxes.children.entries()) {
      assert.deepEqual([child.left, child.width], expected.child, `content child ${i}`);
      if (i > 0) assert.equal(child.top - boxes.children[i - 1].bottom, 20, `gap before content child ${i}`);
    }
  });
}

const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

// Each state of the connection, reached from a page whose load-time check failed.
const CONNECTION_STATES = [
  ['Disconnected', (viewport) => suite.open({ viewport, javaScriptEnabled: false })],
  ['Failed', (viewport) => suite.open({ viewport })],
  ['Connecting\u2026', async (viewport) => {
    const [page, server] = await Promise.all([suite.open({ viewport }), suite.speechServer()]);
    server.defer('GET', '/health');
    await page.fill('#apiUrl', server.url);
    await clickConnect(page);
    return page;
  }],
  ['Connected', async (viewport) => (await suite.openConnected({ viewport })).page],
  ['Connected \u00b7 ASR missing', async (viewport) => {
    const [page, server] = await Promise.all([suite.open({ viewport }), suite.speechServer()]);
    server.setDefault('GET', '/v1/asr/status', { json: { available: false } });
    await connectTo(page, server.url);
    await waitForText(page, 'status', 'Connected \u00b7 ASR missing');
    return page;
  }],
];

/** The dot's and the status line's boxes, and what the page shows at the dot's centre. */
function connectionState(page) {
  return page.evaluate(() => {
    const box = (element) => {
      const { left, right, top, bottom } = element.getBoundingClientRect();
      return { left, right, top, bottom };
    };
    const dot = document.getElementById('dot');
    const dotBox = box(dot);
    const atCentre = document.elementFromPoint((dotBox.left + dotBox.right) / 2, (dotBox.top + dotBox.bottom) / 2);
    return { dot: dotBox, status: box(document.getElementById('status')), text: document.getElementById('status').textContent,
             bar: box(document.querySelector('.bar')), dotShown: atCentre === dot };
  });
}

for (const viewport of [{ width: 920, height: 700 }, { width: 700, height: 500 }]) {
  for (const [name, reach] of CONNECTION_STATES) {
    test(`${name}: the dot and the status line lie beside the window buttons in a ${viewport.width} px window`, async () => {
      const page = await reach(viewport);
      const state = await connectionState(page);
      assert.equal(state.text, name);
      assert.ok(!overlaps(state.dot, WINDOW_BUTTONS), `the dot ${JSON.stringify(state.dot)} is under the window buttons`);
      assert.ok(state.dot.left >= WINDOW_BUTTONS.right + 6, 'the dot stands clear of the window buttons');
      assert.ok(state.status.left > state.dot.right, 'the status line follows the dot');
      assert.ok(!overlaps(state.status, WINDOW_BUTTONS), 'the status line is under the window buttons');
      assert.ok(state.dot.right - state.dot.left >= 8 && state.dot.bottom - state.dot.top >= 8, 'the dot is big enough to see');
      assert.ok(state.dot.top > state.bar.top && state.dot.bottom < state.bar.bottom, 'the dot lies inside the top bar');
      assert.equal(state.dotShown, true, 'nothing of the page covers the dot');
    });
  }
}

/** WCAG 2 contrast ratio of two computed colours ("rgb(…)" or opaque "rgba(…)"). */
function contrastRatio(foreground, background) {
  const luminance = (colour) => {
    const [r, g, b] = colour.match(/[\d.]+/g).slice(0, 3).map((value) => {
      const channel = Number(value) / 255;
      return channel <= 0.04045 ? channel / 12.92 : ((channel + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [lighter, darker] = [luminance(foreground), luminance(background)].sort((a, b) => b - a);
  return (lighter + 0.05) / (darker + 0.05);
}

test('contrast ratios of the reference colours', () => {
  assert.equal(contrastRatio('rgb(255, 255, 255)', 'rgb(0, 0, 0)').toFixed(2), '21.00');
  assert.equal(contrastRatio('rgb(0, 0, 0)', 'rgb(255, 255, 255)').toFixed(2), '21.00');
  assert.equal(contrastRatio('rgb(118, 118, 118)', 'rgb(255, 255, 255)').toFixed(2), '4.54');
  assert.ok(contrastRatio(rgb('--muted'), rgb('--surface')) < 4.5, 'the muted grey is too dim for text');
});

for (const [name, reach] of CONNECTION_STATES) {
  test(`${name}: the status line reads at a contrast of at least 4.5:1, at 12 px or more`, async () => {
    const page = await reach();
    const look = await page.$eval('#status', (status) => {
      const style = getComputedStyle(status);
      // The colour that shows behind it: its own background or the nearest opaque one around it.
      let behind = status;
      while (getComputedStyle(behind).backgroundColor === 'rgba(0, 0, 0, 0)') behind = behind.parentElement;
      return { text: status.textContent, colour: style.color, opacity: style.opacity, size: parseFloat(style.fontSize),
               background: getComputedStyle(behind).backgroundColor };
    });
    assert.equal(look.text, name);
    assert.equal(look.opacity, '1');
    assert.ok(!look.colour.startsWith('rgba'), `an opaque text colour: ${look.colour}`);
    const ratio = contrastRatio(look.colour, look.background);
    assert.ok(ratio >= 4.5, `contrast ${ratio.toFixed(2)}:1 of ${look.colour} on ${look.background}`);
    assert.ok(look.size >= 12, `${look.size} px`);
  });
}

/** The footer strip's box, how much of its text fits, and its tooltip. */
function footerLine(page) {
  return page.$eval('#foot', (line) => ({
    height: line.getBoundingClientRect().height,
    cut: line.scrollWidth > line.clientWidth,
    ellipsis: getComputedStyle(line).textOverflow,
    text: line.textContent,
    tooltip: line.title,
  }));
}

test('a footer message too long for the strip stays on one line and is whole in its tooltip', async () => {
  const { page, server } = await suite.openConnected();
  const short = await footerLine(page);
  assert.deepEqual(short, { ...short, cut: false, text: 'Ready \u2014 Hi-Fi Cloning with ASR', tooltip: short.text });

  const detail = `The recording could not be decoded: ${'unexpected chunk in the stream, '.repeat(12)}end of report.`;
  server.answer('POST', '/v1/transcribe', { status: 422, json: { detail } });
  await pickFile(page, audioFile(Buffer.from('x'), 'voice.wav'));
  await waitForText(page, 'foot', `ASR error: ${detail}`);
  assert.deepEqual(await footerLine(page), {
    height: short.height,
    cut: true,
    ellipsis: 'ellipsis',
    text: `ASR error: ${detail}`,
    tooltip: `ASR error: ${detail}`,
  });

  await pickFile(page, audioFile(Buffer.from('y'), 'again.wav'));
  await waitForText(page, 'foot', 'Transcript ready \u00b7 detected: en \u00b7 edit if needed');
  assert.equal((await footerLine(page)).tooltip, 'Transcript ready \u00b7 detected: en \u00b7 edit if needed');
});

test('only the content column scrolls when the window is short', async () => {
  const page = await suite.open({ viewport: { width: 920, height: 300 } });
  const after = await page.evaluate(() => {
    const column = document.querySelector('.content');
    const scrollable = column.scrollHeight > column.clientHeight;
    column.scrollTop = column.scrollHeight;
    window.scrollTo(0, 1000);
    return {
      scrollable,
      columnScrolled: column.scrollTop > 0,
      pageScrolled: document.scrollingElement.scrollTop,
      barTop: document.querySelector('.bar').getBoundingClientRect().top,
      footBottom: document.getElementById('foot').getBoundingClientRect().bottom,
    };
  });
  assert.deepEqual(after, { scrollable: true, columnScrolled: true, pageScrolled: 0, barTop: 0, footBottom: 300 });
});
