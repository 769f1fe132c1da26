import { useTranslation } from '../../i18n';
import { KeyCaptureControl } from '../KeyCaptureControl';
import type { ActionId } from '../keymap';

interface KeymapRowsProps<K extends ActionId> {
  keymap: Readonly<Record<K, string>>;
  defaults: Readonly<Record<K, string>>;
  /** The refusal message for binding `combo` to `action`, or null. */
  validate(action: K, combo: string): string | null;
  onChange(keymap: Record<K, string>): void;
  onCapturing?(capturing: boolean): void;
}

/** One capture row per action of a keymap, in keymap order, and a reset to the defaults. */
export function KeymapRows<K extends ActionId>({ keymap, defaults, validate, onChange, onCapturing }: KeymapRowsProps<K>) {
  const { t } = useTranslation();
  const actions = Object.keys(keymap) as K[];
  return (
    <>
      <div className="panel-keys">
        {actions.map((action) => {
          const name = t(`prompter.actions.${action}`);
          return (
            <div key={action} className="panel-keys__row">
              <span>{name}</span>
              <KeyCaptureControl
                combo={keymap[action]}
                label={name}
                validate={(combo) => validate(action, combo)}
                onCapture={(combo) => onChange({ ...keymap, [action]: combo })}
                onCapturing={onCapturing}
              />
            </div>
          );
        })}
      </div>
      <button type="button" className="panel-link" onClick={() => onChange({ ...defaults })}>
        {t('prompter.panel.reset')}
      </button>
    </>
  );
}
