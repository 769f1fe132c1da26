import './ScriptList.css';

import { Trash2 } from 'lucide-react';
import { useState, type DragEvent } from 'react';

import { useTranslation } from '../../i18n';
import { appStore } from '../appStore';
import { importDroppedFiles } from './fileFlows';
import { emptyTrash } from './libraryActions';
import { ScriptRows } from './ScriptRows';
import { SearchField } from './SearchField';

const hasFiles = (event: DragEvent) => event.dataTransfer.types.includes('Files');

/** The column of scripts: the search field, the rows of the current filter, and the drop zone for files. */
export function ScriptList() {
  const { t } = useTranslation();
  const scripts = appStore((state) => state.scripts);
  const currentId = appStore((state) => state.currentId);
  const filter = appStore((state) => state.filter);
  const query = appStore((state) => state.query);
  const [dragging, setDragging] = useState(false);
  const inTrash = filter.kind === 'trash';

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
        {scripts.length > 0 && <ScriptRows scripts={scripts} currentId={currentId} inTrash={inTrash} />}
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
