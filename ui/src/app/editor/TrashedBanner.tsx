import { RotateCcw, Trash2 } from 'lucide-react';

import { useTranslation } from '../../i18n';
import { appStore } from '../appStore';
import { deleteScriptForever, restoreScript } from '../library/libraryActions';

export interface TrashedBannerProps {
  scriptId: string;
  title: string;
}

/** Over a trashed script: what it is, and the way out of the Trash either way. */
export function TrashedBanner({ scriptId, title }: TrashedBannerProps) {
  const { t } = useTranslation();

  async function restore() {
    await restoreScript(scriptId);
    appStore.getState().bump('reloadEditor');
  }

  return (
    <div className="editor-banner" role="region" aria-label={t('editor.trashed')}>
      <Trash2 size={18} aria-hidden />
      <span className="editor-banner__text">{t('editor.trashed')}</span>
      <button type="button" className="btn btn--secondary" onClick={() => void restore()}>
        <RotateCcw size={16} aria-hidden />
        {t('common.restore')}
      </button>
      <button type="button" className="btn btn--danger" onClick={() => void deleteScriptForever(scriptId, title)}>
        {t('library.deleteForever')}
      </button>
    </div>
  );
}
