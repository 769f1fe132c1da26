import './Banners.css';

import { useEffect, useState } from 'react';

import { useTranslation } from '../../i18n';
import { appStore } from '../appStore';
import { discardUnsavedEdit, restoreUnsavedEdit, unsavedEditsToOffer, type UnsavedEdit } from '../editor/unsavedEdits';

/**
 * The strip that offers back text an earlier run could not save: Restore
 * puts it into its script (the text it replaces kept as a version), Discard
 * drops it. One kept text at a time, newest first; decided once per start.
 */
export function UnsavedEditBanner() {
  const { t } = useTranslation();
  const [offers, setOffers] = useState<UnsavedEdit[]>([]);

  useEffect(() => {
    const { db } = appStore.getState();
    if (db === null) return;
    let live = true;
    void unsavedEditsToOffer(db)
      .then((found) => {
        if (live) setOffers(found);
      })
      .catch((failure: unknown) => console.error('reading the unsaved edits failed:', failure));
    return () => {
      live = false;
    };
  }, []);

  const edit = offers[0];
  if (edit === undefined) return null;
  const next = () => setOffers((current) => current.slice(1));

  function discard() {
    discardUnsavedEdit(edit.script_id);
    next();
  }

  async function restore() {
    try {
      await restoreUnsavedEdit(appStore, edit);
      appStore.getState().showToast(t('unsaved.restored'));
      next();
    } catch (failure) {
      console.error('restoring the unsaved text failed:', failure);
      appStore.getState().showToast(t('editor.saveError'));
    }
  }

  return (
    <div className="banner banner--unsaved" role="status">
      <span className="banner__text">{t('unsaved.banner', { title: edit.title.trim() || t('library.untitled') })}</span>
      <button type="button" className="btn btn--ghost" onClick={discard}>
        {t('unsaved.discard')}
      </button>
      <button type="button" className="btn btn--secondary" onClick={() => void restore()}>
        {t('unsaved.restore')}
      </button>
    </div>
  );
}
