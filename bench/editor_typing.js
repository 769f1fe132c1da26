// Typing into a script in the real web engine, through the running
// application, at a normal length and at the longest a script may be: the
// time from each key to the frame that shows it, and how long the preview
// takes to catch up after the last key. Printed against the budgets, never
// asserted.
import { setTimeout as sleep } from 'node:timers/promises';

import { makeProfile } from '../e2e/harness.js';
import { By, Key, chord, execute, longScriptBody, startLibrary } from '../e2e/library.js';

const BODY_SIZES = [20_000, 2_000_000];
const KEYS = 150;
const KEY_GAP_MS = 60;
const KEY_TO_PAINT_BUDGET_MS = 16;
const PREVIEW_BUDGET_MS = 500;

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

// The preview has caught up when its last paragraph ends with the last key.
const AWAIT_PREVIEW = `
  const done = arguments[arguments.length - 1];
  const check = () => {
    const last = document.querySelector('.editor-body__preview .preview-paragraph:last-child');
    if (last && last.textContent.endsWith('Z')) done(performance.now()); else requestAnimationFrame(check);
  };
  check();`;

function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)];
}

async function measure(chars) {
  const profile = await makeProfile();
  const app = await startLibrary(profile, { 'ui.language': 'en', 'ui.editorView': 'split' });
  try {
    const { driver } = app;
    await execute(app, 'UPDATE scripts SET opened_at = 0');
    await execute(
      app,
      "INSERT INTO scripts (id, title, body, search_text, created_at, updated_at, opened_at) VALUES ('bench-long', 'Long', $1, '', 1, 1, $2)",
      [longScriptBody(chars), Date.now()],
    );
    await driver.navigate().refresh();
    await driver.wait(
      async () =>
        driver.executeScript(
          `return document.querySelector('.editor-header__title')?.value === 'Long' && document.querySelector('.editor-body__field') !== null`,
        ),
      60000,
    );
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
    const caughtUpAt = await driver.executeAsyncScript(AWAIT_PREVIEW);
    const times = await driver.executeScript('return window.__keyToPaint');

    const p95 = percentile(times, 0.95);
    const catchUp = caughtUpAt - lastKeyAt;
    console.log(`editor typing, ${chars.toLocaleString('en')}-character body, ${times.length} keys`);
    console.log(
      `  key-to-paint median ${percentile(times, 0.5).toFixed(1)} ms, 95th percentile ${p95.toFixed(1)} ms, worst ${Math.max(...times).toFixed(1)} ms (budget ${KEY_TO_PAINT_BUDGET_MS} ms for 95 %: ${p95 <= KEY_TO_PAINT_BUDGET_MS ? 'within' : 'OVER'})`,
    );
    console.log(
      `  preview caught up ${catchUp.toFixed(0)} ms after the last key (budget ${PREVIEW_BUDGET_MS} ms: ${catchUp <= PREVIEW_BUDGET_MS ? 'within' : 'OVER'})`,
    );
  } finally {
    await app.quit();
    await profile.dispose();
  }
}

for (const chars of BODY_SIZES) await measure(chars);
