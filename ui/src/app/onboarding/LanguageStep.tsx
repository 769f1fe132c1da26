import { LANGUAGE_NAMES, SUPPORTED_LANGUAGES, useTranslation, type Language } from '../../i18n';

/** Two large buttons, each naming its language in that language; the interface's own is pressed. */
export function LanguageStep({ onChoose }: { onChoose(language: Language): void }) {
  const { t, i18n } = useTranslation();
  const current: Language = i18n.language.startsWith('es') ? 'es' : 'en';

  return (
    <>
      <h3 className="guide__heading">{t('onboarding.langTitle')}</h3>
      <div className="guide__languages">
        {SUPPORTED_LANGUAGES.map((language) => (
          <button
            key={language}
            type="button"
            className="guide__language"
            lang={language}
            aria-pressed={language === current}
            onClick={() => onChoose(language)}
          >
            <span className="guide__language-name">{LANGUAGE_NAMES[language]}</span>
            <span className="guide__language-line">{t('onboarding.langLine', { lng: language })}</span>
          </button>
        ))}
      </div>
      <p className="guide__hint">{t('onboarding.langHint')}</p>
    </>
  );
}
