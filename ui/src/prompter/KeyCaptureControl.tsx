import { useEffect, useRef, useState } from 'react';

import { useTranslation } from '../i18n';
import { comboDisplay, comboFromKeyEvent } from './keymap';

const ONLY_MODIFIERS = new Set(['', 'Ctrl', 'Alt', 'Shift', 'Ctrl+Alt', 'Ctrl+Shift', 'Alt+Shift', 'Ctrl+Alt+Shift']);

interface KeyCaptureControlProps {
  combo: string;
  /** Names the action, for assistive technology. */
  label: string;
  /** A refusal message for a captured combo, or null to accept it. */
  validate(combo: string): string | null;
  onCapture(combo: string): void;
  /** Told when capturing starts and stops, so system-wide hotkeys can step aside meanwhile. */
  onCapturing?(capturing: boolean): void;
}

/**
 * Shows a binding; a click captures the next key combination. While it
 * captures, it takes every key press of the window before anything else.
 */
export function KeyCaptureControl(props: KeyCaptureControlProps) {
  const { combo, label } = props;
  const { t } = useTranslation();
  const [capturing, setCapturing] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  // The owner's functions may change on every render; a capture uses the latest.
  const latest = useRef(props);
  latest.current = props;

  useEffect(() => {
    if (!capturing) return;
    const { validate, onCapture, onCapturing } = latest.current;
    onCapturing?.(true);
    const take = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.key === 'Escape') {
        setCapturing(false);
        return;
      }
      const captured = comboFromKeyEvent(event);
      if (ONLY_MODIFIERS.has(captured)) return;
      const message = validate(captured);
      setRefusal(message);
      if (message === null) onCapture(captured);
      setCapturing(false);
    };
    window.addEventListener('keydown', take, { capture: true });
    return () => {
      window.removeEventListener('keydown', take, { capture: true });
      onCapturing?.(false);
    };
  }, [capturing]);

  return (
    <div className="key-capture">
      <button
        type="button"
        className={`key-capture__button${capturing ? ' key-capture__button--capturing' : ''}`}
        aria-label={`${label}: ${comboDisplay(combo)}`}
        onClick={() => {
          setRefusal(null);
          setCapturing(true);
        }}
      >
        {capturing ? t('prompter.panel.pressKeys') : comboDisplay(combo)}
      </button>
      {refusal !== null && (
        <span className="key-capture__refusal" role="alert">
          {refusal}
        </span>
      )}
    </div>
  );
}
