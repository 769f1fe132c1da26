import { describe, expect, it } from 'vitest';

import { overlayScriptId } from './overlayRoute';

describe('overlayScriptId', () => {
  it.each([
    ['', null],
    ['#', null],
    ['#library', null],
    ['#overlay/3f6c-a1', '3f6c-a1'],
    ['#overlay/a%20b', 'a b'],
    ['#overlay/%', '%'],
  ])('reads %j as %j', (hash, id) => {
    expect(overlayScriptId(hash)).toBe(id);
  });
});
