import { afterEach, describe, expect, it, vi } from 'vitest';
import { resolveLanguage, systemLanguage, type PreferredLanguages } from './language';

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('systemLanguage', () => {
  it.each<[string, PreferredLanguages | undefined, 'en' | 'es']>([
    ['es', { language: 'es' }, 'es'],
    ['es-ES', { language: 'es-ES' }, 'es'],
    ['es-MX', { language: 'es-MX' }, 'es'],
    ['es-419', { language: 'es-419' }, 'es'],
    ['upper-case ES-mx', { language: 'ES-mx' }, 'es'],
    ['en-US', { language: 'en-US' }, 'en'],
    ['fr-FR', { language: 'fr-FR' }, 'en'],
    ['Estonian et-EE', { language: 'et-EE' }, 'en'],
    ['an empty tag', { language: '' }, 'en'],
    ['only a list of languages', { languages: ['es-AR', 'en'] }, 'es'],
    ['the interface language before the list', { language: 'fr-FR', languages: ['es'] }, 'en'],
    ['nothing at all', {}, 'en'],
    ['no navigator', undefined, 'en'],
  ])('%s', (_, preferred, expected) => {
    expect(systemLanguage(preferred)).toBe(expected);
  });

  it("reads the web view's navigator by default", () => {
    vi.stubGlobal('navigator', { language: 'es-MX', languages: ['es-MX'] });
    expect(systemLanguage()).toBe('es');
  });
});

describe('resolveLanguage', () => {
  it.each([
    ['en', 'es-MX', 'en'],
    ['es', 'fr-FR', 'es'],
    ['auto', 'es-MX', 'es'],
    ['auto', 'fr-FR', 'en'],
    ['fr', 'es-ES', 'es'],
    ['ES', 'en-GB', 'en'],
    [null, 'es-419', 'es'],
    [undefined, 'en-US', 'en'],
    [42, 'es', 'es'],
  ])('setting %j on a %s system gives %s', (setting, system, expected) => {
    vi.stubGlobal('navigator', { language: system, languages: [system] });
    expect(resolveLanguage(setting)).toBe(expected);
  });
});
