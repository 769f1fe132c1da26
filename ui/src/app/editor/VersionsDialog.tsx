import './VersionsDialog.css';

import { useEffect, useState } from 'react';

import { getScript, listVersions, readVersion, type VersionEntry } from '../../db';
import { currentLanguage, useTranslation } from '../../i18n';
import { appStore } from '../appStore';
import { DialogFrame } from '../dialogs/DialogFrame';
import { VersionChanges } from './VersionChanges';
import { restoreVersion } from './versionRestore';

const REASONS = ['auto', 'manual', 'close', 'before-restore', 'initial'] as const;

type Shown = 'text' | 'changes';

/**
 * The current script's versions, newest first, and the selected one's text
 * or its changes against the current text, with the way back to it. The
 * list holds no texts: a version's text is read when it is shown. The
 * editor's pending edit is written before the list is read, so the newest
 * text is always there.
 */
export function VersionsDialog() {
  const { t } = useTranslation();
  const currentId = appStore((state) => state.currentId);
  const [versions, setVersions] = useState<VersionEntry[] | null>(null);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [shown, setShown] = useState<Shown>('text');
  const [restoring, setRestoring] = useState(false);
  const texts = useVersionTexts(selectedId);
  const currentText = useCurrentText(currentId, shown === 'changes' && versions !== null);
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
  const selectedText = selectedId === null ? undefined : texts.get(selectedId);
  const when = new Intl.DateTimeFormat(currentLanguage(), { dateStyle: 'medium', timeStyle: 'short' });
  const count = new Intl.NumberFormat(currentLanguage());

  async function restore(version: VersionEntry) {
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
                  <span className="versions__reason">
                    {reasonLabel(version.reason, t)} · {t('versions.length', { count: version.length, n: count.format(version.length) })}
                  </span>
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
                <div className="view-switch" role="group">
                  {(['text', 'changes'] as const).map((choice) => (
                    <button
                      key={choice}
                      type="button"
                      className="btn btn--ghost view-switch__button"
                      aria-pressed={shown === choice}
                      onClick={() => setShown(choice)}
                    >
                      {t(choice === 'text' ? 'versions.showText' : 'versions.showChanges')}
                    </button>
                  ))}
                </div>
                <button type="button" className="btn btn--primary" disabled={restoring} onClick={() => void restore(selected)}>
                  {t('versions.restore')}
                </button>
              </div>
              {selectedText === undefined || (shown === 'changes' && currentText === null) ? (
                <p className="versions__loading">{t('versions.loading')}</p>
              ) : shown === 'text' ? (
                <pre className="versions__body selectable" tabIndex={0}>
                  {selectedText}
                </pre>
              ) : (
                <VersionChanges current={currentText ?? ''} version={selectedText} />
              )}
            </div>
          )}
        </div>
      )}
    </DialogFrame>
  );
}

/** The texts of the versions shown so far, read one at a time as each is selected. */
function useVersionTexts(selectedId: number | null): ReadonlyMap<number, string> {
  const [texts, setTexts] = useState<ReadonlyMap<number, string>>(new Map());
  useEffect(() => {
    const { db } = appStore.getState();
    if (db === null || selectedId === null || texts.has(selectedId)) return;
    let current = true;
    void readVersion(db, selectedId).then((version) => {
      if (current && version !== null) setTexts((known) => new Map(known).set(version.id, version.body));
    });
    return () => {
      current = false;
    };
  }, [selectedId, texts]);
  return texts;
}

/** The script's stored text, read once the changes are first asked for (the editor's last edit is written by then). */
function useCurrentText(scriptId: string | null, wanted: boolean): string | null {
  const [text, setText] = useState<string | null>(null);
  useEffect(() => {
    const { db } = appStore.getState();
    if (db === null || scriptId === null || !wanted || text !== null) return;
    let current = true;
    void getScript(db, scriptId).then((script) => {
      if (current) setText(script?.body ?? '');
    });
    return () => {
      current = false;
    };
  }, [scriptId, wanted, text]);
  return text;
}

function reasonLabel(reason: string, t: ReturnType<typeof useTranslation>['t']): string {
  const known = REASONS.find((name) => name === reason);
  return known === undefined ? reason : t(`versions.reason.${known}`);
}
