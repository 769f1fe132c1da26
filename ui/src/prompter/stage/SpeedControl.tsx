import { Minus, Plus } from 'lucide-react';
import { useEffect, useState } from 'react';

import { useTranslation } from '../../i18n';

interface SpeedControlProps {
  timed: boolean;
  value: number;
  /** Writes a typed value; the owner's sanitiser clamps it. */
  onValue(value: number): void;
  onStep(direction: 1 | -1): void;
  fasterKey: string;
  slowerKey: string;
  /** Hands the keyboard back to the stage. */
  onDone(): void;
}

/** Speed in words per minute (steady) or the minutes to finish in (timed), with − and + buttons. */
export function SpeedControl({ timed, value, onValue, onStep, fasterKey, slowerKey, onDone }: SpeedControlProps) {
  const { t } = useTranslation();
  const [text, setText] = useState(String(value));
  useEffect(() => setText(String(value)), [value]);

  const commit = () => {
    const typed = Number(text);
    const valid = text.trim() !== '' && (timed ? Number.isFinite(typed) : Number.isInteger(typed));
    if (valid) onValue(typed);
    else setText(String(value));
  };
  const caption = timed ? t('prompter.finishIn') : t('prompter.speed');

  return (
    <div className="stage-speed" role="group" aria-label={caption}>
      <span className="stage-controls__caption">{caption}</span>
      <button
        type="button"
        className="stage-button stage-button--icon"
        title={slowerKey}
        aria-label={t('prompter.speedDown')}
        onMouseDown={(event) => event.preventDefault()}
        onClick={() => onStep(-1)}
      >
        <Minus size={14} aria-hidden />
      </button>
      <input
        className="stage-speed__field"
        type="number"
        inputMode="decimal"
        aria-label={caption}
        min={timed ? 0.5 : 40}
        max={timed ? 180 : 400}
        step={timed ? 0.5 : 5}
        value={text}
        onChange={(event) => setText(event.target.value)}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key !== 'Enter') return;
          commit();
          onDone();
        }}
      />
      <button
        type="button"
        className="stage-button stage-button--icon"
        title={fasterKey}
        aria-label={t('prompter.speedUp')}
        onMouseDown={(event) => event.preventDefault()}
        onClick={() => onStep(1)}
      >
        <Plus size={14} aria-hidden />
      </button>
      <span className="stage-controls__unit">{timed ? t('prompter.minutes') : t('prompter.wpm')}</span>
    </div>
  );
}
