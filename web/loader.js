// Starts the browser build on the page: checks for WebGL2, picks the threaded build when the page is
// cross-origin isolated (SharedArrayBuffer available) and the single-threaded one otherwise (or when
// the folder holds no threaded build), downloads the wasm (compiled as it arrives) and the data side
// by side while it shows their progress, sizes the canvas for the device's pixel ratio, resumes audio
// on the first touch and pauses the game while the tab is hidden.
//
// Query options: ?app=NAME loads NAME-mt.js / NAME-st.js (default "game"); ?threads=0 forces the
// single-threaded build. Every other option becomes the program's command line, read by the same
// parser as natively: ?scene=Level01&autoplay=1&level=2 runs `--scene Level01 --autoplay --level 2`
// (an on/off flag is given for 1, true or an empty value and left out for 0 or false).
(function () {
  'use strict';

  // Device pixels are capped so a DPR 3 phone renders at most about this many pixels per frame.
  const MAX_RENDER_PIXELS = 1600 * 900;

  const params = new URLSearchParams(location.search);
  const appName = (params.get('app') || 'game').replace(/[^A-Za-z0-9_-]/g, '');
  // Both may change once: a folder holding only the single-threaded build (./run.sh --web) served
  // cross-origin isolated has no threaded script, and the page loads the single-threaded one.
  let threaded = self.crossOriginIsolated === true && params.get('threads') !== '0';
  let build = `${appName}-${threaded ? 'mt' : 'st'}`;

  const PAGE_OPTIONS = new Set(['app', 'threads']);
  const ON_OFF_FLAGS = new Set(['headless', 'no-render', 'list-assets', 'mute', 'dump-scene', 'stats', 'fps',
                                'autoplay', 'strict']);
  function commandLine() {
    const args = [];
    for (const [name, value] of params) {
      if (PAGE_OPTIONS.has(name) || !/^[a-z][a-z0-9-]*$/.test(name)) continue;
      if (ON_OFF_FLAGS.has(name)) {
        if (['', '1', 'true'].includes(value)) args.push(`--${name}`);
      } else {
        args.push(`--${name}`, value);
      }
    }
    return args;
  }

  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const fill = document.getElementById('loading-fill');
  const loadingText = document.getElementById('loading-text');
  const errorBox = document.getElementById('error');

  // The first error is the one shown: what fails after it (a download stopped, a start that cannot
  // happen) follows from it, and goes to the console only.
  function showError(text) {
    console.error(`page error: ${text}`);
    if (!errorBox.hidden) return;
    errorBox.textContent = text;
    errorBox.hidden = false;
    loading.classList.add('done');
  }

  function setProgress(done, total, label) {
    const percent = total > 0 ? Math.min(100, Math.round((100 * done) / total)) : 0;
    fill.style.width = `${percent}%`;
    loading.setAttribute('aria-valuenow', String(percent));
    if (label) loadingText.textContent = label;
  }

  // --- render size: CSS size times the pixel ratio, scaled down to the pixel cap ---
  function renderSize() {
    const cssWidth = Math.max(1, canvas.clientWidth);
    const cssHeight = Math.max(1, canvas.clientHeight);
    let ratio = self.devicePixelRatio || 1;
    const pixels = cssWidth * cssHeight * ratio * ratio;
    if (pixels > MAX_RENDER_PIXELS) ratio *= Math.sqrt(MAX_RENDER_PIXELS / pixels);
    return {
      width: Math.max(1, Math.floor(cssWidth * ratio)),
      height: Math.max(1, Math.floor(cssHeight * ratio)),
      cssWidth,
      cssHeight,
    };
  }
  function fitCanvas() {
    const size = renderSize();
    if (canvas.width !== size.width || canvas.height !== size.height) {
      canvas.width = size.width;
      canvas.height = size.height;
      for (const listener of resizeListeners) listener(size);
    }
  }
  const resizeListeners = [];
  if (self.ResizeObserver) new ResizeObserver(fitCanvas).observe(canvas);
  self.addEventListener('resize', fitCanvas);
  self.addEventListener('orientationchange', fitCanvas);

  // --- audio: browsers start an AudioContext only after a gesture; resume every one we saw made ---
  const audioContexts = [];
  for (const name of ['AudioContext', 'webkitAudioContext']) {
    const Original = self[name];
    if (!Original) continue;
    const Tracked = function (...args) {
      const context = new Original(...args);
      audioContexts.push(context);
      return context;
    };
    Tracked.prototype = Original.prototype;
    self[name] = Tracked;
  }
  function resumeAudio() {
    for (const context of audioContexts) {
      if (context.state === 'suspended') context.resume().catch(() => {});
    }
  }
  for (const type of ['touchend', 'pointerup', 'keydown']) {
    self.addEventListener(type, resumeAudio, { capture: true, passive: true });
  }

  // --- visibility: the game registers a pause hook; without one the main loop is paused ---
  const pauseHooks = [];
  function visibilityChanged() {
    const hidden = document.visibilityState === 'hidden';
    const program = self.Module || {};
    if (pauseHooks.length > 0) {
      for (const hook of pauseHooks) hook(hidden);
    } else if (hidden) {
      if (program.pauseMainLoop) program.pauseMainLoop();
    } else if (program.resumeMainLoop) {
      program.resumeMainLoop();
    }
    if (!hidden) resumeAudio();
  }
  document.addEventListener('visibilitychange', visibilityChanged);

  // What the program (and the tests) can reach on the page.
  self.Demolition = {
    build,
    threaded,
    renderSize,
    onResize(listener) { resizeListeners.push(listener); },
    onPause(hook) { pauseHooks.push(hook); },
    showError,
    resumeAudio,
  };

  // --- the program: its wasm is fetched here so the bar can show its progress ---
  const Module = (self.Module = {
    canvas,
    arguments: commandLine(),
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    locateFile: (path) => path,
    // emscripten reports the preloaded data as "Downloading data... (done/total)"
    setStatus(text) {
      const match = /\((\d+)\/(\d+)\)/.exec(text || '');
      if (match) downloaded('data', Number(match[1]), Number(match[2]));
    },
    // The wasm compiles while it downloads, side by side with the data (the script below starts
    // that download as it runs): the first level is playable the sooner.
    instantiateWasm(imports, receiveInstance) {
      wasmResponse
        .then((response) => {
          if (WebAssembly.instantiateStreaming && response.headers.get('Content-Type') === 'application/wasm') {
            return WebAssembly.instantiateStreaming(response, imports);
          }
          return response.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
        })
        .then((result) => receiveInstance(result.instance, result.module))
        .catch((error) => showError(`Could not load the game (${error.message || error})`));
      return {}; // the exports arrive through receiveInstance
    },
    onRuntimeInitialized() {
      setProgress(1, 1, '');
      loading.classList.add('done');
      fitCanvas();
    },
    onAbort(what) { showError(`The game stopped: ${what}`); },
  });

  // --- download progress over the wasm and the data, as far as their sizes are known ---
  const downloads = {};
  function downloaded(name, done, total) {
    downloads[name] = { done, total };
    let doneSum = 0;
    let totalSum = 0;
    for (const entry of Object.values(downloads)) {
      doneSum += entry.done;
      totalSum += entry.total || entry.done;
    }
    setProgress(doneSum, totalSum, `Loading the game… ${(doneSum / 1e6).toFixed(1)} MB`);
  }

  /// The wasm's response, its body counted on the way. A compressed response's length is that of
  /// its compressed bytes, not of what the body hands out: then its size counts as unknown.
  async function fetchWasm(url, signal) {
    const response = await fetch(url, { signal });
    if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
    const total = response.headers.get('Content-Encoding') ? 0 : Number(response.headers.get('Content-Length')) || 0;
    if (!response.body || !self.TransformStream) return response;
    let done = 0;
    const counted = response.body.pipeThrough(new TransformStream({
      transform(chunk, controller) {
        done += chunk.length;
        downloaded('wasm', done, total);
        controller.enqueue(chunk);
      },
    }));
    return new Response(counted, { headers: { 'Content-Type': response.headers.get('Content-Type') || '' } });
  }

  // The downloads start first: the WebGL2 check below makes the browser's first GL context, which
  // can take longer than the wasm's download (0.6 s in headless Chromium), so it runs meanwhile.
  const stopDownload = self.AbortController ? new AbortController() : null;
  let wasmResponse;
  function load(name) {
    wasmResponse = fetchWasm(`${name}.wasm`, stopDownload?.signal);
    wasmResponse.catch(() => {}); // said when the program asks for it (instantiateWasm)
    const script = document.createElement('script');
    script.src = `${name}.js`;
    script.onerror = () => {
      if (!threaded) {
        showError(`Could not load ${name}.js`);
        return;
      }
      threaded = false;
      build = `${appName}-st`;
      Object.assign(self.Demolition, { build, threaded });
      console.warn(`page: no ${name}.js here; loading ${build}`);
      load(build);
    };
    document.body.appendChild(script);
  }
  load(build);

  // --- WebGL2: without it there is nothing to play, and the program is held before its main ---
  const probe = document.createElement('canvas');
  if (!probe.getContext('webgl2')) {
    Module.preRun = [() => Module.addRunDependency('webgl2')];
    showError('This game needs WebGL 2, which this browser does not offer.\n' +
              'Try a current Chrome, Firefox or Safari, or turn on hardware acceleration.');
    stopDownload?.abort();
    return;
  }
  fitCanvas();
})();
