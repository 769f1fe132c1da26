import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getScript, insertScript, insertVersion, listScripts, saveScriptText } from '../../db';
import { versionTexts } from '../../db/testing/versionTexts';
import { buildSearchText } from '../../db/search';
import { openTestDatabase, type TestDatabase } from '../../db/testing/sqliteConnection';
import type { DatabaseConnection } from '../../shell/database';
import { editBody } from './testing/bodyEdit';
import { openEditorSession, type EditorSession, type SaveStatus, type ScriptText } from './editorSession';

const MINUTE = 60_000;

let test: TestDatabase;
/** The repository's connection; `locked` makes every call fail as a locked file does. */
let db: DatabaseConnection;
let locked: boolean;
let calls: number;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_000_000);
  test = openTestDatabase();
  locked = false;
  calls = 0;
  const inner = test.connection;
  const guard = <A extends unknown[], R>(op: (...args: A) => Promise<R>) =>
    async (...args: A): Promise<R> => {
      calls += 1;
      if (locked) throw new Error('database is locked');
      return op(...args);
    };
  db = {
    execute: guard(inner.execute),
    select: guard(inner.select) as DatabaseConnection['select'],
    batch: guard(inner.batch),
  };
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  test.close();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

interface Opened {
  id: string;
  session: EditorSession;
  statuses: SaveStatus[];
  saved: () => number;
}

/** The texts the session kept aside for the next start. */
let kept: ScriptText[];

async function open(body = 'Hello', trashed = false, scriptId?: string): Promise<Opened> {
  const id = scriptId ?? (await insertScript(test.connection, { title: 'Talk', body }));
  const statuses: SaveStatus[] = [];
  let saved = 0;
  kept = [];
  const session = openEditorSession({
    db,
    scriptId: id,
    initial: { title: 'Talk', body },
    trashed,
    onStatus: (status) => statuses.push(status),
    onSaved: () => (saved += 1),
    keepUnsaved: async (text) => {
      kept.push(text);
    },
  });
  await vi.advanceTimersByTimeAsync(0); // the latest version is read
  return { id, session, statuses, saved: () => saved };
}

async function stored(id: string) {
  return (await getScript(test.connection, id))?.body;
}

async function versions(id: string) {
  return versionTexts(test.connection, id);
}

describe('editor session: saving', () => {
  it('writes the text 400 ms after the last edit and says so', async () => {
    const { id, session, statuses, saved } = await open();
    editBody(session, 'Hello w');
    session.edit({ title: 'Talk 2' });
    await vi.advanceTimersByTimeAsync(399);
    expect(await stored(id)).toBe('Hello');
    await vi.advanceTimersByTimeAsync(1);
    const row = await getScript(test.connection, id);
    expect([row?.title, row?.body]).toEqual(['Talk 2', 'Hello w']);
    expect(statuses.at(-1)).toBe('saved');
    expect(saved()).toBe(1);
  });

  it('tells each change of status once, however many keys are typed', async () => {
    const { session, statuses } = await open();
    for (const text of ['Hello w', 'Hello wo', 'Hello wor']) editBody(session, text);
    await vi.advanceTimersByTimeAsync(400);
    editBody(session, 'Hello worl');
    editBody(session, 'Hello world');
    await vi.advanceTimersByTimeAsync(400);
    expect(statuses).toEqual(['saving', 'saved', 'saving', 'saved']);
  });

  it('writes its whole text again when the row was changed behind its back', async () => {
    const { id, session } = await open();
    editBody(session, 'Hello w');
    await vi.advanceTimersByTimeAsync(400);
    vi.setSystemTime(Date.now() + 5);
    await saveScriptText(test.connection, id, 'Elsewhere', 'changed elsewhere');
    editBody(session, 'Hello wo');
    await vi.advanceTimersByTimeAsync(400);
    const row = test.raw.prepare('SELECT title, body, search_text FROM scripts WHERE id = ?').get(id);
    expect(row).toEqual({ title: 'Talk', body: 'Hello wo', search_text: 'talk\nhello wo' });
  });

  it('records an auto version with the save once the newest version is 5 minutes old', async () => {
    const id = await insertScript(test.connection, { title: 'Talk', body: 'Hello' });
    vi.setSystemTime(Date.now() - 10 * MINUTE);
    await insertVersion(test.connection, id, 'Talk', 'old', 'manual');
    vi.setSystemTime(Date.now() + 10 * MINUTE);
    const { session } = await open('Hello', false, id);
    editBody(session, 'Hello!');
    await vi.advanceTimersByTimeAsync(400);
    expect(await versions(id)).toEqual([
      ['auto', 'Hello!'],
      ['manual', 'old'],
    ]);
  });

  it('without versions, the first auto version comes with the first save 5 minutes after opening', async () => {
    const { id, session } = await open();
    editBody(session, 'one');
    await vi.advanceTimersByTimeAsync(4 * MINUTE);
    expect(await versions(id)).toEqual([]);
    await vi.advanceTimersByTimeAsync(MINUTE);
    editBody(session, 'two');
    await vi.advanceTimersByTimeAsync(400);
    expect(await versions(id)).toEqual([['auto', 'two']]);
  });
});

