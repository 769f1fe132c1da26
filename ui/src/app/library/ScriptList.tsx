import './ScriptList.css';

import { Trash2 } from 'lucide-react';
import { useState, type DragEvent, type KeyboardEvent } from 'react';

import { useTranslation } from '../../i18n';
import { appStore } from '../appStore';
import { importDroppedFiles } from './fileFlows';
import { emptyTrash } from './libraryActions';
import { neighbourId } from './listNavigation';
import { ScriptListItem } from './ScriptListItem';
import { SearchField } from './SearchField';
import { useNow } from './useNow';

const hasFiles = (event: DragEvent) => event.dataTransfer.types.includes('Files');

// The rows' handlers, the same functions for every row and every drawing.
const selectRow = (id: string) => void appStore.getState().selectScript(id);

function moveFrom(id: string, event: KeyboardEvent<HTMLElement>) {
  const step = event.key === 'ArrowDown' ? 1 : event.key === 'ArrowUp' ? -1 : 0;
  if (step === 0) return;
  event.preventDefault();
  const next = neighbourId(appStore.getState().scripts, id, step);
  if (next === null) return;
  event.currentTarget.parentElement?.querySelector<HTMLElement>(`[data-script-id="${CSS.escape(next)}"]`)?.focus();
  selectRow(next);
}

/** The column of scripts: the search field, the rows of the current filter, and the drop zone for files. */
export function ScriptList() {
  const { t } = useTranslation();
  const scripts = appStore((state) => state.scripts);
  const currentId = appStore((state) => state.currentId);
  const filter = appStore((state) => state.filter);
  const query = appStore((state) => state.query);
  const now = useNow(30_000);
  const [dragging, setDragging] = useState(false);
  const inTrash = filter.kind === 'trash';
  const focusableId = scripts.some((row) => row.id === currentId) ? currentId : (scripts[0]?.id ?? null);

  function onDrop(event: DragEvent) {
    if (!hasFiles(event)) return;
    event.preventDefault();
    setDragging(false);
    void importDroppedFiles([...event.dataTransfer.files]);
  }

  return (
    <section
      className={`script-list${dragging ? ' script-list--dragging' : ''}`}
      onDragEnter={(event) => {
        if (hasFiles(event)) setDragging(true);
      }}
      onDragOver={(event) => {
        if (!hasFiles(event)) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
      }}
      onDragLeave={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setDragging(false);
      }}
      onDrop={onDrop}
    >
      <div className="script-list__top">
        <SearchField />
        {inTrash && scripts.length > 0 && (
          <button type="button" className="btn btn--secondary script-list__empty-trash" onClick={() => void emptyTrash()}>
            <Trash2 size={16} aria-hidden />
            {t('library.emptyTrash')}
          </button>
        )}
      </div>
      <div className="script-list__rows" role="listbox" aria-label="Scripts">
        {scripts.map((row) => (
          <ScriptListItem
            key={row.id}
            row={row}
            selected={row.id === currentId}
            focusable={row.id === focusableId}
            inTrash={inTrash}
            now={now}
            onSelect={selectRow}
            onKeyDown={moveFrom}
          />
        ))}
      </div>
      {scripts.length === 0 && (
        <p className="script-list__empty">
          {query.trim() !== ''
            ? t('library.noResults', { query })
            : inTrash
              ? t('library.noScripts')
              : t('library.dropHere')}
        </p>
      )}
    </section>
  );
}
