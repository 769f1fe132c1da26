// The main process's memory while idle: the interface painted, nothing open
// for five seconds. Resident size counts every page of the shared libraries it
// maps (WebKit, GTK, the GL stack) although other processes share them; the
// proportional size (each shared page split between the processes mapping it)
// is what this process costs the machine, and carries the budget.
import { readFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

import { interfaceStarted, makeProfile, startApp } from '../e2e/harness.js';

const BUDGET_MB = 60;
const IDLE_MS = 5000;

function rollup(pid) {
  const fields = {};
  for (const line of readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').split('\n')) {
    const match = /^(\w+):\s+(\d+) kB/.exec(line);
    if (match) fields[match[1]] = Number(match[2]) / 1024;
  }
  return fields;
}

const profile = await makeProfile();
const app = await startApp(profile);
try {
  await interfaceStarted(app.driver);
  await sleep(IDLE_MS);
  const memory = rollup(app.applicationPid());
  const own = memory.Private_Clean + memory.Private_Dirty;
  console.log(
    `main process idle: resident ${memory.Rss.toFixed(0)} MB ` +
      `(${memory.Shared_Clean.toFixed(0)} MB of it shared library pages), ` +
      `private ${own.toFixed(0)} MB, proportional ${memory.Pss.toFixed(0)} MB ` +
      `(budget ${BUDGET_MB} MB: ${memory.Pss <= BUDGET_MB ? 'within' : 'OVER'})`,
  );
} finally {
  await app.quit();
  await profile.dispose();
}
process.exit(0);
