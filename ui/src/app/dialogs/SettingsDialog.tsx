import './SettingsDialog.css';

import { useId } from 'react';

import { LANGUAGE_NAMES, SUPPORTED_LANGUAGES, useTranslation, type LanguageSetting } from '../../i18n';
import { appStore } from '../appStore';
import { CrashReportOptIn } from '../banners/CrashReportOptIn';
import type { UiTheme } from '../presets';
import { DialogFrame } from './DialogFrame';
import { PresetForm } from './PresetForm';

const THEMES: readonly UiTheme[] = ['dark', 'light'];

/**
 * Language, theme and the prompter defaults. Every change is stored at once;
 * the defaults pass the preset sanitiser on the way, so the form shows a
 * value pulled into range while the user is still typing.
 */
export function SettingsDialog() {
  const { t } = useTranslation();
  const ids = useId();
  const languageSetting = appStore((state) => state.languageSetting);
  const theme = appStore((state) => state.theme);
  const globalPreset = appStore((state) => state.globalPreset);
  const store = appStore.getState();
  const close = () => store.openDialog(null);

  return (
    <DialogFrame title={t('settings.title')} width="settings" onClose={close} className="settings">
      <div className="settings__menus">
        <div className="settings__field">
          <label htmlFor={`${ids}-language`}>{t('settings.language')}</label>
          <select
            id={`${ids}-language`}
            className="field"
            value={languageSetting === 'en' || languageSetting === 'es' ? languageSetting : 'auto'}
            onChange={(event) => void store.setLanguage(event.target.value as LanguageSetting)}
          >
            <option value="auto">{t('settings.languageAuto')}</option>
            {SUPPORTED_LANGUAGES.map((language) => (
              <option key={language} value={language} lang={language}>
                {LANGUAGE_NAMES[language]}
              </option>
            ))}
          </select>
        </div>
        <div className="settings__field">
          <label htmlFor={`${ids}-theme`}>{t('settings.theme')}</label>
          <select
            id={`${ids}-theme`}
            className="field"
            value={theme}
            onChange={(event) => void store.setTheme(event.target.value as UiTheme)}
          >
            {THEMES.map((value) => (
              <option key={value} value={value}>
                {t(`settings.${value}`)}
              </option>
            ))}
          </select>
        </div>
      </div>

      <section className="settings__section">
        <h3 className="settings__heading">{t('settings.defaults')}</h3>
        <PresetForm value={globalPreset} onChange={(preset) => void store.setGlobalPreset(preset)} />
      </section>

      <CrashReportOptIn />

      <div className="settings__buttons">
        <button type="button" className="btn btn--secondary" onClick={() => store.openDialog('about')}>
          {t('settings.about')}
        </button>
        <button type="button" className="btn btn--secondary" onClick={() => store.openDialog('shortcuts')}>
          {t('settings.shortcuts')}
        </button>
      </div>
    </DialogFrame>
  );
}
