import { Download } from 'lucide-react';
import { useState } from 'react';

import { exportScript, type ExportExtension } from '../../export';
import { useTranslation } from '../../i18n';
import { comboDisplay } from '../../prompter/keymap';
import { appStore } from '../appStore';

/** The Export button and its two formats; the menu closes when the pointer leaves it. */
export function ExportMenu({ scriptId }: { scriptId: string }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);

  function run(extension: ExportExtension) {
    setOpen(false);
    const { db, showToast } = appStore.getState();
    if (db !== null) void exportScript({ db, showToast }, scriptId, extension);
  }

  return (
    <div className="export-menu" onMouseLeave={() => setOpen(false)}>
      <button
        type="button"
        className="btn btn--ghost btn--icon"
        aria-label={`${t('editor.export')} (${comboDisplay('Ctrl+E')})`}
        title={`${t('editor.export')} (${comboDisplay('Ctrl+E')})`}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <Download size={18} aria-hidden />
      </button>
      {open && (
        <div className="export-menu__list" role="menu">
          <button type="button" role="menuitem" className="btn btn--ghost" onClick={() => run('txt')}>
            {t('editor.exportTxt')}
          </button>
          <button type="button" role="menuitem" className="btn btn--ghost" onClick={() => run('md')}>
            {t('editor.exportMd')}
          </button>
        </div>
      )}
    </div>
  );
}
