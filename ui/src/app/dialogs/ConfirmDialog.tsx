import { useState } from 'react';

import { useTranslation } from '../../i18n';
import type { ConfirmRequest } from '../appStore';
import { DialogFrame } from './DialogFrame';

/**
 * The answer to `ask` and `askText`: a confirmation, its focus on Cancel so
 * that Enter keeps the data, or a text question with one field. Closing it
 * any other way answers no.
 */
export function ConfirmDialog({ request }: { request: ConfirmRequest }) {
  const { t } = useTranslation();
  const [text, setText] = useState(request.input ?? '');
  const question = request.input !== undefined;
  const blank = question && text.trim() === '';
  const cancel = () => request.resolve(false);
  const confirm = () => {
    if (!blank) request.resolve(true, text);
  };

  return (
    <DialogFrame
      title={question ? request.message : request.confirmLabel}
      width="narrow"
      onClose={cancel}
      footer={
        <>
          <button type="button" className="btn btn--secondary" onClick={cancel} data-autofocus={question ? undefined : true}>
            {t('common.cancel')}
          </button>
          <button
            type="button"
            className={`btn ${request.danger ? 'btn--danger' : 'btn--primary'}`}
            disabled={blank}
            onClick={confirm}
          >
            {request.confirmLabel}
          </button>
        </>
      }
    >
      {question ? (
        <input
          className="field"
          type="text"
          aria-label={request.message}
          value={text}
          data-autofocus
          onFocus={(event) => event.currentTarget.select()}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              confirm();
            }
          }}
        />
      ) : (
        <p>{request.message}</p>
      )}
    </DialogFrame>
  );
}
