#pragma once
// Script of the shell's own. It runs in a script world of the shell, apart from the page's script: it sees
// the page's document but the page cannot see it or its message handler.

namespace corvina::gtk {

inline constexpr const char* shell_script_world = "corvina-shell";
inline constexpr const char* drag_region_handler = "windowDrag";
inline constexpr const char* file_drop_handler = "fileDrop";

// Finds the page's declared window-drag region and reports "move" on the first movement of a press on it
// (a plain click moves nothing) and "toggle-maximize" on a double click. The nearest element that declares
// a region decides, so a no-drag control inside a drag bar stays an ordinary control. WebKitGTK drops the
// app-region property from the CSSOM, so the declarations are read from the style sheets' text, anew on
// every press, which also covers styles the page adds later.
inline constexpr const char* drag_region_script = R"js(
(() => {
  'use strict';
  const comments = /\/\*[\s\S]*?\*\//g;
  const rules = /([^{}]+)\{([^{}]*)\}/g;
  const regionDeclarations = /(?:^|[;\s])(?:-webkit-)?app-region\s*:\s*(drag|no-drag)\b/g;

  function declaredRegions() {
    const regions = [];
    for (const style of document.querySelectorAll('style')) {
      for (const [, selector, body] of style.textContent.replace(comments, '').matchAll(rules)) {
        let region = null;
        for (const [, value] of body.matchAll(regionDeclarations)) region = value;
        if (region) regions.push({ selector: selector.trim(), region });
      }
    }
    return regions;
  }

  function regionAt(target) {
    const regions = declaredRegions();
    for (let node = target instanceof Element ? target : target.parentElement; node; node = node.parentElement) {
      let region = null;
      for (const rule of regions) {
        try {
          if (node.matches(rule.selector)) region = rule.region;
        } catch {
          // Not a selector (text before a rule, such as an @import): it declares nothing.
        }
      }
      if (region) return region;
    }
    return 'none';
  }

  const tell = (what) => window.webkit.messageHandlers.windowDrag.postMessage(what);
  let pressedOnRegion = false;
  addEventListener('mousedown', (event) => {
    pressedOnRegion = event.button === 0 && regionAt(event.target) === 'drag';
  }, true);
  addEventListener('mousemove', (event) => {
    if (!pressedOnRegion) return;
    pressedOnRegion = false;
    if (event.buttons & 1) tell('move');
  }, true);
  addEventListener('mouseup', () => { pressedOnRegion = false; }, true);
  addEventListener('dblclick', (event) => {
    if (event.button === 0 && regionAt(event.target) === 'drag') tell('toggle-maximize');
  }, true);
})();
)js";

// Hands a file to the page as a drop that carries it: on the drop zone for a file opened with Corvina, on the
// element under the drop point for a file dropped on the window, so the page's own drop handlers decide what
// becomes of it. The file reaches the page as the engine's own File of the file on disk, the kind a file
// chooser gives: a file input of this world asks for a file, the shell answers that request alone with the
// file (wkg_file_opener.*), and the page reads the bytes when it reads the file, in one step. The input is
// never part of the document, so the page sees neither it nor its request.
// Run as a function body with the arguments `ticket` (the one-time media type that marks the request as the
// shell's) and `point` ({x, y} of a drop, {} for an opened file). The input asks at once, while the call
// still counts as the user's action. Always answers, with {loaded: name}, or {failure: reason} when the page
// does not take it; the page is then left as it was. (No answer at all means the page went away before it
// answered.)
// A reference that arrives while the page checks its connection to the speech server is not transcribed
// (the page transcribes on load only once it is connected), so the drop waits for the check to end; the
// page's checks end within seconds, and the wait is bounded in case one never does.
inline constexpr const char* open_file_script = R"js(
'use strict';
const connectionCheckLimitMs = 15000;
const answerLimitMs = 10000;

const handedOver = new Promise((resolve, reject) => {
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = ticket;
  input.addEventListener('change', () => resolve(input.files[0]));
  input.addEventListener('cancel', () => reject(new Error('the file was withdrawn')));
  setTimeout(() => reject(new Error('the file did not arrive')), answerLimitMs);
  input.click();
});

const connectionCheckEnded = () => {
  const status = document.getElementById('status');
  const checking = () => status?.textContent === 'Connecting…';
  if (!checking()) return Promise.resolve();
  return new Promise((resolve) => {
    const watch = new MutationObserver(() => {
      if (checking()) return;
      watch.disconnect();
      resolve();
    });
    watch.observe(status, { childList: true, characterData: true, subtree: true });
    setTimeout(resolve, connectionCheckLimitMs);
  });
};

try {
  const file = await handedOver;
  if (!file) throw new Error('the file did not arrive');
  const dropped = 'x' in point;
  const target = dropped ? document.elementFromPoint(point.x, point.y) : document.getElementById('dropZone');
  if (!target) throw new Error(dropped ? 'nothing is under the drop point' : 'it has no drop zone');
  await connectionCheckEnded();
  const transfer = new DataTransfer();
  transfer.items.add(file);
  target.dispatchEvent(new DragEvent('drop', {
    bubbles: true, cancelable: true, composed: true, clientX: point.x, clientY: point.y, dataTransfer: transfer,
  }));
  return { loaded: file.name };
} catch (error) {
  return { failure: `the page did not take it (${error.message})` };
}
)js";

// Tells the shell where the page took a drop that came from outside the page without its files: WebKitGTK
// gives a page no files of a drop from another program (wkg_workarounds.hpp), so the shell, which received
// them, hands the first to the page itself at that point (wkg_file_drops.*). A drop that carries files
// already, or that the page did not take (it takes drops only where it cancels the drag's movement), needs
// nothing of the shell.
inline constexpr const char* file_drop_script = R"js(
addEventListener('drop', (event) => {
  if (!event.isTrusted || event.dataTransfer?.files.length) return;
  window.webkit.messageHandlers.fileDrop.postMessage({ x: event.clientX, y: event.clientY });
}, true);
)js";

} // namespace corvina::gtk
