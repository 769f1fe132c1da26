import './PasteDialog.css';

import { useState } from 'react';

import { useTranslation } from '../../i18n';
import { appStore } from '../appStore';
import { pasteText } from '../library/fileFlows';
import { DialogFrame } from './DialogFrame';

/** Paste as new script: a text area for the text, made into a script on Create. */
export function PasteDialog() {
  const { t } = useTranslation();
  const [text, setText] = useState('');
  const close = () => appStore.getState().openDialog(null);
  const create = () => {
    close();
    void pasteText(text);
  };

  return (
    <DialogFrame
      title={t('import.pasteTitle')}
      width="paste"
      onClose={close}
      footer={
        <>
          <button type="button" className="btn btn--secondary" onClick={close}>
            {t('common.cancel')}
          </button>
          <button type="button" className="btn btn--primary" disabled={text.trim() === ''} onClick={create}>
            {t('common.create')}
          </button>
        </>
      }
    >
      <p className="paste__hint">{t('import.pasteHint')}</p>
      <textarea
        className="field paste__text"
        aria-label={t('import.pasteTitle')}
        value={text}
        data-autofocus
        spellCheck={false}
        onChange={(event) => setText(event.target.value)}
      />
    </DialogFrame>
  );
}
