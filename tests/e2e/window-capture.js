'use strict';
/**
 * Pictures of the application's window as the X server shows it, title strip and frame included, and the pixel
 * reading that checks them. A WebDriver screenshot would hold only the page, and WebKitGTK 2.50 never answers
 * one while accelerated compositing is off, as it is in this window.
 */
const { execFileSync } = require('node:child_process');

function run(command, args, options) {
  return execFileSync(command, args, { timeout: 15000, maxBuffer: 64 * 1024 * 1024, ...options });
}

/**
 * Where the window's content lies inside it, from the opaque region that GTK announces: a window that draws
 * its own frame has a border or shadow around the content. The whole window when there is no such region.
 */
function contentArea(id, width, height) {
  const property = run('xprop', ['-id', id, '_NET_WM_OPAQUE_REGION'], { encoding: 'utf8' });
  const numbers = property.includes('=') ? property.split('=')[1].split(',').map(Number) : [];
  if (numbers.length < 4) return { x: 0, y: 0, width, height };
  const [x, y, areaWidth, areaHeight] = numbers;
  return { x, y, width: areaWidth, height: areaHeight };
}

/**
 * The top-level windows titled `title` that belong to the process `pid`, as { id, x, y, width, height, content }
 * with the screen position and size of the whole window and its content area relative to it.
 */
function windowsOf(pid, title) {
  const tree = run('xwininfo', ['-root', '-children'], { encoding: 'utf8' });
  const quotedTitle = JSON.stringify(title);
  return tree
    .split('\n')
    .filter((line) => line.includes(`${quotedTitle}: (`))
    .map((line) => line.trim().split(' ')[0])
    .filter((id) => run('xprop', ['-id', id, '_NET_WM_PID'], { encoding: 'utf8' }).trim().endsWith(` ${pid}`))
    .map((id) => {
      const info = run('xwininfo', ['-id', id], { encoding: 'utf8' });
      const field = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
      const [width, height] = [field('Width'), field('Height')];
      return {
        id,
        x: field('Absolute upper-left X'),
        y: field('Absolute upper-left Y'),
        width,
        height,
        content: contentArea(id, width, height),
        mapped: /Map State: IsViewable/.test(info),
      };
    })
    .filter((window) => window.mapped);
}

/** A PNG of the screen's rectangle that the window covers. */
function captureWindow(window) {
  const crop = `${window.width}x${window.height}+${window.x}+${window.y}`;
  return run('import', ['-silent', '-window', 'root', '-crop', crop, '+repage', 'png:-']);
}

/** The pixels of a PNG as { width, height, rgb } with three bytes per pixel, rows from the top. */
function decodePng(png) {
  const [width, height] = run('identify', ['-format', '%w %h', 'png:-'], { input: png, encoding: 'utf8' })
    .split(' ')
    .map(Number);
  const rgb = run('convert', ['png:-', '-depth', '8', 'rgb:-'], { input: png });
  return { width, height, rgb };
}

function pixel(image, x, y) {
  const at = (y * image.width + x) * 3;
  return [image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]];
}

const distance = (a, b) => Math.max(...a.map((value, i) => Math.abs(value - b[i])));

/** How many pixels of the rectangle differ from `colour` by more than `tolerance` in some channel. */
function countDiffering(image, { x, y, width, height }, colour, tolerance = 48) {
  let count = 0;
  for (let row = y; row < y + height; row++) {
    for (let column = x; column < x + width; column++) {
      if (distance(pixel(image, column, row), colour) > tolerance) count++;
    }
  }
  return count;
}

/** The number of distinct colours in the rectangle and the share of the most common one. */
function colourSpread(image, { x, y, width, height }) {
  const counts = new Map();
  for (let row = y; row < y + height; row++) {
    for (let column = x; column < x + width; column++) {
      const key = pixel(image, column, row).join(',');
      counts.set(key, (counts.get(key) ?? 0) + 1);
    }
  }
  return { distinct: counts.size, topShare: Math.max(...counts.values()) / (width * height) };
}

/** "rgb(r, g, b)" or "rgba(r, g, b, a)" as [r, g, b]. */
function parseCssColour(text) {
  return text.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number);
}

module.exports = { windowsOf, captureWindow, decodePng, pixel, distance, countDiffering, colourSpread, parseCssColour };
