import './VersionsDialog.css';

import { useEffect, useState } from 'react';

import { listVersions, type VersionRow } from '../../db';
import { currentLanguage, useTranslation } from '../../i18n';
import { appStore } from '../appStore';
import { DialogFrame } from '../dialogs/DialogFrame';
import { restoreVersion } from './versionRestore';

const REASONS = ['auto', 'manual', 'close', 'before-restore', 'initial'] as const;

/**
 * The current script's versions, newest first, and the selected one's text
 * with the way back to it. The editor's pending edit is written before the
 * list is read, so the newest text is always there.
 */
export function VersionsDialog() {
  const { t } = useTranslation();
  const currentId = appStore((state) => state.currentId);
  const [versions, setVersions] = useState<VersionRow[] | null>(null);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [restoring, setRestoring] = useState(false);
  const close = () => appStore.getState().openDialog(null);

  useEffect(() => {
    const { db, editorHooks } = appStore.getState();
    if (db === null || currentId === null) return;
    let current = true;
    void (async () => {
      await editorHooks.flush?.();
      const rows = await listVersions(db, currentId);
      if (!current) return;
      setVersions(rows);
      setSelectedId(rows[0]?.id ?? null);
    })();
    return () => {
      current = false;
    };
  }, [currentId]);

  const selected = versions?.find((version) => version.id === selectedId) ?? null;
  const when = new Intl.DateTimeFormat(currentLanguage(), { dateStyle: 'medium', timeStyle: 'short' });

  async function restore(version: VersionRow) {
    setRestoring(true);
    try {
      await restoreVersion(appStore, version);
      close();
    } catch (failure) {
      console.error('restoring a version failed:', failure);
      setRestoring(false);
    }
  }

  return (
    <DialogFrame title={t('versions.title')} width="wide" onClose={close} className="versions">
      {versions !== null && versions.length === 0 && <p className="versions__empty">{t('versions.empty')}</p>}
      {versions !== null && versions.length > 0 && (
        <div className="versions__layout">
          <ul className="versions__list">
            {versions.map((version) => (
              <li key={version.id}>
                <button
                  type="button"
                  className="versions__entry"
                  aria-pressed={version.id === selectedId}
                  onClick={() => setSelectedId(version.id)}
                >
                  <span className="versions__time">{when.format(version.created_at)}</span>
                  <span className="versions__reason">{reasonLabel(version.reason, t)}</span>
                </button>
              </li>
            ))}
          </ul>
          {selected !== null && (
            <div className="versions__detail">
              <div className="versions__head">
                <h3 className="versions__title" title={selected.title}>
                  {selected.title}
                </h3>
                <button
                  type="button"
                  className="btn btn--primary"
                  disabled={restoring}
                  onClick={() => void restore(selected)}
                >
                  {t('versions.restore')}
                </button>
              </div>
              <pre className="versions__body selectable" tabIndex={0}>
                {selected.body}
              </pre>
            </div>
          )}
        </div>
      )}
    </DialogFrame>
  );
}

function reasonLabel(reason: string, t: ReturnType<typeof useTranslation>['t']): string {
  const known = REASONS.find((name) => name === reason);
  return known === undefined ? reason : t(`versions.reason.${known}`);
}
