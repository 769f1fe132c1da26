// @vitest-environment jsdom
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { appStore } from '../app/appStore';
import { getScript, insertScript, moveToTrash, saveScriptText } from '../db';
import { openTestDatabase, type TestDatabase } from '../db/testing/sqliteConnection';
import { switchLanguage } from '../i18n';
import { installFakeShell, type ShellCall } from '../shell/testing/fakeShell';
import { EXPORT_PAGE_CHARS, EXPORT_PAGE_SCRIPTS, exportAll, exportPages, exportScript, type ExportTarget } from './exportScripts';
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

describe('exportPages', () => {
  const entries = (...lengths: number[]) => lengths.map((length, k) => ({ id: `s${k}`, title: `S${k}`, length }));
  const ids = (pages: { id: string }[][]) => pages.map((page) => page.map(({ id }) => id));

  it.each([
    ['none', [], []],
    ['all in one page', [1, 2, 3], [['s0', 's1', 's2']]],
    ['a page filled exactly', [EXPORT_PAGE_CHARS - 1, 1, 1], [['s0', 's1'], ['s2']]],
    ['a body longer than a page alone', [1, EXPORT_PAGE_CHARS + 1, 1], [['s0'], ['s1'], ['s2']]],
  ])('%s', (_, lengths, pages) => {
    expect(ids(exportPages(entries(...lengths)))).toEqual(pages);
  });

  it('takes at most EXPORT_PAGE_SCRIPTS scripts a page', () => {
    const pages = exportPages(entries(...Array<number>(EXPORT_PAGE_SCRIPTS * 2 + 1).fill(0)));
    expect(pages.map((page) => page.length)).toEqual([EXPORT_PAGE_SCRIPTS, EXPORT_PAGE_SCRIPTS, 1]);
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

  /** The core's answer: every file written under its title. */
  const writeAll = (call: ShellCall) => ({
    written: (call.args.files as { name: string }[]).map(({ name }) => `${name}.${call.args.ext as string}`),
    failed: [],
  });

  it('exports every script outside the Trash, by title, into the chosen folder', async () => {
    await insertScript(database.connection, { title: 'b talk', body: 'B' });
    await insertScript(database.connection, { title: 'A talk', body: 'A' });
    await moveToTrash(database.connection, await insertScript(database.connection, { title: 'trashed', body: 'T' }));
    answers['dialog:open'] = () => '/home/me/out';
    answers['export_scripts'] = writeAll;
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
        taken: [],
      },
    });
    expect(toasts).toEqual(['Exported 2 scripts.']);
  });

  it('exports a library larger than one answer in pages, each told the names written before, with its progress', async () => {
    const long = 'x'.repeat(EXPORT_PAGE_CHARS / 2);
    for (const title of ['One', 'Two', 'Three']) await insertScript(database.connection, { title, body: long });
    answers['dialog:open'] = () => '/home/me/out';
    answers['export_scripts'] = writeAll;
    await exportAll(target);
    const exports = calls.filter((call) => call.cmd === 'export_scripts');
    expect(exports.map((call) => (call.args.files as { name: string }[]).map(({ name }) => name))).toEqual([['One', 'Three'], ['Two']]);
    expect(exports.map((call) => call.args.taken)).toEqual([[], ['One.txt', 'Three.txt']]);
    expect(toasts).toEqual(['Exporting… 0 of 3', 'Exporting… 2 of 3', 'Exported 3 scripts.']);
  });

  it('names the scripts that could not be written or read, and writes the others', async () => {
    const ids: Record<string, string> = {};
    for (const title of ['Alpha', 'Beta', 'Gamma', 'Delta', 'Too long']) {
      ids[title] = await insertScript(database.connection, { title, body: title === 'Too long' ? 'x'.repeat(EXPORT_PAGE_CHARS + 1) : title });
    }
    const select = database.connection.select.bind(database.connection);
    database.connection.select = ((query: string, values?: unknown[]) =>
      values?.includes(ids['Too long'])
        ? Promise.reject(new Error('the answer is larger than 64 MiB'))
        : select(query, values as never)) as typeof database.connection.select;
    answers['dialog:open'] = () => '/home/me/out';
    answers['export_scripts'] = (call) => {
      const files = call.args.files as { name: string }[];
      return {
        written: files.filter(({ name }) => name !== 'Beta' && name !== 'Delta').map(({ name }) => `${name}.txt`),
        failed: files.filter(({ name }) => name === 'Beta' || name === 'Delta').map(({ name }) => ({ name, error: 'File name too long' })),
      };
    };
    await exportAll(target);
    expect(toasts.at(-1)).toBe('Exported 2 scripts. Not exported (3): “Beta”, “Delta”, “Too long”');
  });

  it('reports an empty library as 0 scripts exported', async () => {
    answers['dialog:open'] = () => '/home/me/out';
    await exportAll(target);
    expect(calls.map((call) => call.cmd)).toEqual(['dialog:open']);
    expect(toasts).toEqual(['Exported 0 scripts.']);
  });

  it('shows the failure of the library list', async () => {
    await insertScript(database.connection, { title: 'Talk' });
    database.connection.select = (async () => {
      throw new Error('the answer is larger than 64 MiB');
    }) as typeof database.connection.select;
    answers['dialog:open'] = () => '/home/me/out';
    await exportAll(target);
    expect(toasts).toEqual(['Export failed: the answer is larger than 64 MiB']);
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
    await insertScript(database.connection, { title: 'Talk' });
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
