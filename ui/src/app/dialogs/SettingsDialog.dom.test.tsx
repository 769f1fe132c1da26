// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { getSetting } from '../../db';
import { openTestDatabase, type TestDatabase } from '../../db/testing/sqliteConnection';
import { switchLanguage } from '../../i18n';
import { appStore } from '../appStore';
import { MainFrame } from '../MainFrame';
import { PRESET_DEFAULTS } from '../presets';

let database: TestDatabase;

beforeEach(async () => {
  await switchLanguage('en');
  database = openTestDatabase();
  appStore.setState({ db: database.connection, globalPreset: { ...PRESET_DEFAULTS }, languageSetting: 'auto' });
});
afterEach(async () => {
  cleanup();
  appStore.setState({ dialog: null, db: null, globalPreset: { ...PRESET_DEFAULTS } });
  database.close();
  await switchLanguage('en');
});

async function openSettings() {
  render(<MainFrame />);
  await act(async () => appStore.getState().openDialog('settings'));
}

const field = (label: string) => screen.getByLabelText<HTMLInputElement>(label);
const storedDefaults = async () => JSON.parse((await getSetting(database.connection, 'prompter.defaults')) ?? 'null');

describe('settings dialog', () => {
  it.each([
    ['Speed (words per minute)', '3', '40', { speedWpm: 40 }],
    ['Speed (words per minute)', '999', '400', { speedWpm: 400 }],
    ['Font size', '250', '200', { fontSize: 200 }],
    ['Line height', '0.5', '1', { lineHeight: 1 }],
  ])('pulls %s typed as %s into range at once: the field shows %s', async (label, typed, shown, stored) => {
    await openSettings();
    await act(async () => fireEvent.change(field(label), { target: { value: typed } }));
    expect(field(label).value).toBe(shown);
    expect(await storedDefaults()).toEqual({ ...PRESET_DEFAULTS, ...stored });
  });

  it('keeps the value while the text gives no number, and shows it again on leaving the field', async () => {
    await openSettings();
    await act(async () => fireEvent.change(field('Font size'), { target: { value: '' } }));
    expect(appStore.getState().globalPreset.fontSize).toBe(56);
    fireEvent.blur(field('Font size'));
    expect(field('Font size').value).toBe('56');
  });

  it('switches every text of the interface at once when the language changes', async () => {
    await openSettings();
    await act(async () => fireEvent.change(field('App language'), { target: { value: 'es' } }));
    expect(screen.getByRole('dialog').querySelector('h2')?.textContent).toBe('Ajustes');
    expect(screen.getByRole('main').textContent).toContain('Todos los guiones');
    expect(await getSetting(database.connection, 'ui.language')).toBe('es');
  });

  it('replaces itself with the about or the shortcuts dialog', async () => {
    await openSettings();
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Keyboard shortcuts' }));
    expect(screen.getAllByRole('dialog').map((dialog) => dialog.querySelector('h2')?.textContent)).toEqual([
      'Keyboard shortcuts',
    ]);
    act(() => appStore.getState().openDialog('settings'));
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'About' }));
    expect(screen.getAllByRole('dialog').map((dialog) => dialog.querySelector('h2')?.textContent)).toEqual([
      'About Stelvane Prompter',
    ]);
  });
});
