#!/usr/bin/env node
// Browser tests: serves a built dist/ folder from 127.0.0.1 on free ports with scripts/serve-web.mjs,
// drives Debian's Chromium through puppeteer-core in a phone viewport (390x844, DPR 3, touch) and
// checks the page and the program on it. The threaded build is opened from a server that sends the
// isolation headers, the single-threaded one from a server that sends none, so the page's own choice
// is what picks it. Every process it starts is ended by its pid.
//   node tests/web/run-tests.mjs --dist build-web/dist [--app smoke |
//        --app game [--autoplay-levels 1,2,3] [--level-timeout SECONDS]]
// --autoplay-levels '' plays none. Screenshots go to tests/web/artifacts/. Exit status 0 when every
// check passed.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { gameChecks } from './game-checks.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '..', '..');
const artifacts = join(here, 'artifacts');
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const PROGRAM_TIMEOUT_MS = 60000;

function parseArgs(argv) {
  const options = { dist: join(repo, 'build-web', 'dist'), app: 'smoke', levels: [1], levelTimeoutS: 180 };
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--dist') options.dist = resolve(argv[++i] ?? '');
    else if (argv[i] === '--app') options.app = argv[++i] ?? '';
    else if (argv[i] === '--autoplay-levels') {
      const list = argv[++i] ?? '';
      options.levels = list === '' ? [] : list.split(',').map(Number);
      if (options.levels.some((level) => !Number.isInteger(level) || level < 1)) {
        console.error(`run-tests: bad level list '${list}' (expected numbers from 1, comma-separated)`);
        process.exit(2);
      }
    } else if (argv[i] === '--level-timeout') {
      options.levelTimeoutS = Number(argv[++i]);
      if (!(options.levelTimeoutS > 0)) {
        console.error('run-tests: --level-timeout needs a number of seconds above 0');
        process.exit(2);
      }
    } else {
      console.error(`run-tests: unknown argument '${argv[i]}'`);
      process.exit(2);
    }
  }
  return options;
}

const started = [];
function endStarted() {
  for (const pid of started.splice(0)) {
    try {
      process.kill(pid, 'SIGTERM');
    } catch {
      // already gone
    }
  }
}
process.on('exit', endStarted);

