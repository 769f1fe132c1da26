import type { ReactNode } from 'react';

interface CheckSettingProps {
  label: string;
  checked: boolean;
  onChange(checked: boolean): void;
  disabled?: boolean;
  /** A short line under the label, e.g. why the option is unavailable. */
  note?: ReactNode;
}

export function CheckSetting({ label, checked, onChange, disabled = false, note }: CheckSettingProps) {
  return (
    <label className={`panel-check${disabled ? ' panel-check--disabled' : ''}`}>
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(event) => onChange(event.target.checked)} />
      <span>
        {label}
        {note !== undefined && <span className="panel-note">{note}</span>}
      </span>
    </label>
  );
}
