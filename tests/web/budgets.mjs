#!/usr/bin/env node
// The browser build's budgets, measured on this machine and printed, each with its goal and "met" or
// "not met" (figures, not a pass/fail test: scripts/web-budgets.sh builds what they need and runs this):
//   transfer  gzip -9 bytes of wasm + JS + data for the first level, per build         goal <= 4 MB
//   playable  navigation to Level01 playable under 20 Mbit/s down, 40 ms latency, no cache  goal <= 3 s
//             (playable: the console line "stats: level load Level01", printed at the end of the
//             first frame in which every voxel object of the level shows its mesh with its collider)
//   frames    game side of a frame (the frame less its render and present sections) p99 on Level12
//             with the machine player, browser vs native (--stats)                     goal <= 2x native
//   benches   VOX read, model-to-grid and mesh build (read_mesh_bench) under node vs native,
//             cold (first use in a fresh process) and warm                             goal <= 2x native
// A measurement that cannot run says why, and the others go on. --screenshot FILE keeps the phone
// page of the first playable run (single-threaded), downscaled to CSS pixels, as a PNG.
//   node tests/web/budgets.mjs [--only transfer,playable,frames,benches] [--runs N] [--screenshot FILE]
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { serve } from '../../scripts/serve-web.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '..', '..');
const MB = 1e6;
const BUILDS = [
  { kind: 'st', name: 'single-threaded', dist: join(repo, 'build-web-st', 'dist'), tree: join(repo, 'build-web-st') },
  { kind: 'mt', name: 'threaded', dist: join(repo, 'build-web', 'dist'), tree: join(repo, 'build-web') },
];
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const NETWORK = { offline: false, latency: 40, downloadThroughput: (20e6 / 8), uploadThroughput: (10e6 / 8) };
const FIXED_DT = '0.0166667';
const FRAMES_LEVEL = 12;
const PLAYABLE_TIMEOUT_MS = 60000;
const AUTOPLAY_TIMEOUT_MS = 900000;

function parseArgs(argv) {
  const options = { only: new Set(['transfer', 'playable', 'frames', 'benches']), runs: 3, screenshot: null };
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--only') {
      options.only = new Set((argv[++i] ?? '').split(',').filter(Boolean));
      for (const name of options.only) {
        if (!['transfer', 'playable', 'frames', 'benches'].includes(name)) usage(`unknown measurement '${name}'`);
      }
    } else if (argv[i] === '--screenshot') {
      options.screenshot = resolve(argv[++i] ?? usage('--screenshot needs a file'));
    } else if (argv[i] === '--runs') {
      options.runs = Number(argv[++i]);
      if (!Number.isInteger(options.runs) || options.runs < 1 || options.runs > 50) usage('--runs takes 1 to 50');
    } else {
      usage(`unknown argument '${argv[i]}'`);
    }
  }
  return options;
}
function usage(message) {
  console.error(`budgets: ${message}`);
  console.error('usage: node tests/web/budgets.mjs [--only transfer,playable,frames,benches] [--runs N] [--screenshot FILE]');
  process.exit(2);
}

const verdicts = [];
/// `missed`: what part of the figure missed its goal, where it has parts.
function verdict(label, figure, goal, met, missed = '') {
  verdicts.push({ label, figure, goal, met });
  console.log(`  ${label}: ${figure} (goal ${goal}): ${met ? 'met' : `not met${missed ? ` (${missed})` : ''}`}`);
}
function cannot(label, why) {
  verdicts.push({ label, figure: 'not measured', goal: '', met: null, why });
  console.log(`  ${label}: not measured: ${why}`);
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length % 2 ? sorted[(sorted.length - 1) / 2] : (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
};
const mb = (bytes) => `${(bytes / MB).toFixed(2)} MB`;

// --- processes: every one started here is ended by its pid ---------------------------------------
const started = new Set();
process.on('exit', () => {
  for (const pid of started) {
    try {
      process.kill(pid, 'SIGTERM');
    } catch {
      // already gone
    }
  }
});
/// Runs a program to its end; resolves with its output and status (never rejects).
function run(command, args, { timeoutMs = 600000, cwd = repo } = {}) {
  return new Promise((resolvePromise) => {
    const child = spawn(command, args, { cwd, stdio: ['ignore', 'pipe', 'pipe'] });
    started.add(child.pid);
    let out = '';
    let err = '';
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.stdout.on('data', (chunk) => (out += chunk));
    child.stderr.on('data', (chunk) => (err += chunk));
    child.on('error', (error) => {
      clearTimeout(timer);
      started.delete(child.pid);
      resolvePromise({ status: -1, out, err: `${err}${error.message}` });
    });
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      started.delete(child.pid);
      resolvePromise({ status: signal ? `${signal}${signal === 'SIGKILL' ? ' (timed out)' : ''}` : status, out, err });
    });
  });
}
const lastLines = (text, n = 3) => text.trim().split('\n').slice(-n).join(' | ');

