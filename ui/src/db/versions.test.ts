import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DatabaseConnection } from '../shell/database';
import { insertScript } from './scripts';
import { openTestDatabase, type TestDatabase } from './testing/sqliteConnection';
import { versionTexts } from './testing/versionTexts';
import { copyScriptAsVersion, insertVersion, latestVersion, listVersions, readVersion } from './versions';

let test: TestDatabase;
let db: DatabaseConnection;

beforeEach(() => {
  test = openTestDatabase();
  db = test.connection;
});

afterEach(() => {
  test.close();
  vi.useRealTimers();
});

describe('versions', () => {
  it("lists a script's versions newest first with their lengths, not their texts, and reads one whole", async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    const id = await insertScript(db, { title: 'T' });
    expect(await latestVersion(db, id)).toBeNull();

    vi.setSystemTime(1_000);
    await insertVersion(db, id, 'T', 'one', 'auto');
    vi.setSystemTime(2_000);
    await insertVersion(db, id, 'T2', 'twó 😀', 'before-restore');

    const versions = await listVersions(db, id);
    expect(versions.map((v) => [v.title, v.length, v.reason, v.created_at])).toEqual([
      ['T2', 5, 'before-restore', 2_000],
      ['T', 3, 'auto', 1_000],
    ]);
    expect(versions[0]).not.toHaveProperty('body');
    expect(await latestVersion(db, id)).toEqual(versions[0]);
    expect(await readVersion(db, versions[0].id)).toEqual({
      id: versions[0].id,
      script_id: id,
      title: 'T2',
      body: 'twó 😀',
      reason: 'before-restore',
      created_at: 2_000,
    });
    expect(await readVersion(db, versions[0].id + 100)).toBeNull();
  });

  it.each([
    { name: 'an autosave then the user\'s save', first: 'auto', then: 'manual', kept: [['manual', 'x']] },
    { name: 'leaving then a restore', first: 'close', then: 'before-restore', kept: [['before-restore', 'x']] },
    { name: 'the user\'s save then an autosave', first: 'manual', then: 'auto', kept: [['manual', 'x']] },
    { name: 'a restore then leaving', first: 'before-restore', then: 'close', kept: [['before-restore', 'x']] },
  ] as const)('stores a text equal to the newest version once, marked with the kind that says more: $name', async ({ first, then, kept }) => {
    const id = await insertScript(db, { title: 'T' });
    await insertVersion(db, id, 'T', 'x', first);
    await insertVersion(db, id, 'T', 'x', then);
    expect(await versionTexts(db, id)).toEqual(kept);
  });

  it('stores a text that differs from the newest version, even when an older one holds it', async () => {
    const id = await insertScript(db, { title: 'T' });
    await insertVersion(db, id, 'T', 'a', 'auto');
    await insertVersion(db, id, 'T', 'b', 'auto');
    await insertVersion(db, id, 'Other title', 'b', 'auto');
    await insertVersion(db, id, 'T', 'a', 'close');
    expect(await versionTexts(db, id)).toEqual([
      ['close', 'a'],
      ['auto', 'b'],
      ['auto', 'b'],
      ['auto', 'a'],
    ]);
  });

  it('copies the stored text inside the database only while the row is the one written then, and marks an equal newest version', async () => {
    const id = await insertScript(db, { title: 'T', body: 'stored' });
    const [{ updated_at: since }] = await db.select<{ updated_at: number }>('SELECT updated_at FROM scripts WHERE id = $1', [id]);

    expect(await copyScriptAsVersion(db, id, since + 1, 'close')).toBe(false);
    expect(await versionTexts(db, id)).toEqual([]);
    expect(await copyScriptAsVersion(db, id, since, 'close')).toBe(true);
    expect(await copyScriptAsVersion(db, id, since, 'manual')).toBe(true);
    expect(await copyScriptAsVersion(db, id, null, 'auto')).toBe(true);
    expect(await versionTexts(db, id)).toEqual([['manual', 'stored']]);
    expect(await copyScriptAsVersion(db, 'no such script', null, 'auto')).toBe(false);
  });

  it('keeps the newest 50 versions of a script and leaves other scripts alone', async () => {
    const id = await insertScript(db, { title: 'Busy' });
    const other = await insertScript(db, { title: 'Quiet' });
    await insertVersion(db, other, 'Quiet', 'only', 'manual');
    for (let i = 1; i <= 51; i += 1) await insertVersion(db, id, 'Busy', `v${i}`, 'auto');

    const bodies = (await versionTexts(db, id)).map(([, body]) => body);
    expect(bodies).toHaveLength(50);
    expect(bodies[0]).toBe('v51');
    expect(bodies.at(-1)).toBe('v2');
    expect(await listVersions(db, other)).toHaveLength(1);
  });
});
