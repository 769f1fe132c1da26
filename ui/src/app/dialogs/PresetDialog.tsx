import './PresetDialog.css';

import { useEffect, useId, useState } from 'react';

import { getScript, setScriptPreset } from '../../db';
import { useTranslation } from '../../i18n';
import { appStore } from '../appStore';
import { mergePreset, parsePresetJson, sanitizePreset, type PrompterPreset } from '../presets';
import { DialogFrame } from './DialogFrame';
import { PresetForm } from './PresetForm';

type Choice = 'defaults' | 'custom';

interface Editing {
  scriptId: string;
  choice: Choice;
  form: PrompterPreset;
}

/**
 * The current script's reading preset: the global defaults, or settings of
 * its own. Saving with "custom" stores all six fields, replacing any partial
 * override the prompter wrote; with "defaults" it removes the override.
 */
export function PresetDialog() {
  const { t } = useTranslation();
  const ids = useId();
  const globalPreset = appStore((state) => state.globalPreset);
  const editing = useScriptPreset(globalPreset);
  const [changed, setChanged] = useState<{ from: Editing; to: Editing } | null>(null);
  // What the user changed applies to the reading it was made on; a new reading (the global preset changed) starts over.
  const shown = changed !== null && changed.from === editing ? changed.to : editing;
  const close = () => appStore.getState().openDialog(null);
  const edit = (to: Editing) => {
    if (editing !== null) setChanged({ from: editing, to });
  };

  async function save() {
    const { db } = appStore.getState();
    if (db === null || shown === null) return;
    const json = shown.choice === 'custom' ? JSON.stringify(sanitizePreset(shown.form)) : null;
    await setScriptPreset(db, shown.scriptId, json);
    const store = appStore.getState();
    store.bump('reloadEditor');
    store.presetSaved();
    close();
  }

  const choice = (value: Choice, label: string) => (
    <label className="preset-dialog__choice">
      <input
        type="radio"
        name={`${ids}-choice`}
        value={value}
        checked={shown?.choice === value}
        disabled={shown === null}
        onChange={() => {
          if (shown === null) return;
          edit(value === 'defaults' ? { ...shown, choice: value, form: { ...globalPreset } } : { ...shown, choice: value });
        }}
      />
      {label}
    </label>
  );

  return (
    <DialogFrame
      title={t('presets.title')}
      onClose={close}
      footer={
        <>
          <button type="button" className="btn btn--secondary" onClick={close}>
            {t('common.cancel')}
          </button>
          <button type="button" className="btn btn--primary" disabled={shown === null} onClick={() => void save()}>
            {t('common.save')}
          </button>
        </>
      }
    >
      <div className="preset-dialog__choices" role="radiogroup" aria-label={t('presets.title')}>
        {choice('defaults', t('presets.useDefaults'))}
        {choice('custom', t('presets.override'))}
      </div>
      <PresetForm
        value={shown?.form ?? globalPreset}
        disabled={shown?.choice !== 'custom'}
        onChange={(form) => shown !== null && edit({ ...shown, form })}
      />
    </DialogFrame>
  );
}

/** The current script's choice and form, read again whenever the global preset changes. */
function useScriptPreset(globalPreset: PrompterPreset): Editing | null {
  const scriptId = appStore((state) => state.currentId);
  const [editing, setEditing] = useState<Editing | null>(null);
  useEffect(() => {
    const { db } = appStore.getState();
    if (db === null || scriptId === null) return;
    let current = true;
    void getScript(db, scriptId).then((row) => {
      if (!current || row === null) return;
      const override = parsePresetJson(row.preset_json);
      setEditing({ scriptId, choice: override !== null ? 'custom' : 'defaults', form: mergePreset(globalPreset, override) });
    });
    return () => {
      current = false;
    };
  }, [scriptId, globalPreset]);
  return editing;
}
