// Scrolling a 20,000-word script at 140 wpm for 60 s in the real web engine,
// through the running application: how many display frames came more than
// 20 ms after the one before (requestAnimationFrame timestamps), and the
// script time each frame's callbacks took (performance marks around them).
// Printed against the targets, never asserted. A 500-word script scrolled
// the same way is printed beside it: what the machine and the web engine
// give when the script's length plays no part.
import { setTimeout as sleep } from 'node:timers/promises';

import { makeProfile } from '../e2e/harness.js';
import { By, Key, chord, execute, press, row, startLibrary } from '../e2e/library.js';

const WORDS = 20_000;
const BASELINE_WORDS = 500;
const BASELINE_MS = 15_000;
const WPM = 140;
const RUN_MS = 60_000;
const LATE_FRAME_MS = 20;
const SCRIPT_BUDGET_MS = 1;

/** Exactly `count` words in paragraphs of 84 under a heading each. */
function body(count) {
  const sentence = 'The presenter reads this line aloud while the text moves up past the band.'.split(' ');
  const paragraphs = [];
  for (let start = 0, part = 1; start < count; start += 84, part += 1) {
    const words = Array.from({ length: Math.min(84, count - start) }, (_, k) => sentence[(start + k) % sentence.length]);
    paragraphs.push(`## Part ${part}\n\n${words.join(' ')}`);
  }
  return paragraphs.join('\n\n');
}

// Installed before the prompter opens: every frame callback is timed between
// two performance marks, and each frame's timestamp is kept.
const INSTALL_PROBE = `
  window.__frames = { stamps: [], script: [] };
  const original = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => original((stamp) => {
    performance.mark('frame-start');
    callback(stamp);
    performance.mark('frame-end');
    const measure = performance.measure('frame', 'frame-start', 'frame-end');
    window.__frames.stamps.push(stamp);
    window.__frames.script.push(measure.duration);
    performance.clearMarks();
    performance.clearMeasures();
  });`;

function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)];
}

/** Scrolls a script of `words` words for `runMs` in a fresh application; answers the frame figures. */
async function scroll(words, runMs) {
  const profile = await makeProfile();
  const appearance = JSON.stringify({ countdownSec: 0, fullscreen: false, hideFromScreenShare: false });
  const app = await startLibrary(profile, { 'ui.language': 'en', 'prompter.appearance': appearance });
  try {
    const { driver } = app;
    await execute(
      app,
      "INSERT INTO scripts (id, title, body, preset_json, search_text, created_at, updated_at, opened_at) VALUES ('bench-scroll', 'Long read', $1, $2, '', 1, 1, $3)",
      [body(words), JSON.stringify({ mode: 'steady', speedWpm: WPM }), Date.now()],
    );
    await driver.navigate().refresh();
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await (await row(driver, 'Long read')).click();
    await driver.executeScript(INSTALL_PROBE);
    await chord(driver, [Key.CONTROL], Key.ENTER);
    await driver.wait(
      async () => (await driver.executeScript(`return document.querySelectorAll('.prompter-text [data-w]').length`)) === words,
      60000,
    );
    await driver.findElement(By.css('.prompter-layer'));
    await sleep(3000);
    await press(driver, Key.SPACE);
    await driver.executeScript('window.__frames.stamps.length = 0; window.__frames.script.length = 0;');
    await sleep(runMs);
    const { stamps, script } = await driver.executeScript('return window.__frames');
    const gaps = stamps.slice(1).map((stamp, i) => stamp - stamps[i]);
    return { frames: stamps.length, gaps, script };
  } finally {
    await app.quit();
    await profile.dispose();
  }
}

const long = await scroll(WORDS, RUN_MS);
const baseline = await scroll(BASELINE_WORDS, BASELINE_MS);
const late = long.gaps.filter((gap) => gap > LATE_FRAME_MS).length;
const p95 = percentile(long.script, 0.95);
console.log(`prompter scrolling, ${WORDS.toLocaleString('en')} words at ${WPM} wpm for ${RUN_MS / 1000} s, ${long.frames} frames`);
console.log(
  `  frames more than ${LATE_FRAME_MS} ms after the one before: ${late} (target 0${late === 0 ? ': within' : ': OVER'}); median gap ${percentile(long.gaps, 0.5).toFixed(1)} ms, longest ${Math.max(...long.gaps).toFixed(1)} ms`,
);
console.log(
  `  script time per frame (the engine's clock counts whole milliseconds): mean ${(long.script.reduce((sum, ms) => sum + ms, 0) / long.script.length).toFixed(3)} ms, median ${percentile(long.script, 0.5).toFixed(3)} ms, 95th percentile ${p95.toFixed(3)} ms, worst ${Math.max(...long.script).toFixed(3)} ms (target ${SCRIPT_BUDGET_MS} ms: ${p95 <= SCRIPT_BUDGET_MS ? 'within' : 'OVER'})`,
);
console.log(
  `  beside it, ${BASELINE_WORDS} words for ${BASELINE_MS / 1000} s: ${baseline.frames} frames, median gap ${percentile(baseline.gaps, 0.5).toFixed(1)} ms, ${baseline.gaps.filter((gap) => gap > LATE_FRAME_MS).length} over ${LATE_FRAME_MS} ms`,
);
