/** The interface languages, in the order the language menus list them. */
export const SUPPORTED_LANGUAGES = ['en', 'es'] as const;

export type Language = (typeof SUPPORTED_LANGUAGES)[number];

/** Each language's own name, shown the same in every interface language. */
export const LANGUAGE_NAMES: Readonly<Record<Language, string>> = { en: 'English', es: 'Español' };

/** The stored choice (`ui.language`): a language, or `auto` to follow the system. */
export type LanguageSetting = 'auto' | Language;

export function isLanguage(value: unknown): value is Language {
  return value === 'en' || value === 'es';
}

/** The part of the web view's navigator that names the user's languages. */
export interface PreferredLanguages {
  readonly language?: string;
  readonly languages?: readonly string[];
}

/**
 * Spanish for any Spanish tag (es, es-ES, es-MX, es-419…), English for every
 * other tag and when the web view names none.
 */
export function systemLanguage(
  preferred: PreferredLanguages | undefined = globalThis.navigator,
): Language {
  const tag = preferred?.language || preferred?.languages?.[0] || '';
  return tag.toLowerCase().startsWith('es') ? 'es' : 'en';
}

/** The language a stored setting stands for; anything but `en`/`es` follows the system. */
export function resolveLanguage(setting: unknown): Language {
  return isLanguage(setting) ? setting : systemLanguage();
}
