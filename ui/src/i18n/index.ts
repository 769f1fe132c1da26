/**
 * The message catalogue, set up in i18next. Importing this module is enough:
 * the instance is ready at once in the system's language, and react-i18next's
 * `useTranslation` redraws every component when `switchLanguage` runs.
 */
import i18next, { type ParseKeys } from 'i18next';
import { initReactI18next } from 'react-i18next';
import { en, enOtherSystems } from './en';
import { es, esOtherSystems } from './es';
import { SUPPORTED_LANGUAGES, isLanguage, systemLanguage, type Language } from './language';
import { platformOf, type SystemWording } from './platform';
import type { Catalogue } from './en';

export {
  LANGUAGE_NAMES,
  SUPPORTED_LANGUAGES,
  isLanguage,
  resolveLanguage,
  systemLanguage,
  type Language,
  type LanguageSetting,
  type PreferredLanguages,
} from './language';
export { platformOf, type Platform } from './platform';
export { useTranslation } from 'react-i18next';
export type { Catalogue } from './en';

declare module 'i18next' {
  interface CustomTypeOptions {
    resources: { translation: typeof en };
  }
}

/** A message key: a dotted path, plural keys without their `_one`/`_other` ending. */
export type MessageKey = ParseKeys;

/**
 * Our catalogues hold two plural forms, `_one` and `_other`. CLDR gives
 * Spanish a third category, "many", for round millions; i18next would look
 * for `_many`, miss it and fall back to the English text. Every category
 * other than "one" therefore reads the `_other` form.
 */
const oneOrOtherPlurals = {
  type: 'i18nFormat' as const,
  addLookupKeys(finalKeys: string[], key: string, code: string, _ns: string, options: { count?: unknown }) {
    if (typeof options.count !== 'number') return;
    const category = new Intl.PluralRules(code).select(options.count);
    finalKeys.push(`${key}_${category === 'one' ? 'one' : 'other'}`);
  },
};

/** A catalogue with the wording of the system the interface runs on. */
function forThisSystem<C extends Catalogue>(catalogue: C, otherSystems: SystemWording): C {
  if (platformOf() === 'windows') return catalogue;
  return {
    ...catalogue,
    settings: { ...catalogue.settings, ...otherSystems.settings },
    voice: { ...catalogue.voice, ...otherSystems.voice },
  };
}

export const i18n = i18next.createInstance();

// The document's language follows the interface, for assistive technology.
i18n.on('languageChanged', (language) => {
  if (typeof document !== 'undefined') document.documentElement.lang = language;
});

void i18n
  .use(oneOrOtherPlurals)
  .use(initReactI18next)
  .init({
    resources: { en: { translation: forThisSystem(en, enOtherSystems) }, es: { translation: forThisSystem(es, esOtherSystems) } },
    lng: systemLanguage(),
    supportedLngs: [...SUPPORTED_LANGUAGES],
    fallbackLng: 'en',
    // Texts are shown as plain text, never as markup: values go in as typed.
    interpolation: { escapeValue: false },
    initAsync: false,
    returnNull: false,
  });

/** Translate: the text of a key in the current language, placeholders filled. */
export const t = i18n.t;

/** The current interface language. */
export function currentLanguage(): Language {
  return isLanguage(i18n.language) ? i18n.language : 'en';
}

/** Make `language` current; every mounted text redraws in it at once. */
export async function switchLanguage(language: Language): Promise<void> {
  await i18n.changeLanguage(language);
}
