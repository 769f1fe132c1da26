import './Banners.css';

import { useEffect, useState } from 'react';

import { useTranslation } from '../../i18n';
import { checkForUpdate, installUpdate, type AvailableUpdate, type UpdateCheckResult } from './updates';

/** The one automatic check of a run waits this long after the window starts. */
export const UPDATE_CHECK_DELAY_MS = 5_000;

export interface UpdateBannerProps {
  /** The leave steps of the main window: last save, overlay closed. */
  leave(): Promise<void>;
  check?: () => Promise<UpdateCheckResult>;
  install?: (update: AvailableUpdate, leave: () => Promise<void>) => Promise<void>;
}

/**
 * Five seconds after start, one check; with a newer release, the strip with
 * Later (gone for this run) and Install and restart. A failed check or
 * install shows nothing: the About dialog is where the reasons are told.
 */
export function UpdateBanner({ leave, check = checkForUpdate, install = installUpdate }: UpdateBannerProps) {
  const { t } = useTranslation();
  const [update, setUpdate] = useState<AvailableUpdate | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    const timer = setTimeout(() => {
      void check().then((result) => {
        if (live && result.kind === 'available') setUpdate(result);
      });
    }, UPDATE_CHECK_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [check]);

  if (update === null) return null;

  async function installNow(available: AvailableUpdate) {
    setBusy(true);
    try {
      await install(available, leave);
    } catch (failure) {
      console.error('update failed:', failure);
      setUpdate(null);
    } finally {
      setBusy(false);
    }
  }

  return (
    <div className="banner banner--update" role="status">
      <span className="banner__text">{t('update.banner', { version: update.version })}</span>
      <button type="button" className="btn btn--ghost" disabled={busy} onClick={() => setUpdate(null)}>
        {t('update.later')}
      </button>
      <button type="button" className="btn btn--secondary" disabled={busy} onClick={() => void installNow(update)}>
        {update.install === 'system' ? t('update.openPackage') : t('about.install')}
      </button>
    </div>
  );
}
