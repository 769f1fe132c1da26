import './AboutDialog.css';

import { useEffect, useState } from 'react';

import { useTranslation } from '../../i18n';
import { invoke } from '../../shell/bridge';
import { appStore } from '../appStore';
import { AboutUpdateSection } from '../banners/AboutUpdateSection';
import { Logo } from '../frame/Logo';
import { leaveSafely } from '../frame/mainWindowGuards';
import { DialogFrame } from './DialogFrame';

export const WEBSITE = 'https://stelvane.com/prompter';

/** Shown until the core names its version (and outside the desktop app). */
const RELEASED_VERSION = '1.1.0';

/** The product, its version from the core, its maker and its promise of privacy. */
export function AboutDialog() {
  const { t } = useTranslation();
  const version = useCoreVersion();
  const close = () => appStore.getState().openDialog(null);

  return (
    <DialogFrame title={t('about.title')} width="narrow" onClose={close} className="about">
      <div className="about__content">
        <Logo size={88} />
        <div>
          <p className="about__name">{t('app.name')}</p>
          <p className="about__version">{t('about.version', { version })}</p>
        </div>
        <p>{t('about.madeBy')}</p>
        <button
          type="button"
          className="about__website"
          onClick={() => void invoke('opener:open_url', { url: WEBSITE }).catch(() => {})}
        >
          {t('about.website')}
        </button>
        <p className="about__privacy">{t('about.privacy')}</p>
        <AboutUpdateSection leave={leaveSafely} />
      </div>
    </DialogFrame>
  );
}

function useCoreVersion(): string {
  const [version, setVersion] = useState(RELEASED_VERSION);
  useEffect(() => {
    let shown = true;
    invoke('app:version').then(
      (answer) => {
        if (shown && answer !== '') setVersion(answer);
      },
      () => {},
    );
    return () => {
      shown = false;
    };
  }, []);
  return version;
}
