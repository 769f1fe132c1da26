import { describe, expect, it } from 'vitest';

import { neighbourId } from './listNavigation';
import { formatRelativeTime } from './relativeTime';
import { rowSnippet } from './snippet';

const NOW = Date.UTC(2025, 2, 14, 12, 0, 0);
const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

describe('formatRelativeTime', () => {
  it.each([
    ['en', 30 * SECOND, 'this minute'],
    ['en', -5 * SECOND, 'this minute'],
    ['en', 90 * SECOND, '2 minutes ago'],
    ['en', 59 * MINUTE, '59 minutes ago'],
    ['en', 90 * MINUTE, '2 hours ago'],
    ['en', 30 * HOUR, 'yesterday'],
    ['en', 6 * DAY, '6 days ago'],
    ['es', 30 * SECOND, 'este minuto'],
    ['es', 1 * HOUR, 'hace 1 hora'],
    ['es', 30 * HOUR, 'ayer'],
  ])('%s, %i ms old: %s', (language, age, shown) => {
    expect(formatRelativeTime(NOW - age, NOW, language)).toBe(shown);
  });

  it('shows the date alone from a week on, in each language’s order', () => {
    const time = Date.UTC(2025, 0, 2, 12);
    expect(formatRelativeTime(time, NOW, 'en')).toBe('1/2/2025');
    expect(formatRelativeTime(time, NOW, 'es')).toBe('2/1/2025');
  });
});

describe('rowSnippet', () => {
  it.each([
    ['## Intro\nHello **there**', 'Hello there'],
    ['## Welcome\nHi, and welcome. [PAUSE]\nRead this [pausa] aloud', 'Hi, and welcome. Read this aloud'],
    ['[NOTE: breathe] Go', 'Go'],
    ['Start [nota: respira] fin', 'Start fin'],
    ['[NOTE: only a note]', '—'],
    ['## Only a heading', '—'],
    ['', '—'],
    // A note cut off by the 160-character snippet still goes.
    ['Text [NOTE: never closed', 'Text'],
  ])('%j shows %j', (snippet, shown) => {
    expect(rowSnippet(snippet)).toBe(shown);
  });

  it('cuts to 140 characters without splitting a character in two', () => {
    expect(rowSnippet('a'.repeat(200))).toHaveLength(140);
    expect(rowSnippet(`${'a'.repeat(139)}😀x`)).toBe('a'.repeat(139));
  });
});

describe('neighbourId', () => {
  const rows = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
  it.each([
    ['a', 1, 'b'],
    ['c', -1, 'b'],
    ['c', 1, null],
    ['a', -1, null],
    ['x', 1, null],
  ] as const)('from %s by %i gives %s', (id, step, next) => {
    expect(neighbourId(rows, id, step)).toBe(next);
  });
});
