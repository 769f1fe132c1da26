import './Banners.css';

import { Download } from 'lucide-react';
import { useState } from 'react';

import { useTranslation, type MessageKey } from '../../i18n';
import {
  checkForUpdate,
  installUpdate,
  updateFailureKey,
  type AvailableUpdate,
  type UpdateCheckResult,
} from './updates';

export type AboutUpdateState =
  | { kind: 'idle' }
  | { kind: 'checking' }
  | { kind: 'none' }
  | { kind: 'available'; update: AvailableUpdate }
  | { kind: 'error'; reason: string }
  | { kind: 'installing'; update: AvailableUpdate };

export interface AboutUpdateSectionProps {
  /** The leave steps of the main window: last save, overlay closed. */
  leave(): Promise<void>;
  check?: () => Promise<UpdateCheckResult>;
  install?: (update: AvailableUpdate, leave: () => Promise<void>) => Promise<void>;
}

/**
 * The bottom of the About dialog: Check for updates, what the check found,
 * and Install and restart. A failure tells its reason (a refused signature,
 * a downgrade, …) or, for anything else, that the computer may be offline.
 * Starts at `idle` each time the dialog opens.
 */
export function AboutUpdateSection({ leave, check = checkForUpdate, install = installUpdate }: AboutUpdateSectionProps) {
  const { t } = useTranslation();
  const [state, setState] = useState<AboutUpdateState>({ kind: 'idle' });
  const busy = state.kind === 'checking' || state.kind === 'installing';
  const status = statusKey(state);

  async function runCheck() {
    setState({ kind: 'checking' });
    const result = await check();
    setState(result.kind === 'available' ? { kind: 'available', update: result } : result);
  }

  async function runInstall(update: AvailableUpdate) {
    setState({ kind: 'installing', update });
    try {
      await install(update, leave);
      // A system package opens in the installer and this copy keeps running.
      setState({ kind: 'available', update });
    } catch (failure) {
      setState({ kind: 'error', reason: failure instanceof Error ? failure.message : String(failure) });
    }
  }

  return (
    <section className="about-update" aria-label={t('about.check')}>
      <button type="button" className="btn btn--primary" disabled={busy} onClick={() => void runCheck()}>
        <Download size={16} aria-hidden />
        {state.kind === 'checking' ? t('about.checking') : t('about.check')}
      </button>
      <p className="about-update__status" role="status" data-update-status>
        {status === null ? '' : t(status)}
      </p>
      {state.kind === 'available' && (
        <div className="about-update__available">
          <span>{t('about.available', { version: state.update.version })}</span>
          <button type="button" className="btn btn--primary" onClick={() => void runInstall(state.update)}>
            {state.update.install === 'system' ? t('update.openPackage') : t('about.install')}
          </button>
        </div>
      )}
    </section>
  );
}

function statusKey(state: AboutUpdateState): MessageKey | null {
  switch (state.kind) {
    case 'none':
      return 'about.upToDate';
    case 'error':
      return updateFailureKey(state.reason);
    case 'installing':
      return 'about.installing';
    default:
      return null;
  }
}
