// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeShell, type ShellCall as Call } from './testing/fakeShell';

async function freshModules() {
  vi.resetModules();
  return {
    bridge: await import('./bridge'),
    database: await import('./database'),
  };
}

afterEach(() => {
  delete window.__SHELL__;
});

describe('outside the desktop shell', () => {
  it('refuses to open the database with the start-up message', async () => {
    const { database } = await freshModules();
    await expect(database.openDatabase()).rejects.toThrow(
      'Stelvane Prompter must run inside the desktop app.',
    );
    await expect(database.attachDatabase()).rejects.toThrow('must run inside the desktop app');
  });

  it('answers the stated fallbacks for events and labels', async () => {
    const { bridge } = await freshModules();
    expect(bridge.isDesktopShell()).toBe(false);
    expect(bridge.windowLabel()).toBeNull();
    const unlisten = await bridge.listen('voice-update', () => {});
    expect(() => unlisten()).not.toThrow();
    await expect(bridge.emit('overlay-closed')).resolves.toBeUndefined();
  });
});

describe('the command and event map', () => {
  // Outside the shell every command rejects, so these run; the compiler is
  // what this checks: each marked call must fail to type-check.
  it('lets the compiler refuse unknown names and wrong fields', async () => {
    const { bridge } = await freshModules();
    const calls = [
      // @ts-expect-error a misspelt command
      bridge.invoke('voice_sek', { word: 1 }),
      // @ts-expect-error a wrong field name
      bridge.invoke('voice_seek', { wrd: 1 }),
      // @ts-expect-error a required argument record left out
      bridge.invoke('export_scripts'),
      // @ts-expect-error an extension the core refuses
      bridge.invoke('export_scripts', { dir: '/tmp', ext: 'TXT', files: [] }),
      bridge.invoke('window:close'),
      bridge.invoke('crash_pending'),
    ];
    for (const call of calls) await expect(call).rejects.toThrow('must run inside the desktop app');

    const answers: Promise<unknown>[] = [
      // @ts-expect-error an unknown event
      bridge.listen('voice-updates', () => {}),
      // @ts-expect-error a payload field that does not exist
      bridge.listen('voice-update', (update) => update.index),
      // @ts-expect-error an event whose payload is required
      bridge.emit('voice-error'),
      bridge.emit('overlay-closed'),
    ];
    await Promise.all(answers);
  });
});

describe('openDatabase', () => {
  let calls: Call[];
  beforeEach(() => {
    calls = installFakeShell(({ cmd }) => (cmd === 'sql:select' ? [{ journal_mode: 'wal' }] : null));
  });

  it('sends parameters in order and passes answers through', async () => {
    const { database } = await freshModules();
    const db = await database.openDatabase();
    await db.execute('UPDATE scripts SET title = $2 WHERE id = $1', ['a', null]);
    expect(calls.at(-1)).toEqual({
      cmd: 'sql:execute',
      args: { db: 'sqlite:stelvane-prompter.db', query: 'UPDATE scripts SET title = $2 WHERE id = $1', values: ['a', null] },
    });
  });

  it('sends a batch as one command, each statement with its values', async () => {
    const { database } = await freshModules();
    const db = await database.openDatabase();
    await db.batch([
      { query: 'DELETE FROM script_tags WHERE script_id = $1', values: ['a'] },
      { query: 'DELETE FROM scripts WHERE deleted_at IS NOT NULL' },
    ]);
    expect(calls.at(-1)).toEqual({
      cmd: 'sql:batch',
      args: {
        db: 'sqlite:stelvane-prompter.db',
        statements: [
          { query: 'DELETE FROM script_tags WHERE script_id = $1', values: ['a'] },
          { query: 'DELETE FROM scripts WHERE deleted_at IS NOT NULL', values: [] },
        ],
      },
    });
  });

  it('attaches to an already loaded database without loading it again', async () => {
    const { database } = await freshModules();
    const db = await database.attachDatabase();
    await db.select('SELECT 1');
    expect(calls.map((c) => c.cmd)).toEqual(['sql:select']);
  });
});

describe('failures', () => {
  it('turn the core failure text into an Error and let a later open try again', async () => {
    let loads = 0;
    installFakeShell(({ cmd }) => {
      if (cmd === 'sql:load' && ++loads === 1) throw 'file is not a database';
      return [];
    });
    const { database } = await freshModules();
    await expect(database.openDatabase()).rejects.toThrow(new Error('file is not a database'));
    await expect(database.openDatabase()).resolves.toBeDefined();
    expect(loads).toBe(2);
  });
});
