#pragma once
// Script of the shell's own. It runs in a script world of the shell, apart from the page's script: it sees
// the page's document but the page cannot see it or its message handler.

namespace corvina::gtk {

inline constexpr const char* shell_script_world = "corvina-shell";
inline constexpr const char* drag_region_handler = "windowDrag";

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

} // namespace corvina::gtk
