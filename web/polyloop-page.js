// The page side of the game: loading progress, the WebGL2 check, the frame counter and the
// bridge page scripts use to call into the game (polyloop.sendMessage).
(function () {
  'use strict';
  const byId = (id) => document.getElementById(id);
  const pending = [];
  let ready = false;      // the runtime is up
  let playing = false;    // the game has drawn its first frame: its scene's objects exist

  const polyloop = (window.polyloop = window.polyloop || {});
  polyloop.frames = 0;
  polyloop.firstFrameAt = null;   // ms since navigation start
  polyloop.frameTimes = [];       // dt of the last frames, s
  polyloop.log = [];              // lines the game printed

  function showError(text) {
    const box = byId('error');
    if (box) {
      box.textContent = text;
      box.hidden = false;
    }
    const loading = byId('loading');
    if (loading) loading.hidden = true;
    polyloop.error = text;
  }

  function setProgress(fraction, text) {
    const bar = byId('progress');
    if (bar) bar.value = Math.max(0, Math.min(1, fraction));
    const label = byId('status');
    if (label && text !== undefined) label.textContent = text;
  }

  // A text to an operation of a named object in the game (how a portal's API answers). Calls made
  // before the game's first frame wait for it.
  polyloop.sendMessage = function (objectName, operation, text) {
    const args = [String(objectName), String(operation), text === undefined || text === null ? '' : String(text)];
    if (!playing) {
      pending.push(args);
      return;
    }
    Module.ccall('polyloop_page_callback', null, ['string', 'string', 'string'], args);
  };

  // The game's objects and components, as the runner's --dump writes them.
  polyloop.dump = function () {
    if (!ready) return null;
    return JSON.parse(Module.UTF8ToString(Module._polyloop_state_dump()));
  };

  // One object by name: { clock, frames, object } (object null when there is none).
  polyloop.object = function (name) {
    if (!ready) return null;
    const text = Module.ccall('polyloop_object_dump', 'number', ['string'], [String(name)]);
    return JSON.parse(Module.UTF8ToString(text));
  };

  polyloop.onFrame = function (frame, dt) {
    polyloop.frames = frame;
    polyloop.frameTimes.push(dt);
    if (polyloop.frameTimes.length > 600) polyloop.frameTimes.shift();
    if (polyloop.firstFrameAt === null) {
      polyloop.firstFrameAt = performance.now();
      const loading = byId('loading');
      if (loading) loading.hidden = true;
      playing = true;
      // After this frame, not inside it: the game is not re-entered while it steps.
      setTimeout(() => { while (pending.length) polyloop.sendMessage(...pending.shift()); }, 0);
    }
  };

  polyloop.onFailure = showError;

  function hasWebGL2() {
    try {
      return !!document.createElement('canvas').getContext('webgl2');
    } catch (e) {
      return false;
    }
  }

  if (!hasWebGL2()) {
    showError('This browser offers no WebGL2, which the game needs to draw. ' +
              'Try a current Chrome, Firefox, Edge or Safari, with hardware acceleration on.');
    return;
  }

  let wasmDone = false;
  window.Module = {
    canvas: byId('canvas'),
    print: (text) => {
      polyloop.log.push(text);
      console.log(text);
    },
    printErr: (text) => {
      polyloop.log.push(text);
      console.warn(text);
    },
    // The data file reports "Downloading data... (loaded/total)"; the WebAssembly is fetched
    // alongside it, so the bar shows the data and then the start-up.
    setStatus: (text) => {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) setProgress(0.1 + 0.8 * (Number(m[1]) / Math.max(1, Number(m[2]))), 'Loading… ' +
                         Math.round(100 * Number(m[1]) / Math.max(1, Number(m[2]))) + '%');
      else if (text) setProgress(wasmDone ? 0.95 : 0.1, text);
    },
    monitorRunDependencies: (left) => {
      if (left === 0) {
        wasmDone = true;
        setProgress(1, 'Starting…');
      }
    },
    onRuntimeInitialized: () => { ready = true; },
    onAbort: (what) => showError('The game stopped: ' + what),
  };
  window.addEventListener('error', (e) => {
    if (!ready) showError('The game could not start: ' + e.message);
  });

  // Run the game's script after the page's own scripts (a portal's API object) are defined.
  const script = document.createElement('script');
  script.src = 'polyloop.js';
  script.async = true;
  script.onerror = () => showError('The game could not be downloaded.');
  document.body.appendChild(script);
})();