// --- the browser ------------------------------------------------------------------------------------
let browserPromise;
async function browser() {
  if (!browserPromise) {
    browserPromise = (async () => {
      const { default: puppeteer } = await import('puppeteer-core');
      const launched = await puppeteer.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        protocolTimeout: AUTOPLAY_TIMEOUT_MS,
        args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
               '--no-default-browser-check'],
      });
      const pid = launched.process()?.pid;
      if (pid) started.add(pid);
      return launched;
    })();
  }
  return browserPromise;
}
async function closeBrowser() {
  if (!browserPromise) return;
  const launched = await browserPromise.catch(() => null);
  const pid = launched?.process()?.pid;
  await launched?.close().catch(() => {});
  if (pid) started.delete(pid);
}

/// Serves `dist` (gzip on, as a static host set up for it) on a free 127.0.0.1 port, in this process.
async function serveDist(dist) {
  const server = await serve({ folder: dist, host: '127.0.0.1', port: 0, gzip: true });
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

/// A page whose console lines are kept with the time (ms since navigation) each was printed.
async function openPage(viewport) {
  const page = await (await browser()).newPage();
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(() => {
    self.timedLines = [];
    const log = console.log;
    console.log = function (...args) {
      self.timedLines.push([performance.now(), args.map(String).join(' ')]);
      return log.apply(this, args);
    };
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // the browser's own resource messages are left to the response check (it asks for a favicon)
  page.on('console', (message) => {
    if (message.type() === 'error' && !message.text().startsWith('Failed to load resource')) errors.push(message.text());
  });
  page.on('response', (response) => {
    if (response.status() >= 400 && !response.url().endsWith('/favicon.ico')) {
      errors.push(`${response.url()}: HTTP ${response.status()}`);
    }
  });
  return { page, errors };
}
async function waitForLine(page, errors, pattern, timeoutMs) {
  const start = Date.now();
  const end = start + timeoutMs;
  let shown = start;
  for (;;) {
    const lines = await page.evaluate(() => self.timedLines);
    const found = lines.find(([, text]) => pattern.test(text));
    if (found) return { at: found[0], line: found[1], lines };
    if (process.stderr.isTTY && Date.now() - shown > 30000) { // a long wait shows where the page is
      shown = Date.now();
      process.stderr.write(`    ... ${Math.round((shown - start) / 1000)} s: ${lines.at(-1)?.[1] ?? 'no console line yet'}\n`);
    }
    if (errors.length > 0) throw new Error(`the page failed: ${errors.slice(0, 2).join(' | ')}`);
    if (Date.now() > end) {
      throw new Error(`no console line ${pattern} within ${timeoutMs / 1000} s (last: ${lines.slice(-2).map((l) => l[1]).join(' | ')})`);
    }
    await new Promise((r) => setTimeout(r, 200));
  }
}

// --- a. transfer -----------------------------------------------------------------------------------
function transferFiles(build) {
  const files = [`game-${build.kind}.wasm`, `game-${build.kind}.js`, `game-${build.kind}.data`];
  if (build.kind === 'mt') files.push('game-mt.worker.js');
  return files;
}
function measureTransfer() {
  console.log('\nTransfer for the first level (gzip -9; 1 MB = 10^6 bytes; the page files loader.js, index.html, page.css apart)');
  for (const build of BUILDS) {
    const label = `transfer, ${build.name} (game-${build.kind}.*)`;
    const missing = transferFiles(build).filter((file) => !existsSync(join(build.dist, file)));
    if (missing.length > 0) {
      cannot(label, `${missing.join(', ')} not in ${build.dist} (scripts/build-web.sh --game${build.kind === 'st' ? ' --st' : ''})`);
      continue;
    }
    let total = 0;
    const parts = [];
    for (const file of transferFiles(build)) {
      const bytes = readFileSync(join(build.dist, file));
      const packed = gzipSync(bytes, { level: 9 }).length;
      total += packed;
      parts.push(`${file} ${mb(bytes.length)} -> ${mb(packed)}`);
    }
    let page = 0;
    for (const file of ['loader.js', 'index.html', 'page.css']) {
      if (existsSync(join(build.dist, file))) page += gzipSync(readFileSync(join(build.dist, file)), { level: 9 }).length;
    }
    console.log(`    ${parts.join(', ')}; page files ${(page / 1e3).toFixed(1)} kB`);
    verdict(label, mb(total), '<= 4 MB', total <= 4 * MB);
  }
}

// --- b. first level playable -------------------------------------------------------------------------
async function measurePlayable(runs, screenshot) {
  console.log(`\nFirst level playable after navigation (?scene=Level01&stats=1, phone page 390x844 DPR 3,` +
              ` 20 Mbit/s down, 40 ms latency, cache disabled, served gzip; median of ${runs})`);
  for (const build of BUILDS) {
    const label = `Level01 playable, ${build.name}`;
    if (!existsSync(join(build.dist, `game-${build.kind}.js`))) {
      cannot(label, `no game-${build.kind}.js in ${build.dist}`);
      continue;
    }
    let served;
    try {
      served = await serveDist(build.dist);
      const times = [];
      const downloads = [];
      for (let i = 0; i < runs; ++i) {
        const { page, errors } = await openPage(PHONE);
        const cdp = await page.createCDPSession();
        await cdp.send('Network.enable');
        await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
        await cdp.send('Network.emulateNetworkConditions', NETWORK);
        await page.goto(`${served.url}?scene=Level01&stats=1${build.kind === 'st' ? '&threads=0' : ''}`, { waitUntil: 'load' });
        const found = await waitForLine(page, errors, /^stats: level load Level01: /, PLAYABLE_TIMEOUT_MS);
        const picked = await page.evaluate(() => self.Demolition.build);
        if (picked !== `game-${build.kind}`) throw new Error(`the page loaded ${picked}`);
        // when each of the program's files was asked for and had arrived, and what it took on the wire
        const files = await page.evaluate(() => performance.getEntriesByType('resource')
          .filter((entry) => /game-\w\w\.(wasm|data|js)$/.test(entry.name))
          .map((entry) => ({ name: entry.name.replace(/.*\//, ''), start: entry.startTime, end: entry.responseEnd,
                             wire: entry.encodedBodySize })));
        const arrived = Math.max(...files.map((file) => file.end));
        const spans = files.map((f) => `${f.name} ${(f.start / 1000).toFixed(2)}-${(f.end / 1000).toFixed(2)} s ` +
                                       `(${mb(f.wire)})`);
        if (screenshot && i === 0 && build.kind === 'st') {
          await new Promise((r) => setTimeout(r, 1500)); // the first frames after the level stands
          await page.screenshot({ path: screenshot, clip: { x: 0, y: 0, width: PHONE.width, height: PHONE.height,
                                                            scale: 1 / PHONE.deviceScaleFactor } });
          console.log(`    screenshot: ${screenshot}`);
        }
        times.push(found.at);
        downloads.push(arrived);
        console.log(`    run ${i + 1}: downloads done at ${(arrived / 1000).toFixed(2)} s, playable at ` +
                    `${(found.at / 1000).toFixed(2)} s (${found.line.replace(/^stats: /, '')}); ${spans.join(', ')}`);
        await cdp.detach().catch(() => {});
        await page.close();
      }
      verdict(label, `${(median(times) / 1000).toFixed(2)} s (downloads ${(median(downloads) / 1000).toFixed(2)} s)`,
              '<= 3 s', median(times) <= 3000);
    } catch (error) {
      cannot(label, error.message);
    } finally {
      served?.server.close();
    }
  }
}

// --- c. game-side frame time on Level12 with the machine player ----------------------------------------
/// The frame figures of a --stats report: whole frames and their game side, in ms.
function frameFigures(text) {
  const frames = /stats: after \d+ start-up frames, (\d+) frames: frame ms p50 ([\d.]+) p99 ([\d.]+) max ([\d.]+)/.exec(text);
  const game = /stats: game side \(frame less render and present\): ms p50 ([\d.]+) p99 ([\d.]+) max ([\d.]+)/.exec(text);
  const row = /^\s+\d+\s+Level\d+\s+(won|lost)\s.*$/m.exec(text); // result, bombs, seconds, attempts
  if (!frames || !game) return null;
  return { count: Number(frames[1]), frameP50: Number(frames[2]), frameP99: Number(frames[3]), p50: Number(game[1]),
           p99: Number(game[2]), max: Number(game[3]),
           result: row ? `bot: ${row[0].trim().replace(/\s+/g, ' ')}` : 'no autoplay table' };
}
const describeFrames = (f) => `${f.count} frames, game side p50 ${f.p50.toFixed(2)} p99 ${f.p99.toFixed(2)} max ` +
  `${f.max.toFixed(2)} ms; whole frame p50 ${f.frameP50.toFixed(2)} p99 ${f.frameP99.toFixed(2)} ms; ${f.result}`;

async function measureFrames() {
  const scene = `Level${String(FRAMES_LEVEL).padStart(2, '0')}`;
  console.log(`\nGame-side frame time on ${scene} (Cathedral, 128^3) with the machine player, 540x960, fixed dt ` +
              `${FIXED_DT} s on both sides (the same simulation per frame), --stats`);
  const native = join(repo, 'build', 'bin', 'demolition');
  let nativeFigures = null;
  if (!existsSync(native)) {
    cannot('native frames', `no ${native} (cmake --build build)`);
  } else {
    // stored settings from nothing, as a page of a fresh origin has them
    const dataDir = mkdtempSync(join(tmpdir(), 'budgets-data-'));
    const args = ['--headless', '--mute', '--autoplay', '--level', String(FRAMES_LEVEL), '--stats', '--dt', FIXED_DT,
                  '--workers', '4', '--size', '540x960'];
    const result = await run(native, [...args, '--data-dir', dataDir], { timeoutMs: AUTOPLAY_TIMEOUT_MS });
    rmSync(dataDir, { recursive: true, force: true });
    nativeFigures = frameFigures(result.out);
    if (nativeFigures) console.log(`    native (demolition ${args.join(' ')}): ${describeFrames(nativeFigures)}`);
    else cannot('native frames', `no frame figures (exit ${result.status}): ${lastLines(result.err || result.out)}`);
  }
  for (const build of BUILDS) {
    const label = `${scene} game-side p99, ${build.name} vs native`;
    if (!existsSync(join(build.dist, `game-${build.kind}.js`))) {
      cannot(label, `no game-${build.kind}.js in ${build.dist}`);
      continue;
    }
    let served;
    try {
      served = await serveDist(build.dist);
      const { page, errors } = await openPage({ width: 540, height: 960, deviceScaleFactor: 1 });
      const t0 = Date.now();
      await page.goto(`${served.url}?autoplay=1&level=${FRAMES_LEVEL}&stats=1&mute=1&dt=${FIXED_DT}` +
                      `${build.kind === 'st' ? '&threads=0' : ''}`, { waitUntil: 'load' });
      const found = await waitForLine(page, errors, /^autoplay: \d+ of \d+ level\(s\) won/, AUTOPLAY_TIMEOUT_MS);
      const figures = frameFigures(found.lines.map(([, text]) => text).join('\n'));
      await page.close();
      if (!figures) throw new Error('no frame figures on the console');
      console.log(`    ${build.name} (?autoplay=1&level=${FRAMES_LEVEL}&stats=1&mute=1&dt=${FIXED_DT}, ` +
                  `${Math.round((Date.now() - t0) / 1000)} s): ${describeFrames(figures)}`);
      if (!nativeFigures) cannot(label, 'no native figure to compare with');
      else verdict(label, `${figures.p99.toFixed(2)} ms vs ${nativeFigures.p99.toFixed(2)} ms: ` +
                   `${(figures.p99 / nativeFigures.p99).toFixed(2)}x`, '<= 2x', figures.p99 <= 2 * nativeFigures.p99);
    } catch (error) {
      cannot(label, error.message);
    } finally {
      served?.server.close();
    }
  }
}

// --- d. VOX read and mesh build ---------------------------------------------------------------------------
/// node flags that compile and optimise every wasm function before the program starts.
const EAGER_WASM_COMPILE = ['--no-wasm-lazy-compilation', '--no-liftoff'];
/// Runs one measurement of read_mesh_bench in `runs` fresh processes: medians of first use and of warm.
async function benchFigures(command, prefix, name, runs) {
  const first = [];
  const warm = [];
  for (let i = 0; i < runs; ++i) {
    const result = await run(command, [...prefix, name], { timeoutMs: 300000 });
    const match = new RegExp(`^${name.replace(/[/.]/g, '\\$&')} first ([\\d.]+) ms warm ([\\d.]+) ms$`, 'm').exec(result.out);
    if (!match) throw new Error(`exit ${result.status}: ${lastLines(result.err || result.out)}`);
    first.push(Number(match[1]));
    warm.push(Number(match[2]));
  }
  return { cold: median(first), warm: median(warm) };
}

async function measureBenches(runs) {
  console.log(`\nVOX read, model-to-grid and mesh build (read_mesh_bench, 4 job workers; cold: median of ${runs} fresh ` +
              'processes, first use; warm: median of 9 more runs in each, then over the processes); run from the project root');
  const targets = [{ name: 'native', command: join(repo, 'build', 'bin', 'read_mesh_bench'), prefix: [] }];
  for (const build of BUILDS) {
    targets.push({ name: `node ${build.kind}`, build, command: process.execPath,
                   prefix: ['--no-experimental-fetch', join(build.tree, 'bin', 'read_mesh_bench.js')] });
  }
  const usable = [];
  for (const target of targets) {
    const file = target.build ? target.prefix[1] : target.command;
    if (!existsSync(file)) {
      cannot(`read_mesh_bench, ${target.name}`, `no ${file} (scripts/web-budgets.sh builds it)`);
      continue;
    }
    const listed = await run(target.command, [...target.prefix, '--list'], { timeoutMs: 120000 });
    if (listed.status !== 0) {
      cannot(`read_mesh_bench, ${target.name}`, `--list: exit ${listed.status}: ${lastLines(listed.err || listed.out)}`);
      continue;
    }
    target.names = listed.out.trim().split('\n');
    usable.push(target);
  }
  const native = usable.find((t) => t.name === 'native');
  if (!native) return;
  for (const name of native.names) {
    let base;
    try {
      base = await benchFigures(native.command, native.prefix, name, runs);
    } catch (error) {
      cannot(`${name}, native`, error.message);
      continue;
    }
    console.log(`    ${name}: native cold ${base.cold.toFixed(2)} ms, warm ${base.warm.toFixed(2)} ms`);
    for (const target of usable) {
      if (target === native) continue;
      const label = `${name}, ${target.build.name} vs native`;
      if (!target.names.includes(name)) {
        cannot(label, `${target.name} has no such measurement`);
        continue;
      }
      try {
        const f = await benchFigures(target.command, target.prefix, name, runs);
        const coldRatio = f.cold / base.cold;
        const warmRatio = f.warm / base.warm;
        const missed = [coldRatio > 2 ? 'cold' : '', warmRatio > 2 ? 'warm' : ''].filter(Boolean).join(', ');
        verdict(label, `cold ${f.cold.toFixed(2)} ms (${coldRatio.toFixed(2)}x), warm ${f.warm.toFixed(2)} ms ` +
                `(${warmRatio.toFixed(2)}x)`, '<= 2x', !missed, missed);
        // V8 compiles a wasm function when it is first called, so a first use also times the
        // compiler: the same run with every function compiled (and optimised) up front tells the
        // code's own share apart.
        const eager = await benchFigures(target.command, [...EAGER_WASM_COMPILE, ...target.prefix], name, runs);
        console.log(`      compiled up front: cold ${eager.cold.toFixed(2)} ms (${(eager.cold / base.cold).toFixed(2)}x), ` +
                    `warm ${eager.warm.toFixed(2)} ms (${(eager.warm / base.warm).toFixed(2)}x)`);
      } catch (error) {
        cannot(label, error.message);
      }
    }
  }
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  console.log(`Browser budgets on this machine (${new Date().toISOString()})`);
  try {
    if (options.only.has('transfer')) measureTransfer();
    if (options.only.has('playable')) await measurePlayable(options.runs, options.screenshot);
    if (options.only.has('frames')) await measureFrames();
    if (options.only.has('benches')) await measureBenches(options.runs);
  } finally {
    await closeBrowser();
  }
  const measured = verdicts.filter((v) => v.met !== null);
  const notMet = measured.filter((v) => !v.met);
  console.log(`\nSummary: ${measured.length - notMet.length} met, ${notMet.length} not met, ` +
              `${verdicts.length - measured.length} not measured`);
  for (const v of notMet) console.log(`  not met: ${v.label}: ${v.figure} (goal ${v.goal})`);
  for (const v of verdicts.filter((x) => x.met === null)) console.log(`  not measured: ${v.label}: ${v.why}`);
}

main().catch((error) => {
  console.error(`budgets: ${error.stack || error.message}`);
  process.exit(1);
});
