import './Banners.css';

import { useEffect, useId, useState } from 'react';

import { useTranslation } from '../../i18n';
import { invoke, isDesktopShell } from '../../shell/bridge';

export interface CrashReportOptInProps {
  /** Whether reports are being saved; a failure reads as off. */
  readEnabled?: () => Promise<boolean>;
  /** Stores the choice; rejects when it could not. */
  setEnabled?: (enabled: boolean) => Promise<void>;
}

async function crashEnabled(): Promise<boolean> {
  try {
    return await invoke('crash_enabled');
  } catch {
    return false;
  }
}

async function setCrashEnabled(enabled: boolean): Promise<void> {
  await invoke('crash_set_enabled', { enabled });
}

/**
 * The settings dialog's crash-report section. Shown only inside the desktop
 * shell and once the core has said whether reports are on; the box changes
 * only after the core stored the new choice, so it never shows a state the
 * core does not have.
 */
export function CrashReportOptIn({ readEnabled = crashEnabled, setEnabled = setCrashEnabled }: CrashReportOptInProps) {
  const { t } = useTranslation();
  const hintId = useId();
  const [enabled, setShown] = useState<boolean | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!isDesktopShell()) return;
    let live = true;
    void readEnabled().then((on) => {
      if (live) setShown(on);
    });
    return () => {
      live = false;
    };
  }, [readEnabled]);

  if (enabled === null) return null;

  async function toggle(wanted: boolean) {
    setSaving(true);
    try {
      await setEnabled(wanted);
      setShown(wanted);
    } catch (failure) {
      console.error('crash report setting not stored:', failure);
    } finally {
      setSaving(false);
    }
  }

  return (
    <section className="settings__section">
      <h3 className="settings__heading">{t('crash.settingTitle')}</h3>
      <label className="crash-optin__check">
        <input
          type="checkbox"
          checked={enabled}
          disabled={saving}
          aria-describedby={hintId}
          onChange={(event) => void toggle(event.currentTarget.checked)}
        />
        {t('crash.setting')}
      </label>
      <p id={hintId} className="setting-hint">
        {t('crash.settingHint')}
      </p>
    </section>
  );
}
