// Start-up time (process start to the interface's first paint) over fresh
// profiles, and the cost of one sql:select round trip through
// window.__SHELL__, measured inside the page over many calls.
import { readdirSync, readFileSync } from 'node:fs';

import { interfaceStarted, makeProfile, startApp } from '../e2e/harness.js';

const STARTS = 5;
const ROUND_TRIPS = 2000;
const FIRST_PAINT_BUDGET_MS = 1000;
const ROUND_TRIP_BUDGET_MS = 2;

// When the process began, in ms since the epoch, from /proc (clock ticks since boot).
function processStartEpochMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const startTicks = Number(fields[19]);
  const uptimeMs = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]) * 1000;
  const bootEpochMs = Date.now() - uptimeMs;
  return bootEpochMs + (startTicks * 1000) / 100;  // USER_HZ is 100 on Linux
}

function applicationPid(profile) {
  for (const pid of readdirPids()) {
    try {
      const environ = readFileSync(`/proc/${pid}/environ`, 'latin1');
      const command = readFileSync(`/proc/${pid}/cmdline`, 'latin1');
      if (environ.includes(`XDG_RUNTIME_DIR=${profile.env.XDG_RUNTIME_DIR}\0`) && command.includes('stelvane-prompter')) {
        return pid;
      }
    } catch {
      // gone, or not ours
    }
  }
  throw new Error('the application process was not found');
}

function readdirPids() {
  return readdirSync('/proc').filter((entry) => /^\d+$/.test(entry));
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)], worst: sorted[sorted.length - 1] };
}

async function firstPaintMs() {
  const profile = await makeProfile();
  const app = await startApp(profile);
  try {
    const pid = applicationPid(profile);
    // WebKitGTK lists 'paint' entries but records none; the document's load
    // end stands in for it then (the first frame paints right after it).
    const painted = await app.driver.wait(
      () =>
        app.driver.executeScript(`
          const paint = performance.getEntriesByType('paint')[0];
          if (paint) return { at: performance.timeOrigin + paint.startTime, by: 'paint timing' };
          const load = performance.getEntriesByType('navigation')[0];
          return load && load.loadEventEnd > 0 ? { at: performance.timeOrigin + load.loadEventEnd, by: 'load event end' } : null;`),
      20000,
    );
    return { ms: painted.at - processStartEpochMs(pid), by: painted.by };
  } finally {
    await app.quit();
    await profile.dispose();
  }
}

async function roundTripMs() {
  const profile = await makeProfile();
  const app = await startApp(profile);
  try {
    await interfaceStarted(app.driver);
    return await app.driver.executeAsyncScript(
      `const [count, done] = arguments;
       const shell = window.__SHELL__;
       const db = 'sqlite:stelvane-prompter.db';
       (async () => {
         await shell.invoke('sql:load', { db });
         const args = { db, query: 'SELECT $1 AS one', values: [1] };
         for (let i = 0; i < 50; i += 1) await shell.invoke('sql:select', args);
         const started = performance.now();
         for (let i = 0; i < count; i += 1) await shell.invoke('sql:select', args);
         done((performance.now() - started) / count);
       })().catch((error) => done('failed: ' + error));`,
      ROUND_TRIPS,
    );
  } finally {
    await app.quit();
    await profile.dispose();
  }
}

const paints = [];
for (let i = 0; i < STARTS; i += 1) paints.push(await firstPaintMs());
const { median, worst } = summary(paints.map((paint) => paint.ms));
console.log(
  `start-up to first paint (${paints[0].by}) over ${STARTS} fresh starts: ` +
    `median ${median.toFixed(0)} ms, worst ${worst.toFixed(0)} ms` +
    ` (budget ${FIRST_PAINT_BUDGET_MS} ms: ${worst <= FIRST_PAINT_BUDGET_MS ? 'within' : 'OVER'})`,
);
const roundTrip = await roundTripMs();
if (typeof roundTrip !== 'number') {
  console.log(`sql:select round trip: ${roundTrip}`);
} else {
  console.log(
    `sql:select round trip through the bridge, mean of ${ROUND_TRIPS}: ${roundTrip.toFixed(3)} ms` +
      ` (budget ${ROUND_TRIP_BUDGET_MS} ms: ${roundTrip < ROUND_TRIP_BUDGET_MS ? 'within' : 'OVER'})`,
  );
}
process.exit(0);
