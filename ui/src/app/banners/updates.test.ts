import { describe, expect, it } from 'vitest';

import { updateFailureKey } from './updates';

describe('update failure messages', () => {
  it.each([
    ['update signature does not verify', 'update.refused.badSignature'],
    ['update is signed with another key', 'update.refused.wrongKey'],
    ['update is not signed', 'update.refused.unsigned'],
    ['update is not newer than this version', 'update.refused.downgrade'],
    ['no update package for this platform', 'update.refused.noPackage'],
    ['install folder is not writable', 'update.refused.notWritable'],
    ['this copy of the program was not installed and cannot update itself', 'update.refused.notUpdatable'],
    ['update server cannot be reached: Timeout was reached', 'about.offline'],
    ['update manifest is not a JSON object', 'about.offline'],
  ])('"%s" shows %s', (reason, key) => {
    expect(updateFailureKey(reason)).toBe(key);
  });
});
