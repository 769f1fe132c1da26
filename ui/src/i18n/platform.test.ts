import { describe, expect, it } from 'vitest';

import { en, enOtherSystems } from './en';
import { es, esOtherSystems } from './es';
import { platformOf } from './platform';

describe('system wording', () => {
  it.each([
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120.0', 'windows'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)', 'other'],
    [undefined, 'other'],
  ] as const)('%s runs on %s', (agent, platform) => {
    expect(platformOf(agent)).toBe(platform);
  });

  it.each([
    ['en', en, enOtherSystems],
    ['es', es, esOtherSystems],
  ] as const)('%s replaces only texts that name Windows, by texts that do not', (_, catalogue, other) => {
    expect(catalogue.settings.languageAuto).toMatch(/Windows/);
    expect(catalogue.voice.defaultMic).toMatch(/Windows/);
    for (const text of [other.settings.languageAuto, other.voice.defaultMic]) expect(text).not.toMatch(/Windows/);
  });
});
