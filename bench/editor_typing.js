// Typing into a script in the real web engine, through the running
// application, at a normal length and at the longest a script may be: the
// time from each key to the frame that shows it, and how long the preview
// takes to catch up after the last key; and, for reference, the same keys
// typed into bare fields in the same window. Printed against the
// budgets, never asserted.
import { loadavg } from 'node:os';
import { setTimeout as sleep } from 'node:timers/promises';

import { makeProfile } from '../e2e/harness.js';
import { By, Key, chord, execute, longScriptBody, startLibrary } from '../e2e/library.js';
import { benchLaunch } from './launch.js';

const BODY_SIZES = [20_000, 2_000_000];
// A large library beside the script typed into: each save refreshes the list.
const LIBRARY_SCRIPTS = 5_000;
// Enough that the 95th percentile is the 20th slowest key, not the 8th: a key or
// two that meet the machine busy elsewhere no longer move it by whole milliseconds.
const KEYS = 400;
// Frames timed with nothing to draw (within the driver's 20 s script limit).
const IDLE_FRAMES = 150;
const KEY_GAP_MS = 60;
const KEY_TO_PAINT_BUDGET_MS = 16;
const PREVIEW_BUDGET_MS = 500;

// Key-to-paint: from the key event's time to just after the next frame. It
// includes the wait for the display's next frame (up to one refresh), so the
// same measure is first taken with nothing to draw, and each key's frame is
// timed on its own.
// Stalls: gaps between animation frames. What ran inside each is told by
// the command channel's request events (their size, and how long the
// channel took to pass each on) and the jobs posted to workers.
const INSTALL_PROBE = `
  window.__keyToPaint = [];
  window.__keyFrames = [];
  window.__stalls = [];
  window.__happenings = [];
  // Calls back with the time from \`start\` to just after the next frame, and that frame's own length.
  window.__untilPainted = (start, done) => requestAnimationFrame(() => {
    const frameStart = performance.now();
    const channel = new MessageChannel();
    channel.port1.onmessage = () => done(performance.now() - start, performance.now() - frameStart);
    channel.port2.postMessage(null);
  });
  document.addEventListener('keydown', (event) => {
    window.__untilPainted(event.timeStamp, (toPaint, frame) => {
      window.__keyToPaint.push(toPaint);
      window.__keyFrames.push(frame);
    });
  }, true);
  // The same measure from moments with nothing to draw: what any page pays
  // to wait for the display's next frame and draw it.
  window.__idle = (count, done) => {
    const toPaint = [];
    const frames = [];
    const next = () => window.__untilPainted(performance.now(), (took, frame) => {
      toPaint.push(took);
      frames.push(frame);
      if (toPaint.length === count) done({ toPaint, frames });
      else setTimeout(next, 40 + Math.random() * 40);
    });
    next();
  };
  let requestStart = 0;
  document.addEventListener('stelvane-channel-request', () => { requestStart = performance.now(); }, true);
  document.addEventListener('stelvane-channel-request', (event) => {
    const took = performance.now() - requestStart;
    const command = /"cmd":"([^"]*)"/.exec(event.detail.slice(0, 200))?.[1] ?? 'poll';
    window.__happenings.push({ what: command + ' of ' + Math.round(event.detail.length / 1000) + ' k characters', at: requestStart, took });
  });
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    const start = performance.now();
    post.call(this, message, ...rest);
    window.__happenings.push({ what: 'worker job ' + (message?.job?.kind ?? '?'), at: start, took: performance.now() - start });
  };
  let lastFrame = performance.now();
  const frame = (now) => {
    if (now - lastFrame > 50) window.__stalls.push({ from: lastFrame, to: now });
    lastFrame = now;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);`;

// The preview has caught up when its last paragraph ends with the last key.
const AWAIT_PREVIEW = `
  const done = arguments[arguments.length - 1];
  const check = () => {
    const last = document.querySelector('.editor-body__preview .preview-group:last-child > .preview-paragraph:last-child');
    if (last && last.textContent.endsWith('Z')) done(performance.now()); else requestAnimationFrame(check);
  };
  check();`;

