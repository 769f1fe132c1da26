// @vitest-environment jsdom
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { appStore } from '../app/appStore';
import { getScript, insertScript, moveToTrash, saveScriptText } from '../db';
import { openTestDatabase, type TestDatabase } from '../db/testing/sqliteConnection';
import { switchLanguage } from '../i18n';
import { installFakeShell, type ShellCall } from '../shell/testing/fakeShell';
import { exportAll, exportScript, type ExportTarget } from './exportScripts';
import { formatExportText, proposedFileName } from './exportText';

describe('formatExportText', () => {
  it.each([
    ['md', '# Talk\n\nHello\n'],
    ['txt', 'Hello\n'],
    ['pdf', 'Hello\n'],
  ])('as %s', (extension, text) => {
    expect(formatExportText('Talk', 'Hello', extension)).toBe(text);
  });
});

describe('proposedFileName', () => {
  it.each([
    ['Q&A: part 1?', 'txt', 'Q&A- part 1-.txt'],
    ['<a>:"b"/c\\d|e?f*', 'md', '-a---b--c-d-e-f-.md'],
    ['Ñandú 🚀', 'txt', 'Ñandú 🚀.txt'],
  ] as const)('%j as .%s is %j', (title, extension, name) => {
    expect(proposedFileName(title, extension)).toBe(name);
  });
});

describe('exporting through the core', () => {
  let database: TestDatabase;
  let toasts: string[];
  let answers: Record<string, (call: ShellCall) => unknown>;
  let calls: ShellCall[];
  let target: ExportTarget;
  let detachEditor: () => void = () => {};

  beforeAll(() => switchLanguage('en'));
  beforeEach(() => {
    database = openTestDatabase();
    toasts = [];
    answers = {};
    calls = installFakeShell((call) => answers[call.cmd]?.(call) ?? null);
    target = { db: database.connection, showToast: (text) => void toasts.push(text) };
  });
  afterEach(() => {
    database.close();
    delete window.__SHELL__;
    detachEditor();
  });

  it('saves the current script, pending edits first, to the chosen path', async () => {
    const id = await insertScript(database.connection, { title: 'Q&A: part 1?', body: 'old' });
    detachEditor = appStore.getState().attachEditor({
      beforeLeave: async () => void (await saveScriptText(database.connection, id, 'Q&A: part 1?', 'typed just now')),
    });
    answers['dialog:save'] = () => '/home/me/qa.md';
    await exportScript(target, id, 'md');
    expect(calls).toEqual([
      {
        cmd: 'dialog:save',
        args: { options: { defaultPath: 'Q&A- part 1-.md', filters: [{ name: 'Markdown', extensions: ['md'] }] } },
      },
      { cmd: 'write_text_file', args: { path: '/home/me/qa.md', contents: '# Q&A: part 1?\n\ntyped just now\n' } },
    ]);
    expect(toasts).toEqual(['Exported 1 script.']);
  });

  it('stops silently when the save dialog is cancelled', async () => {
    const id = await insertScript(database.connection, { title: 'Talk' });
    await exportScript(target, id);
    expect(calls.map((call) => call.cmd)).toEqual(['dialog:save']);
    expect(calls[0].args).toMatchObject({ options: { filters: [{ name: 'Text', extensions: ['txt'] }] } });
    expect(toasts).toEqual([]);
  });

  it('shows the core failure when the file cannot be written', async () => {
    const id = await insertScript(database.connection, { title: 'Talk' });
    answers['dialog:save'] = () => '/read-only/Talk.txt';
    answers['write_text_file'] = () => {
      throw 'Permission denied';
    };
    await exportScript(target, id);
    expect(toasts).toEqual(['Export failed: Permission denied']);
  });

  it.each([
    ['no current script', null],
    ['a script that no longer exists', 'gone'],
  ])('does nothing for %s', async (_, id) => {
    await exportScript(target, id);
    expect(calls).toEqual([]);
    expect(toasts).toEqual([]);
  });

  it('exports every script outside the Trash, by title, into the chosen folder', async () => {
    await insertScript(database.connection, { title: 'b talk', body: 'B' });
    await insertScript(database.connection, { title: 'A talk', body: 'A' });
    await moveToTrash(database.connection, await insertScript(database.connection, { title: 'trashed', body: 'T' }));
    answers['dialog:open'] = () => '/home/me/out';
    answers['export_scripts'] = (call) => (call.args.files as unknown[]).length;
    await exportAll(target, 'md');
    expect(calls[0]).toEqual({ cmd: 'dialog:open', args: { options: { directory: true, multiple: false } } });
    expect(calls[1]).toEqual({
      cmd: 'export_scripts',
      args: {
        dir: '/home/me/out',
        ext: 'md',
        files: [
          { name: 'A talk', contents: '# A talk\n\nA\n' },
          { name: 'b talk', contents: '# b talk\n\nB\n' },
        ],
      },
    });
    expect(toasts).toEqual(['Exported 2 scripts.']);
  });

  it('reports an empty library as 0 scripts exported', async () => {
    answers['dialog:open'] = () => '/home/me/out';
    answers['export_scripts'] = () => 0;
    await exportAll(target);
    expect(toasts).toEqual(['Exported 0 scripts.']);
  });

  it.each([
    ['a cancelled folder dialog', null],
    ['more than one path', ['/a', '/b']],
  ])('stops silently on %s', async (_, answer) => {
    answers['dialog:open'] = () => answer;
    await exportAll(target);
    expect(calls.map((call) => call.cmd)).toEqual(['dialog:open']);
    expect(toasts).toEqual([]);
  });

  it('shows the failure of a folder export', async () => {
    answers['dialog:open'] = () => '/gone';
    answers['export_scripts'] = () => {
      throw 'export folder does not exist';
    };
    await exportAll(target);
    expect(toasts).toEqual(['Export failed: export folder does not exist']);
  });

  it('does nothing outside the desktop shell', async () => {
    delete window.__SHELL__;
    const id = await insertScript(database.connection, { title: 'Talk' });
    await exportScript(target, id);
    await exportAll(target);
    expect(toasts).toEqual([]);
    expect((await getScript(database.connection, id))?.title).toBe('Talk');
  });
});
