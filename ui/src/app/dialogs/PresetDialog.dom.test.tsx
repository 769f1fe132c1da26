// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { getScript, insertScript, setScriptPreset } from '../../db';
import { openTestDatabase, type TestDatabase } from '../../db/testing/sqliteConnection';
import { switchLanguage } from '../../i18n';
import { appStore } from '../appStore';
import { PRESET_DEFAULTS } from '../presets';
import { PresetDialog } from './PresetDialog';

let database: TestDatabase;
let scriptId: string;

beforeAll(() => switchLanguage('en'));
beforeEach(async () => {
  database = openTestDatabase();
  scriptId = await insertScript(database.connection, { title: 'Keynote' });
  appStore.setState({
    db: database.connection,
    currentId: scriptId,
    globalPreset: { ...PRESET_DEFAULTS, fontSize: 64 },
    reloadEditor: 0,
    presetChanged: 0,
  });
});
afterEach(() => {
  cleanup();
  appStore.setState({ dialog: null, db: null, currentId: null, globalPreset: { ...PRESET_DEFAULTS } });
  database.close();
});

const storedPreset = async () => (await getScript(database.connection, scriptId))?.preset_json ?? null;
const field = (label: string) => screen.getByLabelText<HTMLInputElement>(label);

async function openDialog() {
  render(<PresetDialog />);
  await act(async () => {});
}

async function save() {
  await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save' })));
}

describe('preset dialog', () => {
  it('opens on the script’s own settings laid over the defaults, and saves all six fields', async () => {
    await setScriptPreset(database.connection, scriptId, '{"speedWpm":180}');
    await openDialog();
    expect(screen.getByLabelText<HTMLInputElement>('Custom settings for this script').checked).toBe(true);
    expect(field('Font size').value).toBe('64');
    expect(field('Speed (words per minute)').value).toBe('180');

    fireEvent.change(field('Font size'), { target: { value: '500' } });
    expect(field('Font size').value).toBe('500');
    await save();

    expect(JSON.parse((await storedPreset())!)).toEqual({ ...PRESET_DEFAULTS, fontSize: 200, speedWpm: 180 });
    expect(appStore.getState()).toMatchObject({ dialog: null, reloadEditor: 1, presetChanged: 1 });
  });

  it('removes the override when saved with the defaults choice', async () => {
    await setScriptPreset(database.connection, scriptId, '{"fontSize":90}');
    await openDialog();
    fireEvent.click(screen.getByLabelText('Use the global defaults'));
    expect(field('Font size').disabled).toBe(true);
    await save();
    expect(await storedPreset()).toBeNull();
  });

  it('shows the global values after defaults and back to custom, and Cancel writes nothing', async () => {
    await setScriptPreset(database.connection, scriptId, '{"fontSize":90}');
    await openDialog();
    fireEvent.click(screen.getByLabelText('Use the global defaults'));
    fireEvent.click(screen.getByLabelText('Custom settings for this script'));
    expect(field('Font size').value).toBe('64');
    expect(field('Font size').disabled).toBe(false);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(await storedPreset()).toBe('{"fontSize":90}');
    expect(appStore.getState().reloadEditor).toBe(0);
  });

  it('reads the script again when the global preset changes while it is open', async () => {
    await openDialog();
    expect(screen.getByLabelText<HTMLInputElement>('Use the global defaults').checked).toBe(true);
    await act(async () => appStore.setState({ globalPreset: { ...PRESET_DEFAULTS, lineHeight: 2 } }));
    expect(field('Line height').value).toBe('2');
  });
});