function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)];
}

// The longest stall while typing, and the worst few with what began inside each.
function printStalls(stalls, happenings) {
  const worst = [...stalls].sort((a, b) => b.length - a.length).slice(0, 4);
  console.log(`  longest main-thread stall while typing ${(worst[0]?.length ?? 0).toFixed(0)} ms (${stalls.length} frames over 50 ms)`);
  for (const stall of worst) {
    const inside = happenings
      .filter((happening) => happening.at >= stall.from && happening.at <= stall.to && !happening.what.startsWith('worker job change'))
      .map((happening) => `${happening.what} (${happening.took.toFixed(0)} ms)`);
    console.log(`    stall ${stall.length.toFixed(0)} ms: ${inside.join(', ') || 'no command or worker job'}`);
  }
}

async function typeKeys(driver, last) {
  for (let i = 0; i < KEYS; i += 1) {
    await driver.actions().sendKeys(i === KEYS - 1 ? last : 'q').perform();
    await sleep(KEY_GAP_MS);
  }
}

// The same keys typed into bare fields on an otherwise empty page in the
// same window: what the web engine and the display need to show a typed
// character, whatever the application does. A one-line input, and an
// editable block of 20,000 characters (the kind of element the script's
// field is built on).
const BARE_FIELDS = [
  { label: 'a bare text field', make: "document.createElement('input')" },
  {
    label: 'a bare editable block of 20,000 characters',
    make: `Object.assign(document.createElement('div'), { contentEditable: 'true', textContent: 'word '.repeat(4000) })`,
  },
];

async function measureBareField(launch, field) {
  const profile = await makeProfile();
  await launch.raiseDisplay();
  const app = await startLibrary(profile, { 'ui.language': 'en' }, launch.options);
  try {
    const { driver } = app;
    await driver.executeScript(INSTALL_PROBE);
    await driver.executeScript(`
      const field = ${field.make};
      field.style.cssText = 'width: 40rem; height: 30rem; overflow: auto; white-space: pre-wrap';
      document.body.replaceChildren(field);
      field.focus();
      getSelection().collapse(field, field.childNodes.length);`);
    await sleep(1000);
    await driver.executeScript('window.__keyToPaint.length = 0; window.__keyFrames.length = 0');
    await typeKeys(driver, 'q');
    const times = await driver.executeScript('return window.__keyToPaint');
    const frames = await driver.executeScript('return window.__keyFrames');
    console.log(`${field.label} on an empty page, ${times.length} keys, ${launch.label} (load average ${load()})`);
    console.log(
      `  key-to-paint median ${percentile(times, 0.5).toFixed(1)} ms, 95th percentile ${percentile(times, 0.95).toFixed(1)} ms; ` +
        `the key's frame takes ${percentile(frames, 0.5).toFixed(1)} / ${percentile(frames, 0.95).toFixed(1)} ms to draw`,
    );
  } finally {
    await app.quit();
    await profile.dispose();
  }
}

// The script's search text as the library stores it (folded title and body), so the row is
// one the editor could have written and its first save can send only what changed.
const searchTextOf = (title, body) => `${title}\n${body}`.normalize('NFD').replace(/\p{M}+/gu, '').toLowerCase();

// The machine is shared: each figure is printed with the load it was taken under.
const load = () => loadavg().map((value) => value.toFixed(1)).join(' ');

// Scripts of about 300 words each, changed over the last weeks, so the list shows dates and relative times.
const FILL_LIBRARY = `
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $1)
  INSERT INTO scripts (id, title, body, search_text, created_at, updated_at, opened_at)
  SELECT 'bench-' || i, 'Talk ' || i, 'Opening remarks for talk ' || i || '. ' || replace(hex(zeroblob(300)), '00', 'word '), '', 1, $2 - i * 600000, 0 FROM n`;

