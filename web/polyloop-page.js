// The page side of the game: loading progress, the WebGL2 check, the frame counter and the
// bridge page scripts use to call into the game (polyloop.sendMessage). The script tag names the
// build it loads (data-app, "polyloop" when absent); data-threads marks a threaded build, which
// needs a cross-origin-isolated page.
(function () {
  'use strict';
  const tag = document.currentScript;
  const app = (tag && tag.dataset.app) || 'polyloop';
  const threaded = !!tag && tag.dataset.threads !== undefined;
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

  // Threads share memory through SharedArrayBuffer, which browsers offer only to a page its host
  // serves cross-origin isolated. Without it the runtime would wait for its workers for ever.
  if (threaded && !(window.crossOriginIsolated && typeof SharedArrayBuffer === 'function')) {
    polyloop.isolationMissing = true;
    showError('This page runs worker threads, which need a cross-origin-isolated page: its host ' +
              'must serve it with the headers "Cross-Origin-Opener-Policy: same-origin" and ' +
              '"Cross-Origin-Embedder-Policy: require-corp" (scripts/serve-web does), over https ' +
              'or from localhost. The game itself (index.html) needs neither.');
    return;
  }

  // Progress counts the bytes of the WebAssembly and of the data file together.
  const bytes = { wasm: [0, 0], data: [0, 0] };
  // Each file's size is known only once its download starts: the bar never goes back.
  let shown = 0;
  function showBytes() {
    const done = bytes.wasm[0] + bytes.data[0];
    const total = bytes.wasm[1] + bytes.data[1];
    if (total <= 0) return;
    shown = Math.max(shown, done / total);
    setProgress(0.95 * shown, 'Loading… ' + Math.round(100 * shown) + '%');
  }

  // Fetches the WebAssembly with progress, then instantiates it with the runtime's imports.
  async function loadWasm(imports, onInstance) {
    try {
      const response = await fetch(app + '.wasm');
      if (!response.ok) throw new Error(app + '.wasm: HTTP ' + response.status);
      bytes.wasm[1] = Number(response.headers.get('Content-Length')) || 0;
      const reader = response.body.getReader();
      const parts = [];
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        bytes.wasm[0] += value.length;
        showBytes();
      }
      const whole = new Uint8Array(bytes.wasm[0]);
      let at = 0;
      for (const p of parts) {
        whole.set(p, at);
        at += p.length;
      }
      const { instance, module } = await WebAssembly.instantiate(whole, imports);
      onInstance(instance, module);
    } catch (e) {
      showError('The game could not be downloaded: ' + e.message);
    }
  }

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
    instantiateWasm: (imports, onInstance) => {
      loadWasm(imports, onInstance);
      return {};  // the exports arrive through onInstance
    },
    // The data file reports "Downloading data... (loaded/total)".
    setStatus: (text) => {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) {
        bytes.data = [Number(m[1]), Number(m[2])];
        showBytes();
      }
    },
    monitorRunDependencies: (left) => {
      if (left === 0) setProgress(1, 'Starting…');
    },
    onRuntimeInitialized: () => { ready = true; },
    onAbort: (what) => showError('The game stopped: ' + what),
  };
  window.addEventListener('error', (e) => {
    if (!ready) showError('The game could not start: ' + e.message);
  });

  // Run the game's script after the page's own scripts (a portal's API object) are defined.
  const script = document.createElement('script');
  script.src = app + '.js';
  script.async = true;
  script.onerror = () => showError('The game could not be downloaded.');
  document.body.appendChild(script);
})();