/// Serves `dist` on a free port; `isolated` sends the headers that make the page cross-origin isolated.
function startServer(dist, isolated) {
  return new Promise((resolvePromise, reject) => {
    const args = [join(repo, 'scripts', 'serve-web.mjs'), dist, '--port', '0'];
    if (!isolated) args.push('--no-isolation');
    const server = spawn(process.execPath, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    started.push(server.pid);
    let output = '';
    const timer = setTimeout(() => reject(new Error(`server did not start: ${output}`)), 10000);
    const take = (chunk) => {
      output += chunk;
      const match = /at (http:\/\/127\.0\.0\.1:\d+\/)/.exec(output);
      if (match) {
        clearTimeout(timer);
        resolvePromise({ pid: server.pid, url: match[1] });
      }
    };
    server.stdout.on('data', take);
    server.stderr.on('data', take);
    server.on('exit', (code) => reject(new Error(`server exited (${code}): ${output}`)));
  });
}

const failures = [];
async function check(name, body) {
  const t0 = Date.now();
  try {
    await body();
    console.log(`ok    ${name} (${Date.now() - t0} ms)`);
  } catch (error) {
    failures.push(name);
    console.log(`FAIL  ${name}: ${error.message}`);
  }
}
function expect(condition, message) {
  if (!condition) throw new Error(message);
}

async function phonePage(browser, consoleLines) {
  const page = await browser.newPage();
  await page.setViewport(PHONE);
  page.on('console', (message) => consoleLines.push(message.text()));
  page.on('pageerror', (error) => consoleLines.push(`pageerror: ${error.message}`));
  return page;
}

async function waitForLine(lines, pattern, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const line = lines.find((text) => pattern.test(text));
    if (line) return line;
    if (Date.now() > end) throw new Error(`no console line ${pattern} within ${timeoutMs} ms; saw: ${lines.join(' | ')}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  const builds = [
    { kind: 'mt', mode: 'threaded', threaded: true },
    { kind: 'st', mode: 'single-threaded', threaded: false },
  ].filter((build) => existsSync(join(options.dist, `${options.app}-${build.kind}.js`)));
  if (builds.length === 0) throw new Error(`no ${options.app}-mt.js or ${options.app}-st.js in ${options.dist}`);
  mkdirSync(artifacts, { recursive: true });

  const server = await startServer(options.dist, true);
  const plainServer = await startServer(options.dist, false);
  for (const build of builds) build.server = build.threaded ? server : plainServer;
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader',
      '--no-first-run',
      '--no-default-browser-check',
    ],
  });
  const browserPid = browser.process()?.pid;
  if (browserPid) started.push(browserPid);

  try {
    await check('the isolated server sends COOP/COEP and stays inside its folder; the plain one sends neither', async () => {
      const page = await fetch(server.url);
      expect(page.status === 200, `index: HTTP ${page.status}`);
      expect(page.headers.get('cross-origin-opener-policy') === 'same-origin', 'no COOP header');
      expect(page.headers.get('cross-origin-embedder-policy') === 'require-corp', 'no COEP header');
      const wasm = await fetch(`${server.url}${options.app}-${builds[0].kind}.wasm`, { method: 'HEAD' });
      expect(wasm.headers.get('content-type') === 'application/wasm', `wasm type ${wasm.headers.get('content-type')}`);
      const outside = await fetch(`${server.url}%2e%2e/%2e%2e/CMakeLists.txt`);
      expect(outside.status === 404, `a path outside the folder answered ${outside.status}`);
      const plain = await fetch(plainServer.url);
      expect(plain.status === 200, `index without isolation: HTTP ${plain.status}`);
      expect(!plain.headers.has('cross-origin-opener-policy') && !plain.headers.has('cross-origin-embedder-policy'),
             'the server without isolation sent COOP/COEP');
    });

    if (options.app === 'game') {
      await gameChecks({ browser, builds, check, expect, phonePage, waitForLine, artifacts,
                        levels: options.levels, levelTimeoutMs: 1000 * options.levelTimeoutS });
    } else {
      for (const build of builds) {
        await check(`${build.mode} build loads in a phone viewport and runs the VOX reader`, async () => {
          const lines = [];
          const page = await phonePage(browser, lines);
          await page.goto(`${build.server.url}?app=${options.app}`, { waitUntil: 'load' });
          const line = await waitForLine(lines, /vox smoke (ok|failed)/, PROGRAM_TIMEOUT_MS);
          expect(line.startsWith(`vox smoke ok (${build.mode})`), line);
          expect(/ [1-9]\d* models, [1-9]\d* voxels/.test(line), `no models or voxels: ${line}`);
          const state = await page.evaluate(() => {
            const canvas = document.getElementById('canvas');
            return {
              isolated: self.crossOriginIsolated,
              threaded: self.Demolition.threaded,
              width: canvas.width,
              height: canvas.height,
              cssWidth: canvas.clientWidth,
              cssHeight: canvas.clientHeight,
              touchAction: getComputedStyle(canvas).touchAction,
              loadingShown: getComputedStyle(document.getElementById('loading')).display !== 'none',
            };
          });
          expect(state.isolated === build.threaded, `crossOriginIsolated is ${state.isolated}`);
          expect(state.threaded === build.threaded, `picked threaded=${state.threaded}`);
          expect(state.cssWidth === PHONE.width && state.cssHeight === PHONE.height,
                 `canvas is ${state.cssWidth}x${state.cssHeight} CSS px, not the viewport`);
          expect(state.width * state.height <= 1600 * 900 && state.width > PHONE.width,
                 `render size ${state.width}x${state.height} not between CSS size and the pixel cap`);
          expect(Math.abs(state.width / state.height - PHONE.width / PHONE.height) < 0.01, 'render size lost the aspect');
          expect(state.touchAction === 'none', `touch-action is ${state.touchAction}`);
          expect(!state.loadingShown, 'loading bar still shown after start');
          await page.screenshot({ path: join(artifacts, `${options.app}-${build.kind}.png`) });
          await page.close();
        });
      }

      await check('first touch resumes audio; hiding the tab calls the pause hook', async () => {
        const lines = [];
        const page = await phonePage(browser, lines);
        await page.goto(`${builds[0].server.url}?app=${options.app}`, { waitUntil: 'load' });
        await waitForLine(lines, /vox smoke/, PROGRAM_TIMEOUT_MS);
        // A context made by the program, suspended as a phone's browser holds it until a gesture.
        const before = await page.evaluate(async () => {
          self.testAudio = new AudioContext();
          await self.testAudio.suspend();
          self.pauses = [];
          self.Demolition.onPause((hidden) => self.pauses.push(hidden));
          return self.testAudio.state;
        });
        expect(before === 'suspended', `audio context is ${before} before the touch`);
        await page.touchscreen.tap(195, 422);
        await page.waitForFunction(() => self.testAudio.state === 'running', { timeout: 5000 });
        const pauses = await page.evaluate(() => {
          for (const state of ['hidden', 'visible']) {
            Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
            document.dispatchEvent(new Event('visibilitychange'));
          }
          return self.pauses;
        });
        expect(JSON.stringify(pauses) === '[true,false]', `pause hook saw ${JSON.stringify(pauses)}`);
        await page.close();
      });

      await check('a browser without WebGL2 gets a message on the page', async () => {
        const lines = [];
        const page = await phonePage(browser, lines);
        await page.evaluateOnNewDocument(() => {
          const original = HTMLCanvasElement.prototype.getContext;
          HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
            return kind === 'webgl2' ? null : original.call(this, kind, ...rest);
          };
        });
        await page.goto(`${server.url}?app=${options.app}`, { waitUntil: 'load' });
        const shown = await page.evaluate(() => {
          const box = document.getElementById('error');
          return box.hidden ? '' : box.textContent;
        });
        expect(shown.includes('needs WebGL 2'), `error box: '${shown}'`);
        await page.close();
      });
    }
  } finally {
    await browser.close().catch(() => {});
    endStarted();
  }
  if (failures.length > 0) {
    console.log(`${failures.length} browser check(s) failed`);
    process.exit(1);
  }
  console.log('all browser checks passed');
}

main().catch((error) => {
  console.error(`run-tests: ${error.message}`);
  endStarted();
  process.exit(1);
});
