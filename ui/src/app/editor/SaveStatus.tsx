import { useTranslation } from '../../i18n';
import type { SaveStatus as Status } from './editorSession';

const TEXT_KEYS = { saving: 'editor.saving', error: 'editor.saveError', saved: 'editor.saved' } as const;

/** The dot and word at the footer's right; announced politely as it changes. */
export function SaveStatus({ status }: { status: Status }) {
  const { t } = useTranslation();
  return (
    <span className={`save-status save-status--${status}`} role="status" aria-live="polite">
      <span className="save-status__dot" aria-hidden />
      {t(TEXT_KEYS[status])}
    </span>
  );
}