async function measure(chars, launch, libraryScripts = 0) {
  const loadBefore = load();
  const profile = await makeProfile();
  await launch.raiseDisplay();
  const app = await startLibrary(profile, { 'ui.language': 'en', 'ui.editorView': 'split' }, launch.options);
  try {
    const { driver } = app;
    await execute(app, 'UPDATE scripts SET opened_at = 0');
    if (libraryScripts > 0) await execute(app, FILL_LIBRARY, [libraryScripts, Date.now()]);
    await execute(
      app,
      "INSERT INTO scripts (id, title, body, search_text, created_at, updated_at, opened_at) VALUES ('bench-long', 'Long', $1, $2, 1, 1, $3)",
      [longScriptBody(chars), searchTextOf('Long', longScriptBody(chars)), Date.now()],
    );
    await driver.navigate().refresh();
    await driver.wait(
      async () =>
        driver.executeScript(
          `return document.querySelector('.editor-header__title')?.value === 'Long' && document.querySelector('.editor-body__field') !== null`,
        ),
      60000,
    );
    await driver.executeScript(INSTALL_PROBE);
    await sleep(2000);
    const idle = await driver.executeAsyncScript('window.__idle(arguments[0], arguments[arguments.length - 1])', IDLE_FRAMES);
    await (await driver.findElement(By.css('.editor-body__field'))).click();
    await chord(driver, [Key.CONTROL], Key.END);
    await sleep(1000);
    await driver.executeScript('window.__keyToPaint.length = 0; window.__keyFrames.length = 0; window.__stalls.length = 0; window.__happenings.length = 0');

    await typeKeys(driver, 'Z');
    const lastKeyAt = await driver.executeScript('return performance.now()');
    const caughtUpAt = await driver.executeAsyncScript(AWAIT_PREVIEW);
    const times = await driver.executeScript('return window.__keyToPaint');
    const keyFrames = await driver.executeScript('return window.__keyFrames');
    const stalls = await driver.executeScript(
      'return window.__stalls.filter((stall) => stall.from <= arguments[0]).map((stall) => ({ ...stall, length: stall.to - stall.from }))',
      lastKeyAt,
    );
    const happenings = await driver.executeScript('return window.__happenings');

    const p95 = percentile(times, 0.95);
    const catchUp = caughtUpAt - lastKeyAt;
    const library = libraryScripts > 0 ? `, ${libraryScripts.toLocaleString('en')} other scripts in the library` : '';
    console.log(`editor typing, ${chars.toLocaleString('en')}-character body${library}, ${times.length} keys, ${launch.label} (load average ${loadBefore} before, ${load()} after)`);
    console.log(
      `  key-to-paint median ${percentile(times, 0.5).toFixed(1)} ms, 95th percentile ${p95.toFixed(1)} ms, worst ${Math.max(...times).toFixed(1)} ms (budget ${KEY_TO_PAINT_BUDGET_MS} ms for 95 %: ${p95 <= KEY_TO_PAINT_BUDGET_MS ? 'within' : 'OVER'})`,
    );
    console.log(
      `  with nothing to draw, the same measure: median ${percentile(idle.toPaint, 0.5).toFixed(1)} ms, 95th percentile ${percentile(idle.toPaint, 0.95).toFixed(1)} ms ` +
        `(the wait for the display's next frame; the key's frame takes ${percentile(keyFrames, 0.5).toFixed(1)} / ${percentile(keyFrames, 0.95).toFixed(1)} ms ` +
        `to draw against ${percentile(idle.frames, 0.5).toFixed(1)} / ${percentile(idle.frames, 0.95).toFixed(1)} ms for an unchanged one)`,
    );
    printStalls(stalls, happenings);
    console.log(
      `  preview caught up ${catchUp.toFixed(0)} ms after the last key (budget ${PREVIEW_BUDGET_MS} ms: ${catchUp <= PREVIEW_BUDGET_MS ? 'within' : 'OVER'})`,
    );
  } finally {
    await app.quit();
    await profile.dispose();
  }
}

const launch = await benchLaunch();
try {
  for (const chars of BODY_SIZES) await measure(chars, launch);
  await measure(BODY_SIZES[0], launch, LIBRARY_SCRIPTS);
  for (const field of BARE_FIELDS) await measureBareField(launch, field);
} finally {
  await launch.dispose();
}