describe('editor session: the first save after opening', () => {
  const body = 'Hello there. '.repeat(50);

  /** Opens the row as stored at `storedAt`, after `meddle` changed it; types one key; answers the row and the texts sent. */
  async function firstSave(meddle: (id: string) => unknown) {
    const id = await insertScript(test.connection, { title: 'Talk', body });
    const storedAt = (await getScript(test.connection, id))?.updated_at;
    vi.setSystemTime(Date.now() + 5);
    await meddle(id);
    const sent: unknown[] = [];
    const execute = db.execute;
    const session = openEditorSession({
      db: { ...db, execute: (query, values) => (sent.push(...(values ?? [])), execute(query, values)) },
      scriptId: id,
      initial: { title: 'Talk', body },
      storedAt,
      trashed: false,
      onStatus: () => {},
      onSaved: () => {},
    });
    editBody(session, `${body}!`);
    await vi.advanceTimersByTimeAsync(400);
    const row = test.raw.prepare('SELECT body, search_text FROM scripts WHERE id = ?').get(id);
    const longest = Math.max(...sent.map((value) => (typeof value === 'string' ? value.length : 0)));
    return { row, longest };
  }

  it.each<[string, (id: string) => unknown, boolean]>([
    ['the row as it was read sends only the new key', () => {}, false],
    ['a row changed since it was read gets the whole text', (id) => saveScriptText(test.connection, id, 'Talk', 'elsewhere'), true],
    [
      'a row whose search text was built otherwise gets the whole text',
      (id) => test.raw.prepare("UPDATE scripts SET search_text = '' WHERE id = ?").run(id),
      true,
    ],
  ])('%s', async (_, meddle, whole) => {
    const { row, longest } = await firstSave(meddle);
    expect(row).toEqual({ body: `${body}!`, search_text: buildSearchText('Talk', `${body}!`) });
    expect(longest >= body.length).toBe(whole);
  });
});

describe('editor session: versions on request and on leaving', () => {
  it.each([
    { name: 'leaving within 400 ms of an edit', edits: ['Hello!'], expected: [['close', 'Hello!']] },
    { name: 'leaving without an edit', edits: [], expected: [] },
  ])('$name', async ({ edits, expected }) => {
    const { id, session } = await open();
    for (const body of edits) editBody(session, body);
    await vi.advanceTimersByTimeAsync(100);
    await session.beforeLeave();
    expect(await stored(id)).toBe(edits.at(-1) ?? 'Hello');
    expect(await versions(id)).toEqual(expected);
    // Leaving again (the instance closing after the switch) records nothing more.
    await session.close();
    expect(await versions(id)).toEqual(expected);
  });

  it('a manual version right after typing holds the last keystroke', async () => {
    const { id, session } = await open();
    editBody(session, 'Hello w');
    editBody(session, 'Hello wo');
    expect(await session.saveVersion()).toBe(true);
    expect(await versions(id)).toEqual([['manual', 'Hello wo']]);
    await session.close();
    expect(await versions(id)).toEqual([['manual', 'Hello wo']]);
  });

  it('a trashed script takes no edit and records nothing', async () => {
    const { id, session } = await open('Gone', true);
    editBody(session, 'typed');
    expect(await session.saveVersion()).toBe(false);
    await session.close();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(await stored(id)).toBe('Gone');
    expect(await versions(id)).toEqual([]);
  });
});

describe('editor session: leaving brings the search index up to date', () => {
  const pending = () => test.raw.prepare('SELECT count(*) FROM scripts_search_pending').pluck().get();
  const indexed = (word: string) =>
    test.raw.prepare('SELECT count(*) FROM scripts_search WHERE scripts_search MATCH ?').pluck().get(`"${word}"`);

  it('the index takes the saved text once the session closes, not on each save', async () => {
    const { session } = await open();
    editBody(session, 'Hello zebra');
    await vi.advanceTimersByTimeAsync(400);
    expect([pending(), indexed('zebra')]).toEqual([1, 0]);
    await session.close();
    expect([pending(), indexed('zebra')]).toEqual([0, 1]);
  });

  it('a failed catch-up is logged; the saved text stays and the script stays pending, so the search still finds it', async () => {
    const { id, session } = await open();
    const batch = db.batch;
    db.batch = (statements) =>
      statements.some(({ query }) => query.includes('scripts_search')) ? Promise.reject(new Error('database is locked')) : batch(statements);
    editBody(session, 'Hello zebra');
    await session.close();
    expect(await stored(id)).toBe('Hello zebra');
    expect([pending(), indexed('zebra')]).toEqual([1, 0]);
    expect((await listScripts(test.connection, { kind: 'all' }, 'zebra')).map((row) => row.id)).toEqual([id]);
    expect(console.error).toHaveBeenCalledWith('catching up the search index failed:', expect.any(Error));
  });
});

