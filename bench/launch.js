// How the benches start the application. With SP_BENCH_NICE set (a nice
// value such as -10; raising priority needs root), the application starts
// under `nice`, so it and the web processes it spawns run at that priority,
// and so does the virtual display it draws through (a frame waits for it):
// the closest this shared machine comes to a user's quiet desktop. Linux
// weighs nice values only within a session's scheduling group, so the bench
// must run in a session of its own (`setsid -w bash bench/editor.sh`), whose
// group then takes the same nice value.
import { execFileSync } from 'node:child_process';
import { mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

import { EXECUTABLE } from '../e2e/harness.js';

/**
 * The options for startApp/startLibrary, what to print about the priority,
 * `raiseDisplay()` to call once a profile (and so the display) exists, and
 * `dispose()` to remove what the launch needed.
 */
export async function benchLaunch() {
  const nice = process.env.SP_BENCH_NICE;
  if (nice === undefined || nice === '') {
    return { options: {}, label: 'plain priority', raiseDisplay: async () => {}, dispose: async () => {} };
  }
  if (!/^-?\d+$/.test(nice)) throw new Error(`SP_BENCH_NICE must be a whole number, not ${nice}`);
  await raiseOwnSession(nice);
  const folder = await mkdtemp(path.join(os.tmpdir(), 'sp-bench-'));
  const launcher = path.join(folder, 'launch-niced');
  await writeFile(launcher, `#!/bin/sh\nexec nice -n ${nice} '${EXECUTABLE}' "$@"\n`, { mode: 0o755 });
  return {
    options: { binary: launcher },
    label: `nice ${nice} (application, web processes and display)`,
    raiseDisplay: async () => {
      for (const pid of await childrenNamed('Xvfb')) await renice(pid, nice);
    },
    dispose: () => rm(folder, { recursive: true, force: true }),
  };
}

// The scheduling group of this bench's session, never of one it shares with anything else.
async function raiseOwnSession(nice) {
  const stat = await readFile('/proc/self/stat', 'latin1');
  const session = Number(/\) \S+ \d+ \d+ (\d+)/.exec(stat)[1]);
  if (session !== process.pid && session !== process.ppid) throw new Error('SP_BENCH_NICE needs the bench in a session of its own: run it under setsid -w');
  await writeFile('/proc/self/autogroup', nice);
}

// The processes of this bench (never anybody else's) by their program name.
async function childrenNamed(name) {
  const pids = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, 'latin1').catch(() => '');
    const match = /^\d+ \((.*)\) \S+ (\d+)/.exec(stat);
    if (match !== null && match[1] === name && Number(match[2]) === process.pid) pids.push(entry);
  }
  return pids;
}

// Every thread of the process: a nice value belongs to a thread on Linux.
async function renice(pid, nice) {
  const threads = await readdir(`/proc/${pid}/task`).catch(() => []);
  if (threads.length > 0) execFileSync('renice', ['-n', nice, '-p', ...threads], { stdio: 'ignore' });
}
