// Typing into a 2,000,000-character script in the real web engine, through
// the running application: the time from each key to the frame that shows
// it, and how long the preview takes to catch up after the last key.
// Printed against the budgets, never asserted.
import { setTimeout as sleep } from 'node:timers/promises';

import { makeProfile } from '../e2e/harness.js';
import { By, Key, chord, execute, startLibrary } from '../e2e/library.js';

const BODY_CHARS = 2_000_000;
const KEYS = 150;
const KEY_GAP_MS = 60;
const KEY_TO_PAINT_BUDGET_MS = 16;
const PREVIEW_BUDGET_MS = 500;

function longBody() {
  const paragraph = 'The quick brown fox jumps over the lazy dog while the presenter reads on. ';
  const sections = [];
  let length = 0;
  for (let n = 1; length < BODY_CHARS; n += 1) {
    const part = `## Part ${n}\n\n${paragraph.repeat(40)}\n\n`;
    sections.push(part);
    length += part.length;
  }
  return sections.join('').slice(0, BODY_CHARS);
}

// Key-to-paint: from the key event's time to just after the next frame.
const INSTALL_PROBE = `
  window.__keyToPaint = [];
  document.addEventListener('keydown', (event) => {
    const start = event.timeStamp;
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => window.__keyToPaint.push(performance.now() - start);
      channel.port2.postMessage(null);
    });
  }, true);`;

// What the web engine alone spends laying out the text field after one
// inserted character, for bodies of these lengths (median of a few edits),
// so the figures above can be read against it.
const FIELD_LAYOUT_SIZES = [200_000, 2_000_000];
const FIELD_LAYOUT = `
  const field = document.querySelector('.editor-body__field');
  const full = field.value;
  const figures = ${JSON.stringify(FIELD_LAYOUT_SIZES)}.map((chars) => {
    field.value = full.slice(0, chars);
    void field.scrollHeight;
    const times = [];
    for (let i = 0; i < 5; i += 1) {
      const start = performance.now();
      field.setRangeText('q', field.value.length, field.value.length, 'end');
      void field.scrollHeight;
      times.push(performance.now() - start);
    }
    return times.sort((a, b) => a - b)[2];
  });
  field.value = full;
  return figures;`;

function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)];
}

const profile = await makeProfile();
const app = await startLibrary(profile, { 'ui.language': 'en', 'ui.editorView': 'split' });
try {
  const { driver } = app;
  const body = longBody();
  await execute(app, 'UPDATE scripts SET opened_at = 0');
  await execute(
    app,
    "INSERT INTO scripts (id, title, body, search_text, created_at, updated_at, opened_at) VALUES ('bench-long', 'Long', $1, '', 1, 1, $2)",
    [body, Date.now()],
  );
  await driver.navigate().refresh();
  await driver.wait(async () => (await driver.executeScript(`return document.querySelector('.editor-body__field')?.value.length ?? 0`)) === body.length, 60000);
  await sleep(2000);
  await driver.executeScript(INSTALL_PROBE);
  await (await driver.findElement(By.css('.editor-body__field'))).click();
  await chord(driver, [Key.CONTROL], Key.END);
  await sleep(1000);
  await driver.executeScript('window.__keyToPaint.length = 0');

  for (let i = 0; i < KEYS; i += 1) {
    await driver.actions().sendKeys(i === KEYS - 1 ? 'Z' : 'q').perform();
    await sleep(KEY_GAP_MS);
  }
  const lastKeyAt = await driver.executeScript('return performance.now()');
  // The preview has caught up when its last paragraph ends with the last key.
  const caughtUpAt = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const check = () => {
      const last = document.querySelector('.editor-body__preview .preview-paragraph:last-child');
      if (last && last.textContent.endsWith('Z')) done(performance.now()); else requestAnimationFrame(check);
    };
    check();`);
  const times = await driver.executeScript('return window.__keyToPaint');
  const fieldLayout = await driver.executeScript(FIELD_LAYOUT);

  const p95 = percentile(times, 0.95);
  const catchUp = caughtUpAt - lastKeyAt;
  console.log(`editor typing, ${BODY_CHARS.toLocaleString('en')}-character body, ${times.length} keys`);
  console.log(`  key-to-paint median ${percentile(times, 0.5).toFixed(1)} ms, 95th percentile ${p95.toFixed(1)} ms, worst ${Math.max(...times).toFixed(1)} ms (budget ${KEY_TO_PAINT_BUDGET_MS} ms for 95 %: ${p95 <= KEY_TO_PAINT_BUDGET_MS ? 'within' : 'OVER'})`);
  console.log(`  preview caught up ${catchUp.toFixed(0)} ms after the last key (budget ${PREVIEW_BUDGET_MS} ms: ${catchUp <= PREVIEW_BUDGET_MS ? 'within' : 'OVER'})`);
  console.log(
    `  the field's own relayout after one inserted character (no script involved): ${FIELD_LAYOUT_SIZES.map((chars, i) => `${fieldLayout[i].toFixed(0)} ms at ${chars.toLocaleString('en')} characters`).join(', ')}`,
  );
} finally {
  await app.quit();
  await profile.dispose();
}
