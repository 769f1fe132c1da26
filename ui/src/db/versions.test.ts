import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DatabaseConnection } from '../shell/database';
import { insertScript } from './scripts';
import { openTestDatabase, type TestDatabase } from './testing/sqliteConnection';
import { insertVersion, latestVersion, listVersions } from './versions';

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
  it("lists a script's versions newest first and answers the latest", async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    const id = await insertScript(db, { title: 'T' });
    expect(await latestVersion(db, id)).toBeNull();

    vi.setSystemTime(1_000);
    await insertVersion(db, id, 'T', 'one', 'auto');
    vi.setSystemTime(2_000);
    await insertVersion(db, id, 'T2', 'two', 'before-restore');

    const versions = await listVersions(db, id);
    expect(versions.map((v) => [v.body, v.reason, v.created_at])).toEqual([
      ['two', 'before-restore', 2_000],
      ['one', 'auto', 1_000],
    ]);
    expect(await latestVersion(db, id)).toEqual({
      id: versions[0].id,
      script_id: id,
      title: 'T2',
      body: 'two',
      reason: 'before-restore',
      created_at: 2_000,
    });
  });

  it('keeps the newest 50 versions of a script and leaves other scripts alone', async () => {
    const id = await insertScript(db, { title: 'Busy' });
    const other = await insertScript(db, { title: 'Quiet' });
    await insertVersion(db, other, 'Quiet', 'only', 'manual');
    for (let i = 1; i <= 51; i += 1) await insertVersion(db, id, 'Busy', `v${i}`, 'auto');

    const bodies = (await listVersions(db, id)).map((v) => v.body);
    expect(bodies).toHaveLength(50);
    expect(bodies[0]).toBe('v51');
    expect(bodies.at(-1)).toBe('v2');
    expect(await listVersions(db, other)).toHaveLength(1);
  });
});
