import { describe, expect, it } from 'vitest';

import { versionDiff } from './versionDiff';

describe('versionDiff', () => {
  it.each([
    { name: 'equal texts', current: 'a\nb', version: 'a\nb', added: 0, removed: 0, hunks: [] },
    {
      name: 'a line changed',
      current: 'a\nb\nc',
      version: 'a\nB\nc',
      added: 1,
      removed: 1,
      hunks: [{ line: 2, onlyCurrent: ['b'], onlyVersion: ['B'] }],
    },
    {
      name: 'lines the version lacks, at the end',
      current: 'a\nb\nc',
      version: 'a',
      added: 0,
      removed: 2,
      hunks: [{ line: 1, onlyCurrent: ['b', 'c'], onlyVersion: [] }],
    },
    {
      name: 'a line only the version has, at the start',
      current: 'b',
      version: 'a\nb',
      added: 1,
      removed: 0,
      hunks: [{ line: 1, onlyCurrent: [], onlyVersion: ['a'] }],
    },
  ])('$name', ({ current, version, added, removed, hunks }) => {
    const diff = versionDiff(current, version)!;
    expect([diff.added, diff.removed, diff.more]).toEqual([added, removed, 0]);
    expect(diff.hunks.map(({ onlyCurrent, onlyVersion }) => ({ onlyCurrent, onlyVersion }))).toEqual(
      hunks.map(({ onlyCurrent, onlyVersion }) => ({ onlyCurrent, onlyVersion })),
    );
  });

  it('counts every change of a long text but keeps the first 200 stretches', () => {
    const lines = Array.from({ length: 1000 }, (_, i) => `line ${i}`);
    const changed = lines.map((line, i) => (i % 2 === 0 ? `${line} edited` : line));
    const diff = versionDiff(lines.join('\n'), changed.join('\n'))!;
    expect(diff.added).toBe(500);
    expect(diff.removed).toBe(500);
    expect(diff.hunks).toHaveLength(200);
    expect(diff.more).toBe(300);
  });

  it('compares texts of up to 63,488 distinct lines and answers null past them', () => {
    const lines = (count: number) => Array.from({ length: count }, (_, i) => `${i}`).join('\n');
    expect(versionDiff(lines(63_488), lines(63_487))?.removed).toBe(1);
    expect(versionDiff(lines(63_489), 'x')).toBeNull();
  });
});
