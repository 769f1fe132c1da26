import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { getSetting, putSetting } from './settings';
import { openTestDatabase, type TestDatabase } from './testing/sqliteConnection';

let test: TestDatabase;

beforeEach(() => {
  test = openTestDatabase();
});

afterEach(() => test.close());

describe('settings', () => {
  it('answers null for a key never written', async () => {
    expect(await getSetting(test.connection, 'ui.theme')).toBeNull();
  });

  it('keeps one row per key holding the last value written', async () => {
    await putSetting(test.connection, 'ui.theme', 'light');
    await putSetting(test.connection, 'ui.language', 'es');
    await putSetting(test.connection, 'ui.theme', 'dark');

    expect(await getSetting(test.connection, 'ui.theme')).toBe('dark');
    expect(await getSetting(test.connection, 'ui.language')).toBe('es');
    expect(test.raw.prepare("SELECT count(*) FROM settings WHERE key = 'ui.theme'").pluck().get()).toBe(1);
  });

  it('stores any text as given, quotes and empty text included', async () => {
    for (const value of ['', `{"a":"it's"}`, "'); DROP TABLE settings; --"]) {
      await putSetting(test.connection, 'k', value);
      expect(await getSetting(test.connection, 'k')).toBe(value);
    }
  });
});
