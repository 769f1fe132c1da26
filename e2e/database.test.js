// The library database as the first and second start leave it: the real
// interface start-up (sql:load, then the WAL journal) on a real SQLite file.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { test } from 'node:test';

import { interfaceStarted, makeProfile, requestClose, sqlite, startApp, windowNames } from './harness.js';

const SCHEMA = `SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name`;

async function startAndSettle(profile) {
  const app = await startApp(profile);
  const failure = await interfaceStarted(app.driver);
  return { app, failure };
}

test('the first start creates the library; a second start applies nothing and changes nothing', { timeout: 120000 }, async () => {
  const profile = await makeProfile();
  try {
    const database = path.join(profile.dataFolder, 'stelvane-prompter.db');
    assert.equal(existsSync(profile.dataFolder), false);

    const first = await startAndSettle(profile);
    // A failed check must still end the application, or the file never finishes.
    try {
      await checkFirstStart(first, database);
    } finally {
      await first.app.quit();
    }
    const afterFirst = await sqlite(database, '.dump');

    const second = await startAndSettle(profile);
    await second.app.quit();
    assert.equal(second.failure, null);
    assert.equal(await sqlite(database, '.dump'), afterFirst);
  } finally {
    await profile.dispose();
  }
});

async function checkFirstStart(first, database) {
  assert.equal(first.failure, null);
  assert.equal(existsSync(database), true);
  assert.equal((await sqlite(database, 'PRAGMA journal_mode')).trim(), 'wal');
  assert.equal(
    await sqlite(database, SCHEMA),
    [
      'index|idx_scripts_list',
      'index|idx_versions_script',
      'table|_migrations',
      'table|folders',
      'table|script_tags',
      'table|scripts',
      'table|scripts_search',
      'table|scripts_search_config',
      'table|scripts_search_data',
      'table|scripts_search_docsize',
      'table|scripts_search_idx',
      'table|scripts_search_pending',
      'table|settings',
      'table|tags',
      'table|versions',
      'trigger|scripts_search_delete',
      'trigger|scripts_search_insert',
      'trigger|scripts_search_update',
      'trigger|versions_keep_50',
      '',
    ].join('\n'),
  );
  assert.equal(
    await sqlite(database, 'SELECT version, description, success, length(checksum) > 0 FROM _migrations'),
    '1|init|1|1\n2|search index|1|1\n3|search index pending|1|1\n',
  );
}

test('a data folder that is not writable gives the error screen, not a crash', { timeout: 120000 }, async () => {
  const profile = await makeProfile();
  try {
    // A file where the data folder should be: the folder cannot be created.
    const { writeFile } = await import('node:fs/promises');
    await writeFile(profile.dataFolder, 'not a folder');
    const { app, failure } = await startAndSettle(profile);
    try {
      assert.match(failure ?? '', /^Stelvane Prompter couldn't startYour scripts are safe\. Please restart the app\. Details: .+/);
      assert.deepEqual(await app.invoke('app:version'), { ok: true, value: '1.1.0' });
    } finally {
      await app.quit();
    }
  } finally {
    await profile.dispose();
  }
});

test('a relative XDG_DATA_HOME is ignored: the library lives in the default data folder', { timeout: 120000 }, async () => {
  const profile = await makeProfile();
  try {
    profile.env.XDG_DATA_HOME = 'relative/data';
    const defaultFolder = path.join(profile.env.HOME, '.local', 'share', path.basename(profile.dataFolder));
    const { app, failure } = await startAndSettle(profile);
    try {
      assert.equal(failure, null);
      assert.deepEqual(await app.invoke('sql:select', { db: 'sqlite:stelvane-prompter.db', query: 'SELECT 1 AS one', values: [] }), {
        ok: true,
        value: [{ one: 1 }],
      });
    } finally {
      await app.quit();
    }
    assert.equal(existsSync(path.join(defaultFolder, 'stelvane-prompter.db')), true);
    assert.equal(existsSync(profile.dataFolder), false);
  } finally {
    await profile.dispose();
  }
});

test('when the system names no data folder the program starts and its error screen says why', { timeout: 120000 }, async () => {
  const profile = await makeProfile();
  try {
    // Neither an absolute XDG_DATA_HOME nor an absolute home folder.
    profile.env.XDG_DATA_HOME = '';
    profile.env.HOME = 'relative/home';
    const { app, failure } = await startAndSettle(profile);
    try {
      assert.equal(failure, "Stelvane Prompter couldn't startYour scripts are safe. Please restart the app. Details: no data folder");
      for (const [cmd, args] of [
        ['sql:load', { db: 'sqlite:stelvane-prompter.db' }],
        ['crash_set_enabled', { enabled: true }],
        ['unsaved_list', {}],
      ]) {
        assert.deepEqual(await app.invoke(cmd, args), { ok: false, error: 'no data folder' }, cmd);
      }
      assert.deepEqual(await app.invoke('app:version'), { ok: true, value: '1.1.0' });
    } finally {
      await app.quit();
    }
  } finally {
    await profile.dispose();
  }
});

test('a query that never ends neither keeps the program alive after its window closes nor blocks the next start', { timeout: 120000 }, async () => {
  const profile = await makeProfile();
  try {
    const first = await startAndSettle(profile);
    try {
      assert.equal(first.failure, null);
      const { driver } = first.app;
      await driver.executeScript(`
        window.__SHELL__.invoke('sql:select', {
          db: 'sqlite:stelvane-prompter.db',
          query: 'WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c',
          values: [],
        });`);
      // It runs: a later query waits behind it.
      const later = await driver.executeAsyncScript(`
        const done = arguments[0];
        const answer = window.__SHELL__.invoke('sql:select', { db: 'sqlite:stelvane-prompter.db', query: 'SELECT 1', values: [] });
        Promise.race([answer.then(() => 'answered', () => 'failed'), new Promise((resolve) => setTimeout(() => resolve('waiting'), 1500))]).then(done);`);
      assert.equal(later, 'waiting');

      assert.ok(first.app.applicationPid());
      await requestClose(profile, 'Stelvane Prompter');
      for (let i = 0; i < 150 && first.app.applicationPid(); i += 1) await sleep(100);
      assert.equal(first.app.applicationPid(), null, 'the program ended within 15 s of its window closing');
    } finally {
      // A program that did not end would hold up the driver's quit: end it first.
      const left = first.app.applicationPid();
      if (left) process.kill(left, 'SIGKILL');
      await first.app.quit();
    }

    const second = await startAndSettle(profile);
    try {
      assert.equal(second.failure, null);
      assert.ok((await windowNames(profile)).includes('Stelvane Prompter'));
      assert.deepEqual(await second.app.invoke('sql:select', { db: 'sqlite:stelvane-prompter.db', query: 'SELECT 1 AS one', values: [] }), {
        ok: true,
        value: [{ one: 1 }],
      });
    } finally {
      await second.app.quit();
    }
  } finally {
    await profile.dispose();
  }
});
