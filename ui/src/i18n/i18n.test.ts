import { afterEach, describe, expect, it, vi } from 'vitest';
import { currentLanguage, i18n, switchLanguage, t, type Language, type MessageKey } from './index';

afterEach(async () => {
  await switchLanguage('en');
});

async function inLanguage(language: Language): Promise<void> {
  await switchLanguage(language);
  expect(currentLanguage()).toBe(language);
}

describe('plural forms', () => {
  it.each<[Language, number, string]>([
    ['en', 0, 'Imported 0 scripts.'],
    ['en', 1, 'Imported 1 script.'],
    ['en', 2, 'Imported 2 scripts.'],
    ['en', 1000, 'Imported 1000 scripts.'],
    ['en', 1.5, 'Imported 1.5 scripts.'],
    ['es', 0, 'Se importaron 0 guiones.'],
    ['es', 1, 'Se importó 1 guion.'],
    ['es', 2, 'Se importaron 2 guiones.'],
    ['es', 1000, 'Se importaron 1000 guiones.'],
    // CLDR's "many" for round millions still reads the Spanish `_other` form.
    ['es', 1000000, 'Se importaron 1000000 guiones.'],
  ])('%s with count %d', async (language, count, expected) => {
    await inLanguage(language);
    expect(t('import.imported', { count })).toBe(expected);
  });

  it.each<[Language, number, string]>([
    ['en', 1, '1 word'],
    ['en', 3, '3 words'],
    ['es', 1, '1 palabra'],
    ['es', 2000000, '2000000 palabras'],
  ])('counts words in the editor footer (%s, %d)', async (language, count, expected) => {
    await inLanguage(language);
    expect(t('editor.words', { count })).toBe(expected);
  });

  it('uses the one text of a key without plural forms for every count', () => {
    i18n.addResource('en', 'translation', 'test.plain', '{{count}} of them');
    for (const count of [0, 1, 7]) expect(t('test.plain' as MessageKey, { count })).toBe(`${count} of them`);
  });
});

describe('lookup fallback', () => {
  it('shows the English text when the Spanish catalogue lacks the key', async () => {
    i18n.addResource('en', 'translation', 'test.englishOnly', 'Only in English, {{name}}');
    await inLanguage('es');
    expect(t('test.englishOnly' as MessageKey, { name: 'Ana' })).toBe('Only in English, Ana');
  });

  it.each<Language>(['en', 'es'])('shows the key itself when no catalogue has it (%s)', async (language) => {
    await inLanguage(language);
    expect(t('library.nowhere' as MessageKey)).toBe('library.nowhere');
    expect(t('import.nowhere' as MessageKey, { count: 2 })).toBe('import.nowhere');
  });
});

describe('placeholders', () => {
  const typed = '<b>Q&A</b> "it\'s" {{count}} $t(app.name)';

  it.each<[Language, string]>([
    ['en', `Permanently delete “${typed}”? This cannot be undone.`],
    ['es', `¿Eliminar para siempre «${typed}»? No se puede deshacer.`],
  ])('inserts values exactly as typed, never escaped or expanded (%s)', async (language, expected) => {
    await inLanguage(language);
    expect(t('library.deleteForeverConfirm', { title: typed })).toBe(expected);
  });

  it.each<[Language, string]>([
    ['en', 'Step 1000 of 12000'],
    ['es', 'Paso 1000 de 12000'],
  ])('inserts numbers as plain digits (%s)', async (language, expected) => {
    await inLanguage(language);
    expect(t('onboarding.step', { n: 1000, total: 12000 })).toBe(expected);
  });

  it.each<[Language, string]>([
    ['en', '2,000,000'],
    ['es', '2.000.000'],
  ])('writes fixed numbers in the language’s own form (%s)', async (language, grouped) => {
    await inLanguage(language);
    expect(t('editor.pasteTruncated')).toContain(grouped);
  });
});

describe('start-up language', () => {
  it.each([
    ['es-MX', 'es', 'Todos los guiones'],
    ['fr-FR', 'en', 'All scripts'],
  ])('on a %s system the catalogue starts in %s', async (system, language, allScripts) => {
    vi.resetModules();
    vi.stubGlobal('navigator', { language: system, languages: [system] });
    try {
      const fresh = await import('./index');
      expect(fresh.currentLanguage()).toBe(language);
      expect(fresh.t('library.all')).toBe(allScripts);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
