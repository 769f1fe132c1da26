import './DialogFrame.css';

import { X } from 'lucide-react';
import { useEffect, useId, useLayoutEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';

import { useTranslation } from '../../i18n';
import { initialFocus, tabStops } from './initialFocus';

/** Widths by what the dialog shows; everything else is `standard`. */
export type DialogWidth = 'standard' | 'wide' | 'paste' | 'settings' | 'narrow';

export interface DialogFrameProps {
  title: string;
  width?: DialogWidth;
  onClose(): void;
  footer?: ReactNode;
  children: ReactNode;
  /** Extra class on the panel, for the dialog's own styles. */
  className?: string;
}

/**
 * The frame every dialog of the main window is drawn in: a backdrop, the
 * panel with its title and Close button, a body that scrolls, an optional
 * footer. The focus moves in when it opens and back where it was when it
 * closes; Tab stays inside.
 */
export function DialogFrame({ title, width = 'standard', onClose, footer, children, className }: DialogFrameProps) {
  const { t } = useTranslation();
  const titleId = useId();
  const panel = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (panel.current !== null) (initialFocus(panel.current) ?? panel.current).focus();
    return () => {
      if (before?.isConnected) before.focus();
    };
  }, []);

  // Escape closes even when the focus has slipped out of the panel (a click on
  // the backdrop's padding, a field that vanished).
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== 'Escape' || panel.current?.contains(document.activeElement)) return;
      if (!isTopmost(panel.current)) return;
      event.preventDefault();
      event.stopPropagation();
      close.current();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  function onKeyDown(event: KeyboardEvent) {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      onClose();
    } else if (event.key === 'Tab' && panel.current !== null) {
      keepTabInside(event, panel.current);
    }
  }

  return (
    <div
      className="dialog-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={panel}
        className={`dialog dialog--${width}${className ? ` ${className}` : ''}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        onKeyDown={onKeyDown}
      >
        <header className="dialog__header">
          <h2 id={titleId} className="dialog__title">
            {title}
          </h2>
          <button type="button" className="btn btn--ghost btn--icon" aria-label={t('common.close')} title={t('common.close')} data-dialog-close onClick={onClose}>
            <X size={18} aria-hidden />
          </button>
        </header>
        <div className="dialog__body">{children}</div>
        {footer !== undefined && <footer className="dialog__footer">{footer}</footer>}
      </div>
    </div>
  );
}

/** A confirmation drawn over a dialog owns the Escape key. */
function isTopmost(panel: HTMLElement | null): boolean {
  const dialogs = document.querySelectorAll('[role="dialog"][aria-modal="true"]');
  return panel !== null && dialogs[dialogs.length - 1] === panel;
}

function keepTabInside(event: KeyboardEvent, panel: HTMLElement): void {
  const stops = tabStops(panel);
  if (stops.length === 0) return;
  const first = stops[0];
  const last = stops[stops.length - 1];
  if (event.shiftKey && document.activeElement === first) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && document.activeElement === last) {
    event.preventDefault();
    first.focus();
  }
}
