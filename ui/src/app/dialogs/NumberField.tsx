import { useState } from 'react';

import type { NumberRange } from '../presets';

export interface NumberFieldProps {
  id: string;
  value: number;
  range: NumberRange;
  step: number;
  disabled: boolean;
  onValue(value: number): void;
}

/** Reads typed text as a decimal number; null when it gives none. */
function readDecimal(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  const number = Number(trimmed);
  return Number.isFinite(number) ? number : null;
}

/**
 * A number field that hands every finite value on at once. It keeps the
 * text as typed ("1." on the way to "1.5") until the owner answers with a
 * different value, for example one pulled into range, which it then shows.
 */
export function NumberField({ id, value, range, step, disabled, onValue }: NumberFieldProps) {
  const [shown, setShown] = useState({ text: String(value), value });
  if (shown.value !== value) setShown({ text: String(value), value });

  return (
    <input
      id={id}
      className="field"
      type="number"
      inputMode="decimal"
      min={range.min}
      max={range.max}
      step={step}
      disabled={disabled}
      value={shown.text}
      onChange={(event) => {
        const number = readDecimal(event.target.value);
        setShown({ text: event.target.value, value: number ?? shown.value });
        if (number !== null) onValue(number);
      }}
      onBlur={() => setShown({ text: String(value), value })}
    />
  );
}
