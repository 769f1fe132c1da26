import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { insertScript } from '../../db';
import { openTestDatabase, type TestDatabase } from '../../db/testing/sqliteConnection';
import type { UnsavedEdit } from '../../shell/contract';
import { unsavedEditsToOffer } from './unsavedEdits';

let test: TestDatabase;

beforeEach(() => {
  test = openTestDatabase();
});

afterEach(() => test.close());

describe('unsaved edits on the next start', () => {
  it('offers the kept texts the library does not hold, newest first, and discards those it does', async () => {
    const db = test.connection;
    const landed = await insertScript(db, { title: 'Landed', body: 'saved after all' });
    const lost = await insertScript(db, { title: 'Lost', body: 'Hello' });
    const kept: UnsavedEdit[] = [
      { script_id: landed, title: 'Landed', body: 'saved after all', kept_at: 3 },
      { script_id: lost, title: 'Lost', body: 'Hello world', kept_at: 1 },
      { script_id: 'gone-since', title: 'Gone', body: 'text', kept_at: 2 },
    ];
    const discarded: string[] = [];
    const offers = await unsavedEditsToOffer(db, async () => kept, (id) => discarded.push(id));
    expect(offers.map((edit) => edit.title)).toEqual(['Gone', 'Lost']);
    expect(discarded).toEqual([landed]);
  });
});
