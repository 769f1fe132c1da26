import './EditorArea.css';

import { Copy, FileText, Play, RotateCcw, Trash2 } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';

import { getScript, type ScriptRow } from '../../db';
import { useTranslation } from '../../i18n';
import { parseScript } from '../../script/markup';
import { ScriptPreview } from '../../script/ScriptPreview';
import { appStore } from '../appStore';
import { startPrompter } from '../commands/prompterCommands';
import { deleteScriptForever, duplicateScript, restoreScript, trashScript } from '../library/libraryActions';

/**
 * The editor's place in the window: the current script's title and its
 * preview, with the actions on it; the empty state when no script is open.
 */
export function EditorArea() {
  const { t } = useTranslation();
  const currentId = appStore((state) => state.currentId);
  const reloadEditor = appStore((state) => state.reloadEditor);
  // Restoring or renaming changes the list; the script is read again with it.
  const listed = appStore((state) => state.scripts);
  const [script, setScript] = useState<ScriptRow | null>(null);

  useEffect(() => {
    const { db } = appStore.getState();
    if (currentId === null || db === null) {
      setScript(null);
      return;
    }
    let current = true;
    void getScript(db, currentId).then((row) => {
      if (current) setScript(row);
    });
    return () => {
      current = false;
    };
  }, [currentId, reloadEditor, listed]);

  const blocks = useMemo(() => parseScript(script?.body ?? ''), [script?.body]);

  if (script === null || script.id !== currentId) {
    return (
      <section className="editor-area editor-area--empty" aria-label="Editor">
        <FileText size={40} aria-hidden strokeWidth={1.5} />
        <p>{t('editor.nothingSelected')}</p>
      </section>
    );
  }

  const trashed = script.deleted_at !== null;
  return (
    <section className="editor-area" aria-label="Editor">
      {trashed && (
        <div className="editor-area__banner">
          <span>{t('editor.trashed')}</span>
          <button type="button" className="btn btn--secondary" onClick={() => void restoreScript(script.id)}>
            <RotateCcw size={16} aria-hidden />
            {t('common.restore')}
          </button>
          <button type="button" className="btn btn--danger" onClick={() => void deleteScriptForever(script.id, script.title)}>
            {t('library.deleteForever')}
          </button>
        </div>
      )}
      <header className="editor-area__header">
        <h1 className="editor-area__title">{script.title === '' ? t('library.untitled') : script.title}</h1>
        <div className="editor-area__actions">
          <button
            type="button"
            className="btn btn--ghost btn--icon"
            aria-label={t('library.duplicate')}
            title={t('library.duplicate')}
            onClick={() => void duplicateScript()}
          >
            <Copy size={18} aria-hidden />
          </button>
          <button
            type="button"
            className="btn btn--ghost btn--icon"
            aria-label={t('library.moveToTrash')}
            title={t('library.moveToTrash')}
            disabled={trashed}
            onClick={() => void trashScript(script.id)}
          >
            <Trash2 size={18} aria-hidden />
          </button>
          <button type="button" className="btn btn--primary" disabled={trashed} onClick={() => void startPrompter()}>
            <Play size={16} aria-hidden />
            {t('editor.start')}
          </button>
        </div>
      </header>
      <div className="editor-area__preview selectable">
        <ScriptPreview blocks={blocks} pauseLabel={t('editor.pauseMark')} />
      </div>
    </section>
  );
}
