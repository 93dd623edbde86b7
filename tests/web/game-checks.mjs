// Browser checks of the game itself (app=game) on a phone page: Level01 drawn by every build there is
// (read back from a screenshot, which is kept), a touch hold that plants a bomb whose blast removes
// cells (the game's own console lines say so), sound that starts once a touch lets the page play it,
// and the machine player winning levels, the coins of the first win still in the purse after a
// reload. Called by run-tests.mjs with its harness.
import { join } from 'node:path';

const LEVEL_TIMEOUT_MS = 90000;
const HOLD_TIMEOUT_MS = 60000; // the ring fills by frames, and a slow machine draws few of them
const BLAST_TIMEOUT_MS = 60000;
const STORE_TIMEOUT_MS = 20000;

/// Share of the screenshot's middle (the structure's place) taken by the crates' warm browns, reds
/// and oranges: the sky is blue and the ground green, so before the level draws this is about 0.
async function structureShare(page, png) {
  return page.evaluate(async (base64) => {
    const image = new Image();
    image.src = `data:image/png;base64,${base64}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const x0 = Math.floor(image.width * 0.1), x1 = Math.floor(image.width * 0.9);
    const y0 = Math.floor(image.height * 0.25), y1 = Math.floor(image.height * 0.65);
    const pixels = context.getImageData(x0, y0, x1 - x0, y1 - y0).data;
    let warm = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      const [r, g, b] = [pixels[i], pixels[i + 1], pixels[i + 2]];
      if (r > g + 20 && r > b + 50) ++warm;
    }
    return warm / (pixels.length / 4);
  }, png);
}

/// Waits until the level's structure is on the screen (or the time is up); the screenshot goes to
/// `artifact`. Fails when the structure never showed.
async function waitForStructure(page, expect, artifact) {
  const end = Date.now() + LEVEL_TIMEOUT_MS;
  let share = 0;
  while (Date.now() < end) {
    await new Promise((r) => setTimeout(r, 1000));
    share = await structureShare(page, await page.screenshot({ encoding: 'base64' }));
    if (share > 0.05) break;
  }
  await page.screenshot({ path: artifact });
  expect(share > 0.05, `the structure covers ${(100 * share).toFixed(1)}% of the middle of the screen (< 5%)`);
}

const errorsIn = (lines) => lines.filter((line) => /pageerror|\[error\]|Aborted/.test(line));
const PURSE_LINE = /purse: (\d+) coins stored/;

/// The purse as the browser's storage holds it: the settings file in the IndexedDB database behind
/// the game's /data folder. Null while nothing was written there.
async function storedPurse(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const open = indexedDB.open('/data');
        open.onerror = () => resolve(null);
        open.onsuccess = () => {
          const db = open.result;
          const done = (value) => {
            db.close();
            resolve(value);
          };
          if (!db.objectStoreNames.contains('FILE_DATA')) return done(null);
          const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/data/voxel-demolition/settings.json');
          get.onerror = () => done(null);
          get.onsuccess = () => {
            const contents = get.result?.contents;
            const match = contents && /"playerGem":(\d+)/.exec(new TextDecoder().decode(contents));
            done(match ? Number(match[1]) : null);
          };
        };
      }),
  );
}

export async function gameChecks({ browser, builds, check, expect, phonePage, waitForLine, artifacts, levels,
                                   levelTimeoutMs }) {
  for (const build of builds) {
    const served = build.threaded ? 'served cross-origin isolated' : 'served without isolation headers';
    await check(`${build.mode} game draws Level01 on a phone (${served})`, async () => {
      const lines = [];
      const page = await phonePage(browser, lines);
      await page.goto(`${build.server.url}?app=game&scene=Level01`, { waitUntil: 'load' });
      const picked = await page.evaluate(() => ({ build: self.Demolition.build, isolated: self.crossOriginIsolated }));
      expect(picked.build === `game-${build.kind}`, `the page picked ${picked.build}`);
      expect(picked.isolated === build.threaded, `crossOriginIsolated is ${picked.isolated}`);
      await waitForStructure(page, expect, join(artifacts, `game-level01-${build.kind}.png`));
      const errors = errorsIn(lines);
      expect(errors.length === 0, `errors on the page: ${errors.join(' | ')}`);
      await page.close();
    });
  }

  const build = builds.find((b) => !b.threaded) ?? builds[0];
  await check(`${build.mode} game: a touch hold on the structure plants a bomb and its blast removes cells`, async () => {
    const lines = [];
    const page = await phonePage(browser, lines);
    await page.goto(`${build.server.url}?app=game&scene=Level01`, { waitUntil: 'load' });
    await waitForStructure(page, expect, join(artifacts, `game-hold-${build.kind}.png`));
    // On the upper crate, held until the ring fills and the bomb goes in (a slow machine draws a few
    // frames a second, so the hold lasts until the game says it planted).
    await page.touchscreen.touchStart(120, 300);
    try {
      await waitForLine(lines, /bomb planted at \(.*\) on .*, \d+ left/, HOLD_TIMEOUT_MS);
    } finally {
      await page.touchscreen.touchEnd();
    }
    const reached = await waitForLine(lines, /blast at \(.*\) reached [1-9]\d* voxel object/, BLAST_TIMEOUT_MS);
    // One line for each voxel object the blast reached, once its destruction has run.
    const objects = Number(/reached (\d+)/.exec(reached)[1]);
    const removedLines = () => lines.filter((line) => /blast at \(.*\) removed \d+ cells/.test(line));
    for (const end = Date.now() + BLAST_TIMEOUT_MS; removedLines().length < objects && Date.now() < end;)
      await new Promise((r) => setTimeout(r, 100));
    await page.screenshot({ path: join(artifacts, `game-blast-${build.kind}.png`) });
    const removed = removedLines();
    expect(removed.length === objects, `${removed.length} of ${objects} objects reached said what they lost`);
    const cells = removed.reduce((sum, line) => sum + Number(/removed (\d+) cells/.exec(line)[1]), 0);
    expect(cells > 0, `the blast removed nothing: ${removed.join(' | ')}`);
    const errors = errorsIn(lines);
    expect(errors.length === 0, `errors on the page: ${errors.join(' | ')}`);
    await page.close();
  });

  await check(`${build.mode} game: its first sound starts, and the page's audio runs after the first touch`, async () => {
    const lines = [];
    const page = await phonePage(browser, lines);
    // Every audio context starts suspended, as a phone's browser holds it until a gesture (headless
    // Chromium lets it run at once).
    await page.evaluateOnNewDocument(() => {
      const Original = self.AudioContext;
      self.testAudioContexts = [];
      self.AudioContext = function (...args) {
        const context = new Original(...args);
        context.suspend();
        self.testAudioContexts.push(context);
        return context;
      };
      self.AudioContext.prototype = Original.prototype;
    });
    await page.goto(`${build.server.url}?app=game`, { waitUntil: 'load' });
    await waitForLine(lines, /audio: the first sound plays \(/, LEVEL_TIMEOUT_MS);
    const audio = () => self.testAudioContexts.map((context) => ({ state: context.state, time: context.currentTime }));
    const before = await page.evaluate(audio);
    expect(before.length > 0 && before.every((context) => context.state === 'suspended'),
           `audio before any touch: ${JSON.stringify(before)}`);
    await page.touchscreen.tap(20, 830); // a corner of the menu with no button
    await page.waitForFunction(() => self.testAudioContexts.every((context) => context.state === 'running'),
                               { timeout: 10000 });
    const t0 = (await page.evaluate(audio))[0].time;
    await new Promise((r) => setTimeout(r, 500));
    const t1 = (await page.evaluate(audio))[0].time;
    expect(t1 > t0, `the audio clock stands still after the touch (${t0} s, then ${t1} s)`);
    const errors = errorsIn(lines);
    expect(errors.length === 0, `errors on the page: ${errors.join(' | ')}`);
    await page.close();
  });

  const rows = [];
  for (const [index, level] of levels.entries()) {
    const scene = `Level${String(level).padStart(2, '0')}`;
    const purse = index === 0 ? '; its coins are in the purse after a reload' : '';
    await check(`${build.mode} game: ?autoplay=1&level=${level} plays ${scene} to a win${purse}`, async () => {
      const lines = [];
      const page = await phonePage(browser, lines);
      await page.goto(`${build.server.url}?app=game&autoplay=1&level=${level}&stats=1`, { waitUntil: 'load' });
      const summary = await waitForLine(lines, /^autoplay: \d+ of \d+ level\(s\) won/, levelTimeoutMs);
      const row = lines.find((line) => new RegExp(`^\\s+${level}\\s+${scene}\\s`).test(line));
      rows.push(row ?? `${String(level).padStart(5)}  ${scene}  (no row)`);
      expect(summary.startsWith('autoplay: 1 of 1 level(s) won'), summary);
      expect(row && /\swon\s/.test(row), `table row: ${row}`);
      if (index === 0) {
        // The purse the game read at start, plus what the win paid, is what the storage must hold.
        const before = Number(PURSE_LINE.exec(await waitForLine(lines, PURSE_LINE, 1000))[1]);
        const stats = await waitForLine(lines, /^stats: bombs planted .*coins won \d+/, 10000);
        const coins = Number(/coins won (\d+)/.exec(stats)[1]);
        expect(coins > 0, `the win paid no coins: ${stats}`);
        let stored = null;
        for (const end = Date.now() + STORE_TIMEOUT_MS; stored !== before + coins && Date.now() < end;) {
          await new Promise((r) => setTimeout(r, 250));
          stored = await storedPurse(page);
        }
        expect(stored === before + coins, `the browser's storage holds a purse of ${stored}, not ${before} + ${coins}`);
        const reloaded = [];
        page.removeAllListeners('console');
        page.on('console', (message) => reloaded.push(message.text()));
        await page.goto(`${build.server.url}?app=game`, { waitUntil: 'load' });
        const read = Number(PURSE_LINE.exec(await waitForLine(reloaded, PURSE_LINE, LEVEL_TIMEOUT_MS))[1]);
        expect(read === before + coins, `after the reload the purse is ${read}, not ${before + coins}`);
      }
      const errors = errorsIn(lines);
      expect(errors.length === 0, `errors on the page: ${errors.join(' | ')}`);
      await page.close();
    });
  }
  if (rows.length > 0) {
    console.log('level  scene            result   bombs   seconds  attempts');
    for (const row of rows) console.log(row);
    const won = rows.filter((row) => /\swon\s/.test(row)).length;
    console.log(`browser autoplay: ${won} of ${rows.length} level(s) won`);
  }
}
