import { X } from 'lucide-react';
import { useEffect, useRef } from 'react';

import { useTranslation } from '../../i18n';
import { appStore } from '../appStore';

/** The layer the prompter is drawn on, over the whole window; Escape leaves it. */
export function PrompterLayer() {
  const { t } = useTranslation();
  const layer = useRef<HTMLDivElement>(null);
  const close = () => void appStore.getState().setPrompterOpen(false);

  useEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    layer.current?.focus();
    return () => {
      if (before?.isConnected) before.focus();
    };
  }, []);

  return (
    <div
      ref={layer}
      className="prompter-layer"
      role="dialog"
      aria-modal="true"
      aria-label={t('shortcuts.start')}
      tabIndex={-1}
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.preventDefault();
          close();
        }
      }}
    >
      <button type="button" className="btn btn--ghost prompter-layer__exit" onClick={close}>
        <X size={16} aria-hidden />
        {t('prompter.exit')}
      </button>
    </div>
  );
}
