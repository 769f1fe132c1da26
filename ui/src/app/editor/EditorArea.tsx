import './EditorArea.css';

import { FileText } from 'lucide-react';
import { useEffect, useState } from 'react';

import { getScript, type ScriptRow } from '../../db';
import { useTranslation } from '../../i18n';
import { appStore } from '../appStore';
import { ScriptEditor } from './ScriptEditor';

/**
 * The editor's place in the window. Each change of the current script or
 * of the reload counter closes the open editor at once (its leave steps
 * start), reads the script and opens a fresh editor on it.
 */
export function EditorArea() {
  const { t } = useTranslation();
  const currentId = appStore((state) => state.currentId);
  const reloadEditor = appStore((state) => state.reloadEditor);
  const [loaded, setLoaded] = useState<{ script: ScriptRow | null; reload: number } | null>(null);

  useEffect(() => {
    setLoaded(null);
    const { db } = appStore.getState();
    if (currentId === null || db === null) return;
    let current = true;
    void getScript(db, currentId).then((script) => {
      if (current) setLoaded({ script, reload: reloadEditor });
    });
    return () => {
      current = false;
    };
  }, [currentId, reloadEditor]);

  if (currentId === null) {
    return (
      <section className="editor-area editor-area--empty" aria-label={t('editor.edit')}>
        <FileText size={40} aria-hidden strokeWidth={1.5} />
        <p>{t('editor.nothingSelected')}</p>
      </section>
    );
  }
  const script = loaded?.script ?? null;
  return (
    <div className="editor-area">
      {script !== null && script.id === currentId && loaded?.reload === reloadEditor && (
        <ScriptEditor key={`${script.id}:${reloadEditor}`} script={script} />
      )}
    </div>
  );
}
