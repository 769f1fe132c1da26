import { X } from 'lucide-react';
import { useCallback, useEffect, useId, useState } from 'react';

import { addTagToScript, listScriptTags, removeTagFromScript, type TagRow } from '../../db';
import { useTranslation } from '../../i18n';
import type { DatabaseConnection } from '../../shell/database';
import { appStore } from '../appStore';
import { finalTagName, splitTagField } from './tagInput';

export interface TagEditorProps {
  scriptId: string;
  readOnly: boolean;
}

/**
 * The script's tags as chips, and a field that adds them: a comma completes
 * the names before it, Enter or leaving the field adds the rest, Backspace
 * in the empty field removes the last chip.
 */
export function TagEditor({ scriptId, readOnly }: TagEditorProps) {
  const { t } = useTranslation();
  const suggestionsId = useId();
  const inUse = appStore((state) => state.tags);
  const [tags, setTags] = useState<TagRow[]>([]);
  const [text, setText] = useState('');

  const reload = useCallback(async () => {
    const { db } = appStore.getState();
    if (db === null) return;
    setTags(await listScriptTags(db, scriptId));
  }, [scriptId]);

  useEffect(() => {
    void reload();
  }, [reload]);

  async function change(apply: (db: DatabaseConnection) => Promise<void>) {
    const { db } = appStore.getState();
    if (db === null) return;
    await apply(db);
    await reload();
    await appStore.getState().refresh();
  }

  const add = (names: string[]) =>
    names.length === 0
      ? Promise.resolve()
      : change(async (db) => {
          for (const name of names) await addTagToScript(db, scriptId, name);
        });

  function onText(value: string) {
    const { add: complete, rest } = splitTagField(value);
    setText(rest);
    void add(complete);
  }

  function commit() {
    const name = finalTagName(text);
    setText('');
    if (name !== null) void add([name]);
  }

  return (
    <div className="tag-editor">
      {tags.map((tag) => (
        <span key={tag.id} className="tag-chip" title={tag.name}>
          <span className="tag-chip__name">{tag.name}</span>
          {!readOnly && (
            <button
              type="button"
              className="tag-chip__remove"
              aria-label={`${t('common.delete')} ${tag.name}`}
              title={t('common.delete')}
              onClick={() => void change((db) => removeTagFromScript(db, scriptId, tag.id))}
            >
              <X size={12} aria-hidden />
            </button>
          )}
        </span>
      ))}
      {!readOnly && (
        <>
          <input
            className="tag-editor__field"
            aria-label={t('editor.addTag')}
            placeholder={t('editor.addTag')}
            list={suggestionsId}
            value={text}
            onChange={(event) => onText(event.currentTarget.value)}
            onBlur={commit}
            onKeyDown={(event) => {
              if (event.key === 'Enter') {
                event.preventDefault();
                commit();
              } else if (event.key === 'Backspace' && text === '' && tags.length > 0) {
                const last = tags[tags.length - 1];
                void change((db) => removeTagFromScript(db, scriptId, last.id));
              }
            }}
          />
          <datalist id={suggestionsId}>
            {inUse.map((tag) => (
              <option key={tag.id} value={tag.name} />
            ))}
          </datalist>
        </>
      )}
    </div>
  );
}
