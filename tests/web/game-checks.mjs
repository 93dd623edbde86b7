// Browser checks of the game itself (app=game): the first level drawn on a phone, read back from a
// screenshot. Called by run-tests.mjs with its harness (server, browser, check, expect, ...).
import { join } from 'node:path';

const LEVEL_TIMEOUT_MS = 90000;
const AUTOPLAY_TIMEOUT_MS = 180000;
const HOLD_TIMEOUT_MS = 30000;

/// Share of pixels that differ (by more than a little) between two screenshots inside a box given
/// in fractions of the screen.
async function changedShare(page, before, after, box) {
  return page.evaluate(async (a, b, box) => {
    const read = async (base64) => {
      const image = new Image();
      image.src = `data:image/png;base64,${base64}`;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const x0 = Math.floor(image.width * box.x0), y0 = Math.floor(image.height * box.y0);
      return context.getImageData(x0, y0, Math.floor(image.width * box.x1) - x0, Math.floor(image.height * box.y1) - y0).data;
    };
    const [p, q] = [await read(a), await read(b)];
    let changed = 0;
    for (let i = 0; i < p.length; i += 4) {
      if (Math.abs(p[i] - q[i]) + Math.abs(p[i + 1] - q[i + 1]) + Math.abs(p[i + 2] - q[i + 2]) > 60) ++changed;
    }
    return changed / (p.length / 4);
  }, before, after, box);
}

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

const HUD_BOMBS = { x0: 0.75, y0: 0.0, x1: 1.0, y1: 0.12 }; // the bomb count, top right
const STRUCTURE = { x0: 0.1, y0: 0.25, x1: 0.9, y1: 0.65 };

/// Waits until the level's structure is on the screen; returns the screenshot (base64).
async function waitForStructure(page, expect) {
  const end = Date.now() + LEVEL_TIMEOUT_MS;
  let share = 0;
  let png;
  while (Date.now() < end) {
    await new Promise((r) => setTimeout(r, 1000));
    png = await page.screenshot({ encoding: 'base64' });
    share = await structureShare(page, png);
    if (share > 0.05) break;
  }
  expect(share > 0.05, `the structure covers ${(100 * share).toFixed(1)}% of the middle of the screen (< 5%)`);
  return png;
}

export async function gameChecks({ browser, server, builds, check, expect, phonePage, waitForLine, artifacts, levels }) {
  const build = builds.find((b) => !b.threaded) ?? builds[0];
  await check(`${build.mode} game: a touch hold on the structure plants a bomb and the blast breaks it`, async () => {
    const lines = [];
    const page = await phonePage(browser, lines);
    await page.goto(`${server.url}?app=game${build.query}&scene=Level01`, { waitUntil: 'load' });
    const before = await waitForStructure(page, expect);
    // on the upper crate, held until the ring fills and the bomb goes in (a slow machine draws a
    // few frames a second, so the hold lasts until the count changes)
    await page.touchscreen.touchStart(120, 300);
    let counter = 0;
    for (const end = Date.now() + HOLD_TIMEOUT_MS; counter <= 0.005 && Date.now() < end;) {
      await new Promise((r) => setTimeout(r, 500));
      counter = await changedShare(page, before, await page.screenshot({ encoding: 'base64' }), HUD_BOMBS);
    }
    await page.touchscreen.touchEnd();
    expect(counter > 0.005, `the bomb count did not change (${(100 * counter).toFixed(2)}% of its pixels)`);
    let structure = 0;
    for (const end = Date.now() + HOLD_TIMEOUT_MS; structure <= 0.02 && Date.now() < end;) {
      await new Promise((r) => setTimeout(r, 1000));
      structure = await changedShare(page, before, await page.screenshot({ encoding: 'base64' }), STRUCTURE);
    }
    await page.screenshot({ path: join(artifacts, `game-blast-${build.kind}.png`) });
    expect(structure > 0.02, `the structure did not change (${(100 * structure).toFixed(2)}% of its pixels)`);
    await page.close();
  });

  for (const level of levels) {
    const scene = `Level${String(level).padStart(2, '0')}`;
    await check(`${build.mode} game: ?autoplay=1&level=${level} plays ${scene} to a win and prints the table`, async () => {
      const lines = [];
      const page = await phonePage(browser, lines);
      await page.goto(`${server.url}?app=game${build.query}&autoplay=1&level=${level}`, { waitUntil: 'load' });
      const summary = await waitForLine(lines, /^autoplay: \d+ of \d+ level\(s\) won/, AUTOPLAY_TIMEOUT_MS);
      expect(summary.startsWith('autoplay: 1 of 1 level(s) won'), summary);
      const row = lines.find((line) => new RegExp(`^\\s+${level}\\s+${scene}\\s`).test(line));
      expect(row && /\swon\s/.test(row), `table row: ${row}`);
      await page.close();
    });
  }

  for (const build of builds) {
    await check(`${build.mode} game draws Level01 on a phone`, async () => {
      const lines = [];
      const page = await phonePage(browser, lines);
      await page.goto(`${server.url}?app=game${build.query}&scene=Level01`, { waitUntil: 'load' });
      const picked = await page.evaluate(() => self.Demolition.build);
      expect(picked === `game-${build.kind}`, `the page picked ${picked}`);
      const end = Date.now() + LEVEL_TIMEOUT_MS;
      let share = 0;
      let png;
      while (Date.now() < end) {
        await new Promise((r) => setTimeout(r, 1000));
        png = await page.screenshot({ encoding: 'base64' });
        share = await structureShare(page, png);
        if (share > 0.05) break;
      }
      await page.screenshot({ path: join(artifacts, `game-level01-${build.kind}.png`) });
      const errors = lines.filter((line) => /pageerror|\[error\]|Aborted/.test(line));
      expect(errors.length === 0, `errors on the page: ${errors.join(' | ')}`);
      expect(share > 0.05, `the structure covers ${(100 * share).toFixed(1)}% of the middle of the screen (< 5%)`);
      await page.close();
    });
  }
}
