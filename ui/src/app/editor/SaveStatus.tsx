import { createStore, useStore, type StoreApi } from 'zustand';

import { useTranslation } from '../../i18n';
import type { SaveStatus as Status } from './editorSession';

const TEXT_KEYS = { saving: 'editor.saving', error: 'editor.saveError', saved: 'editor.saved' } as const;

/**
 * The open script's save status, held apart from the editor: the first key
 * after a pause says "saving", and only the footer's word should redraw for
 * it, not the whole editor around the field being typed in.
 */
export type SaveStatusStore = StoreApi<{ status: Status }>;

export function createSaveStatusStore(): SaveStatusStore {
  return createStore<{ status: Status }>(() => ({ status: 'saved' }));
}

/** The dot and word at the footer's right; announced politely as it changes. */
export function SaveStatus({ store }: { store: SaveStatusStore }) {
  const { t } = useTranslation();
  const status = useStore(store, (state) => state.status);
  return (
    <span className={`save-status save-status--${status}`} role="status" aria-live="polite">
      <span className="save-status__dot" aria-hidden />
      {t(TEXT_KEYS[status])}
    </span>
  );
}