describe('editor session: a version of the saved text is copied in the database', () => {
  const body = 'Words to keep. '.repeat(50);

  /** Types `body`, lets it save, runs `meddle`, saves a manual version; answers the versions and the longest text sent for it. */
  async function versionAfterSave(meddle: (id: string) => unknown) {
    const { id, session } = await open('');
    editBody(session, body);
    await vi.advanceTimersByTimeAsync(400);
    vi.setSystemTime(Date.now() + 5);
    await meddle(id);
    const { execute, batch } = db;
    let longest = 0;
    const note = (values: readonly unknown[] = []) => {
      for (const value of values) if (typeof value === 'string') longest = Math.max(longest, value.length);
    };
    db.execute = (query, values) => {
      note(values);
      return execute(query, values);
    };
    db.batch = (statements) => {
      for (const statement of statements) note(statement.values);
      return batch(statements);
    };
    await session.saveVersion();
    return { versions: await versions(id), longest };
  }

  it.each<[string, (id: string) => unknown, boolean]>([
    ['the row as the session wrote it is copied', () => {}, false],
    ['a row changed behind its back is not: the typed text is sent', (id) => saveScriptText(test.connection, id, 'Talk', 'elsewhere'), true],
  ])('%s', async (_, meddle, sent) => {
    const { versions, longest } = await versionAfterSave(meddle);
    expect(versions).toEqual([['manual', body]]);
    expect(longest >= body.length).toBe(sent);
  });
});

describe('editor session: failed saves', () => {
  it('retries every 1.5 s with the current text and recovers with nothing lost', async () => {
    const { id, session, statuses } = await open();
    locked = true;
    editBody(session, 'Hello w');
    await vi.advanceTimersByTimeAsync(400);
    expect(statuses.at(-1)).toBe('error');
    await vi.advanceTimersByTimeAsync(3_000); // two more failed tries
    expect(statuses.at(-1)).toBe('error');
    editBody(session, 'Hello wo');
    locked = false;
    await vi.advanceTimersByTimeAsync(400);
    expect(statuses.at(-1)).toBe('saved');
    expect(await stored(id)).toBe('Hello wo');
  });

  it('leaving while a retry waits writes the failed edit first', async () => {
    const { id, session } = await open();
    locked = true;
    editBody(session, 'unsaved');
    await vi.advanceTimersByTimeAsync(400);
    locked = false;
    await session.beforeLeave();
    expect(await stored(id)).toBe('unsaved');
    expect(await versions(id)).toEqual([['close', 'unsaved']]);
  });

  it("a closed instance's retry never writes its old text over a newer one", async () => {
    const { id, session } = await open();
    locked = true;
    editBody(session, 'old');
    await vi.advanceTimersByTimeAsync(400);
    const closing = session.close(); // its leave flush fails too
    await vi.advanceTimersByTimeAsync(0);
    await closing;
    locked = false;
    // What a restore or another window writes next.
    await test.connection.execute('UPDATE scripts SET body = $1 WHERE id = $2', ['restored', id]);
    const callsAfterClose = calls;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(await stored(id)).toBe('restored');
    expect(calls).toBe(callsAfterClose);
  });

  it('text the database does not hold is kept aside: on closing after a failed leave, or when asked while a save fails or waits', async () => {
    const { session } = await open();
    await session.keepIfUnsaved();
    expect(kept).toEqual([]); // nothing unsaved
    locked = true;
    editBody(session, 'Hello world');
    await session.keepIfUnsaved(); // the save still waits for its turn
    await vi.advanceTimersByTimeAsync(400);
    await session.keepIfUnsaved(); // the save failed
    await session.close(); // its leave flush fails too
    expect(kept).toEqual(Array(3).fill({ title: 'Talk', body: 'Hello world' }));
  });

  it('a text saved on leaving is not kept aside', async () => {
    const { session } = await open();
    editBody(session, 'Hello world');
    await session.close();
    expect(kept).toEqual([]);
  });

  it('a lasting failure stops retrying once the instance has closed', async () => {
    const { session } = await open();
    locked = true;
    editBody(session, 'x');
    await vi.advanceTimersByTimeAsync(400);
    await session.close();
    const callsAfterClose = calls;
    await vi.advanceTimersByTimeAsync(10 * MINUTE);
    expect(calls).toBe(callsAfterClose);
  });
});
