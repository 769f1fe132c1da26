import type { ScriptLanguage } from '../../db';
import { useTranslation } from '../../i18n';

export interface LanguageMenuProps {
  language: ScriptLanguage | null;
  /** What automatic detection makes of the text now. */
  detected: ScriptLanguage;
  disabled: boolean;
  onChange(language: ScriptLanguage | null): void;
}

/** The script's language, named in the interface's language: automatic (with what it detects now), English or Spanish. */
export function LanguageMenu({ language, detected, disabled, onChange }: LanguageMenuProps) {
  const { t } = useTranslation();
  return (
    <select
      className="field editor-controls__menu"
      aria-label={t('editor.language')}
      title={t('editor.language')}
      value={language ?? ''}
      disabled={disabled}
      onChange={(event) => {
        const value = event.currentTarget.value;
        onChange(value === 'en' || value === 'es' ? value : null);
      }}
    >
      <option value="">{t('editor.languageAuto', { lang: t(`languages.inText.${detected}`) })}</option>
      <option value="en">{t('languages.en')}</option>
      <option value="es">{t('languages.es')}</option>
    </select>
  );
}
