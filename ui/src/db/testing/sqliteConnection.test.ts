import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { openTestDatabase, type TestDatabase } from './sqliteConnection';

let test: TestDatabase;
const settings = () => test.raw.prepare('SELECT key, value FROM settings ORDER BY key').all();
const put = (key: string, value: string) => ({ query: 'INSERT INTO settings (key, value) VALUES ($1, $2)', values: [key, value] });

beforeEach(() => {
  test = openTestDatabase();
});

afterEach(() => {
  test.close();
});

describe('batch', () => {
  it('runs every statement in order and answers each one its result', async () => {
    const results = await test.connection.batch([
      put('a', '1'),
      put('b', '2'),
      { query: 'UPDATE settings SET value = $1', values: ['x'] },
      { query: 'DELETE FROM settings WHERE key = $1', values: ['missing'] },
    ]);
    expect(results.map((r) => r.rowsAffected)).toEqual([1, 1, 2, 0]);
    expect(results[1].lastInsertId).toBe(results[0].lastInsertId + 1);
    expect(settings()).toEqual([
      { key: 'a', value: 'x' },
      { key: 'b', value: 'x' },
    ]);
    expect(await test.connection.batch([])).toEqual([]);
  });

  it('undoes the earlier statements when a later one fails, naming its index', async () => {
    await test.connection.execute('INSERT INTO settings (key, value) VALUES ($1, $2)', ['kept', 'before']);
    await expect(
      test.connection.batch([
        { query: 'UPDATE settings SET value = $1', values: ['after'] },
        put('new', '1'),
        put('kept', 'duplicate key'),
        put('never', '1'),
      ]),
    ).rejects.toThrow(/^statement 2: UNIQUE constraint failed/);
    expect(settings()).toEqual([{ key: 'kept', value: 'before' }]);
  });

  it.each(['BEGIN', 'commit', 'END TRANSACTION', '  -- tidy up\n ROLLBACK', '/* inner */ SAVEPOINT s', 'RELEASE s'])(
    'refuses the transaction statement %j and runs nothing',
    async (statement) => {
      await expect(test.connection.batch([put('a', '1'), { query: statement }])).rejects.toThrow(
        'statement 1: transaction statements are not allowed in a batch',
      );
      expect(settings()).toEqual([]);
      // The connection is still usable outside any transaction.
      await test.connection.batch([put('b', '2')]);
      expect(settings()).toEqual([{ key: 'b', value: '2' }]);
    },
  );

  it('runs a statement that only mentions a transaction word', async () => {
    await test.connection.batch([put('begin', 'commit; rollback')]);
    expect(settings()).toEqual([{ key: 'begin', value: 'commit; rollback' }]);
  });
});
