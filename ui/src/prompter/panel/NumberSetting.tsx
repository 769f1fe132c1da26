import { useEffect, useId, useState } from 'react';

interface NumberSettingProps {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  /** Receives only finite numbers; the owner's sanitiser clamps them. */
  onChange(value: number): void;
}

/** A labelled number field; what is typed is written once it is a finite number, and shown clamped on leaving. */
export function NumberSetting({ label, value, min, max, step, onChange }: NumberSettingProps) {
  const id = useId();
  const [text, setText] = useState(String(value));
  useEffect(() => setText(String(value)), [value]);
  return (
    <div className="panel-row">
      <label htmlFor={id}>{label}</label>
      <input
        id={id}
        className="panel-number"
        type="number"
        min={min}
        max={max}
        step={step}
        value={text}
        onChange={(event) => {
          setText(event.target.value);
          const typed = event.target.valueAsNumber;
          if (Number.isFinite(typed)) onChange(typed);
        }}
        onBlur={() => setText(String(value))}
      />
    </div>
  );
}
