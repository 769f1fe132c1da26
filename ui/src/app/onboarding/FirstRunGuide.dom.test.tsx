// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { getSetting, listScripts, moveToTrash } from '../../db';
import { openTestDatabase, type TestDatabase } from '../../db/testing/sqliteConnection';
import { switchLanguage } from '../../i18n';
import { installFakeShell, type ShellCall } from '../../shell/testing/fakeShell';
import { appStore } from '../appStore';
import { MainFrame } from '../MainFrame';
import { SAMPLE_SCRIPT_EN, SAMPLE_SCRIPT_ES } from '../samples';
import { seedSampleScripts } from '../seedLibrary';

let database: TestDatabase;
let calls: ShellCall[];
let startVoice: () => void;

beforeEach(async () => {
  database = openTestDatabase();
  await seedSampleScripts(database.connection, 'es');
  calls = installFakeShell(({ cmd }) => {
    if (cmd === 'voice_devices') return [];
    if (cmd === 'voice_start') return new Promise((resolve) => (startVoice = () => resolve(null)));
    return null;
  });
  await appStore.getState().init(database.connection);
  await switchLanguage('es');
});
afterEach(async () => {
  cleanup();
  delete window.__SHELL__;
  database.close();
  appStore.setState({ db: null, onboarded: true, currentId: null });
  await switchLanguage('en');
});

async function showGuide() {
  render(<MainFrame />);
  await act(async () => {});
  return screen.getByRole('dialog');
}

const click = (name: string) => act(async () => fireEvent.click(screen.getByRole('button', { name })));
const titles = async () => (await listScripts(database.connection, { kind: 'all' })).map((row) => row.title).sort();
const voiceCommands = () => calls.map((call) => call.cmd).filter((cmd) => cmd === 'voice_start' || cmd === 'voice_stop');

describe('first-run guide', () => {
  it('shows over the library in the interface language, with the focus on Next', async () => {
    const guide = await showGuide();
    expect(guide.querySelector('h2')?.textContent).toBe('Te damos la bienvenida a Stelvane Prompter');
    expect(guide.textContent).toContain('Paso 1 de 3');
    expect(screen.getByRole('button', { name: /^Español/ }).getAttribute('aria-pressed')).toBe('true');
    expect(document.activeElement?.textContent).toBe('Siguiente');
  });

  it('switches the guide and everything under it at once when English is chosen, and stores it', async () => {
    const guide = await showGuide();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: /^English/ })));
    expect(guide.querySelector('h2')?.textContent).toBe('Welcome to Stelvane Prompter');
    expect(guide.textContent).toContain('Step 1 of 3');
    expect(screen.getByRole('button', { name: /^English/ }).getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByRole('main').textContent).toContain('All scripts');
    expect(await getSetting(database.connection, 'ui.language')).toBe('en');
  });

  it('tests the microphone on step 2 and leaves none running after Next, even when the start answers late', async () => {
    await showGuide();
    await click('Siguiente');
    expect(voiceCommands()).toEqual(['voice_start']);
    await click('Siguiente');
    expect(voiceCommands()).toEqual(['voice_start', 'voice_stop']);
    await act(async () => startVoice());
    expect(voiceCommands()).toEqual(['voice_start', 'voice_stop', 'voice_stop']);
    expect(document.activeElement?.textContent).toBe('Abrir el guion de ejemplo');
  });

  it('opens the existing sample in the chosen language and creates no other', async () => {
    await showGuide();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: /^English/ })));
    await click('Next');
    await click('Next');
    await click('Open the sample script');
    const opened = (await listScripts(database.connection, { kind: 'all' })).find((row) => row.id === appStore.getState().currentId);
    expect(opened?.title).toBe(SAMPLE_SCRIPT_EN.title);
    expect(await titles()).toEqual([SAMPLE_SCRIPT_ES.title, SAMPLE_SCRIPT_EN.title].sort());
    expect(await getSetting(database.connection, 'app.onboarded')).toBe('1');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('makes a fresh copy of the sample when the user’s is in the Trash', async () => {
    const spanish = (await listScripts(database.connection, { kind: 'all' })).find((row) => row.title === SAMPLE_SCRIPT_ES.title);
    await moveToTrash(database.connection, spanish!.id);
    await showGuide();
    await click('Siguiente');
    await click('Siguiente');
    await click('Abrir el guion de ejemplo');
    const current = appStore.getState().currentId;
    expect(current).not.toBe(spanish!.id);
    expect(await titles()).toEqual([SAMPLE_SCRIPT_ES.title, SAMPLE_SCRIPT_EN.title].sort());
  });

  it('goes back a step, and Skip ends the guide without opening or creating anything', async () => {
    await showGuide();
    const before = appStore.getState().currentId;
    await click('Siguiente');
    await click('Atrás');
    expect(screen.getByRole('dialog').textContent).toContain('Paso 1 de 3');
    await click('Omitir');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(appStore.getState().currentId).toBe(before);
    expect(await titles()).toHaveLength(2);
    expect(await getSetting(database.connection, 'app.onboarded')).toBe('1');
  });
});
