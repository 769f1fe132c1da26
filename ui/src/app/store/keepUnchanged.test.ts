import { describe, expect, it } from 'vitest';

import { keepUnchanged } from './keepUnchanged';

const row = (id: string, title: string, updated = 1) => ({ id, title, updated });

describe('keepUnchanged', () => {
  it('keeps the earlier list when every row is the same, whatever the objects', () => {
    const before = [row('a', 'A'), row('b', 'B')];
    expect(keepUnchanged(before, [row('a', 'A'), row('b', 'B')])).toBe(before);
  });

  it('keeps the unchanged rows and takes the changed, moved, new and gone ones', () => {
    const before = [row('a', 'A'), row('b', 'B'), row('c', 'C')];
    const fresh = [row('b', 'B 2', 2), row('a', 'A'), row('d', 'D')];
    const kept = keepUnchanged(before, fresh);
    expect(kept).toEqual(fresh);
    expect(kept[0]).toBe(fresh[0]);
    expect(kept[1]).toBe(before[0]);
    expect(kept[2]).toBe(fresh[2]);
  });

  it.each([
    ['a row gone', [row('a', 'A')]],
    ['the order changed', [row('b', 'B'), row('a', 'A')]],
    ['a field more', [row('a', 'A'), { ...row('b', 'B'), extra: 1 }]],
  ])('gives a new list when %s', (_, fresh) => {
    const before = [row('a', 'A'), row('b', 'B')];
    expect(keepUnchanged(before, fresh)).not.toBe(before);
  });
});
