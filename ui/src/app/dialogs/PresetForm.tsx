import './PresetForm.css';

import { useId } from 'react';

import { useTranslation } from '../../i18n';
import { PRESET_FONTS, PRESET_MODES, PRESET_RANGES, type PresetMode, type PrompterPreset } from '../presets';
import { NumberField } from './NumberField';

type NumberKey = keyof typeof PRESET_RANGES;

const NUMBER_FIELDS: readonly { key: NumberKey; step: number }[] = [
  { key: 'fontSize', step: 2 },
  { key: 'lineHeight', step: 0.1 },
  { key: 'marginPct', step: 1 },
  { key: 'speedWpm', step: 5 },
];

export interface PresetFormProps {
  value: PrompterPreset;
  /** Every change, at once, as the whole preset; the owner decides when to sanitise. */
  onChange(preset: PrompterPreset): void;
  disabled?: boolean;
}

/** The six fields of a prompter preset in two columns: font and mode, then the four numbers. */
export function PresetForm({ value, onChange, disabled = false }: PresetFormProps) {
  const { t } = useTranslation();
  const ids = useId();
  const change = (changes: Partial<PrompterPreset>) => onChange({ ...value, ...changes });
  const knownFont = (PRESET_FONTS as readonly string[]).includes(value.fontFamily);

  return (
    <fieldset className="preset-form" disabled={disabled}>
      <div className="preset-form__field">
        <label htmlFor={`${ids}-fontFamily`}>{t('presets.fontFamily')}</label>
        <select
          id={`${ids}-fontFamily`}
          className="field"
          value={value.fontFamily}
          onChange={(event) => change({ fontFamily: event.target.value })}
        >
          {PRESET_FONTS.map((font) => (
            <option key={font} value={font}>
              {t(`presets.font.${font}`)}
            </option>
          ))}
          {/* A font key this version does not know is drawn with the system face; it stays until changed. */}
          {!knownFont && <option value={value.fontFamily}>{t('presets.font.system')}</option>}
        </select>
      </div>
      <div className="preset-form__field">
        <label htmlFor={`${ids}-mode`}>{t('presets.mode')}</label>
        <select
          id={`${ids}-mode`}
          className="field"
          value={value.mode}
          onChange={(event) => change({ mode: event.target.value as PresetMode })}
        >
          {PRESET_MODES.map((mode) => (
            <option key={mode} value={mode}>
              {t(`presets.modes.${mode}`)}
            </option>
          ))}
        </select>
      </div>
      {NUMBER_FIELDS.map(({ key, step }) => (
        <div key={key} className="preset-form__field">
          <label htmlFor={`${ids}-${key}`}>{t(`presets.${key}`)}</label>
          <NumberField
            id={`${ids}-${key}`}
            value={value[key]}
            range={PRESET_RANGES[key]}
            step={step}
            disabled={disabled}
            onValue={(number) => change({ [key]: number })}
          />
        </div>
      ))}
    </fieldset>
  );
}
