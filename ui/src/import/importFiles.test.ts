import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getScript, insertFolder, listScripts } from '../db';
import { openTestDatabase, type TestDatabase } from '../db/testing/sqliteConnection';
import type { LibraryFilter } from '../db/types';
import { switchLanguage } from '../i18n';
import { ImportError, importFiles, importOneFile, pasteAsNewScript, type ImportTarget } from './importFiles';
import { cleanPastedText } from './clean';
import { decodeTextBytes, DECODE_SLICE_BYTES } from './decode';
import { MAX_IMPORT_BYTES, MAX_TEXT_UNITS } from './limits';

const textFile = (name: string, text: string | Uint8Array<ArrayBuffer>) => new File([text], name);

/** A file that claims a size without holding the bytes, and records any read. */
function oversizedFile(name: string) {
  const read = vi.fn(async () => new ArrayBuffer(0));
  return { file: { name, size: MAX_IMPORT_BYTES + 1, arrayBuffer: read, slice: read } as unknown as File, read };
}

describe('importOneFile', () => {
  it.each([
    ['notes.TXT', 'Hello', { title: 'notes', body: 'Hello' }],
    ['.md', '# Plan', { title: 'Untitled', body: '## Plan' }],
    ['my_talk.markdown', 'see [docs](x.html)\r\n', { title: 'my talk', body: 'see docs\n' }],
    ['cp1252.txt', Uint8Array.of(0x63, 0x61, 0x66, 0xe9), { title: 'cp1252', body: 'café' }],
  ])('imports %j', async (name, content, result) => {
    expect(await importOneFile(textFile(name, content))).toEqual({ ...result, truncated: false });
  });

  it.each(['notes', 'notes.', 'talk.rtf', 'archive.docx.zip'])('refuses %j as unsupported', async (name) => {
    await expect(importOneFile(textFile(name, 'x'))).rejects.toMatchObject({ code: 'unsupported', fileName: name });
  });

  it('refuses a file one byte over 50 MB without reading it', async () => {
    const { file, read } = oversizedFile('huge.txt');
    await expect(importOneFile(file)).rejects.toMatchObject({ code: 'tooLarge', fileName: 'huge.txt' });
    expect(read).not.toHaveBeenCalled();
  });

  it.each([
    ['a .docx that is not a zip', 'broken.docx'],
    ['a .pdf that is not a PDF', 'broken.pdf'],
  ])('reports %s as unreadable', async (_, name) => {
    const failure = await importOneFile(textFile(name, 'plain text')).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ImportError);
    expect(failure).toMatchObject({ code: 'unreadable', fileName: name });
  });

  it('cuts a text over the limit and says so', async () => {
    const result = await importOneFile(textFile('long.txt', 'x'.repeat(MAX_TEXT_UNITS + 5)));
    expect(result.truncated).toBe(true);
    expect(result.body).toHaveLength(MAX_TEXT_UNITS);
  });
});

describe('a text file read in slices', () => {
  const SLICE = DECODE_SLICE_BYTES;
  const concat = (...parts: Uint8Array[]) => {
    const whole = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    parts.reduce((offset, part) => (whole.set(part, offset), offset + part.length), 0);
    return whole;
  };
  const utf8 = (text: string) => new TextEncoder().encode(text);
  const utf16le = (text: string) => {
    const units = Uint16Array.from(text, (char) => char.charCodeAt(0));
    return concat(Uint8Array.of(0xff, 0xfe), new Uint8Array(units.buffer));
  };

  it.each([
    ['UTF-8 that is invalid only far past the cut', concat(utf8('é'), utf8('a'.repeat(MAX_TEXT_UNITS + SLICE)), Uint8Array.of(0xe9))],
    ['a line break split between two slices', utf8(`${'a'.repeat(SLICE - 1)}\r\nb`)],
    ['blank lines across a slice boundary', utf8(`${'a'.repeat(SLICE - 3)}  ${'\n'.repeat(9)}b`)],
    ['UTF-16 with a surrogate pair split between slices', utf16le(`${'a'.repeat(SLICE / 2 - 2)}😀 b`)],
    ['a text that ends past the cut in the middle of a pair', utf8(`${'a'.repeat(MAX_TEXT_UNITS - 1)}😀${'b'.repeat(SLICE)}`)],
  ])('imports %s as the whole text would', async (_, bytes) => {
    const whole = cleanPastedText(await decodeTextBytes(bytes));
    const imported = await importOneFile(new File([bytes], 'big.txt'));
    expect(imported).toEqual({ title: 'big', body: whole.text, truncated: whole.truncated });
  });
});

describe('importing into the library', () => {
  let database: TestDatabase;
  let revealed: string[];
  let toasts: string[];

  beforeAll(() => switchLanguage('en'));
  beforeEach(() => {
    database = openTestDatabase();
    revealed = [];
    toasts = [];
  });
  afterEach(() => database.close());

  const target = (filter: LibraryFilter = { kind: 'all' }): ImportTarget => ({
    db: database.connection,
    filter,
    revealScript: (id) => void revealed.push(id),
    showToast: (text) => void toasts.push(text),
  });
  const stored = () => database.raw.prepare('SELECT title, body, folder_id, language FROM scripts ORDER BY rowid').all();

  it('stores the good files in order, reveals the last and sums up with a note per failure', async () => {
    const files = [
      textFile('first.txt', 'The talk and the plan'),
      textFile('talk.rtf', '{\\rtf1}'),
      textFile('tercero.md', '# Hola\nEl guion de la charla'),
    ];
    await importFiles(target(), files);
    expect(stored()).toEqual([
      { title: 'first', body: 'The talk and the plan', folder_id: null, language: 'en' },
      { title: 'tercero', body: '## Hola\nEl guion de la charla', folder_id: null, language: 'es' },
    ]);
    expect(revealed).toHaveLength(1);
    expect((await getScript(database.connection, revealed[0]))?.title).toBe('tercero');
    expect(toasts).toEqual(['Imported 2 scripts. “talk.rtf” is not a supported file type.']);
  });

  it('puts files into the folder the library shows, and nowhere for other filters', async () => {
    const folderId = await insertFolder(database.connection, 'Talks');
    await importFiles(target({ kind: 'folder', folderId }), [textFile('a.txt', 'a')]);
    await importFiles(target({ kind: 'trash' }), [textFile('b.txt', 'b')]);
    expect(stored().map((row) => (row as { folder_id: string | null }).folder_id)).toEqual([folderId, null]);
    expect(toasts).toEqual(['Imported 1 script.', 'Imported 1 script.']);
  });

  it('shows only the notes, and reveals nothing, when every file fails', async () => {
    await importFiles(target(), [oversizedFile('huge.txt').file, textFile('x.pdf', 'no pdf')]);
    expect(stored()).toEqual([]);
    expect(revealed).toEqual([]);
    expect(toasts).toEqual(['“huge.txt” is larger than 50 MB. “x.pdf” couldn\'t be read.']);
  });

  it('notes a file that was cut after the count', async () => {
    await importFiles(target(), [textFile('long.txt', 'x'.repeat(MAX_TEXT_UNITS + 1))]);
    expect(toasts).toEqual(['Imported 1 script. That paste was very large, so it was cut to 2,000,000 characters.']);
  });

  it('notes a file whose insert fails as unreadable and goes on', async () => {
    const failing: ImportTarget = {
      ...target(),
      db: {
        ...database.connection,
        execute: async (sql, params) => {
          if (params?.[1] === 'bad') throw new Error('disk I/O error');
          return database.connection.execute(sql, params);
        },
      },
    };
    await importFiles(failing, [textFile('bad.txt', 'x'), textFile('good.txt', 'y')]);
    expect(toasts).toEqual(['Imported 1 script. “bad.txt” couldn\'t be read.']);
  });

  it('does nothing for an empty list', async () => {
    await importFiles(target(), []);
    expect(toasts).toEqual([]);
    expect(revealed).toEqual([]);
  });
});

describe('pasteAsNewScript', () => {
  let database: TestDatabase;
  let revealed: string[];
  let toasts: string[];

  beforeAll(() => switchLanguage('en'));
  beforeEach(() => {
    database = openTestDatabase();
    revealed = [];
    toasts = [];
  });
  afterEach(() => database.close());

  const paste = (text: string, filter: LibraryFilter = { kind: 'all' }) =>
    pasteAsNewScript(
      { db: database.connection, filter, revealScript: (id) => void revealed.push(id), showToast: (t) => void toasts.push(t) },
      text,
    );
  const only = async () => {
    const rows = await listScripts(database.connection, { kind: 'all' });
    expect(rows).toHaveLength(1);
    return (await getScript(database.connection, rows[0].id))!;
  };

  it('titles the script by its first line without heading marks and keeps the body whole', async () => {
    await paste('\n  ## My Talk\nHello and welcome to the talk');
    const script = await only();
    expect(script).toMatchObject({ title: 'My Talk', body: '\n  ## My Talk\nHello and welcome to the talk', language: 'en' });
    expect(revealed).toEqual([script.id]);
    expect(toasts).toEqual([]);
  });

  it('files the paste in no folder whatever the library shows', async () => {
    const folderId = await insertFolder(database.connection, 'Talks');
    await paste('Hola a todos', { kind: 'folder', folderId });
    expect(await only()).toMatchObject({ folder_id: null, language: 'es' });
  });

  it.each([
    ['a first line of only hashes', '###\nbody', 'Untitled script'],
    ['a long first line', `${'t'.repeat(100)}\nbody`, 't'.repeat(80)],
    ['a pair straddling the 80th unit', `${'t'.repeat(79)}😀 end`, 't'.repeat(79)],
  ])('titles %s', async (_, text, title) => {
    await paste(text);
    expect((await only()).title).toBe(title);
  });

  it('makes nothing of blank text', async () => {
    await paste(' \n\t\u00a0\u200b\n ');
    expect(await listScripts(database.connection, { kind: 'all' })).toEqual([]);
    expect(revealed).toEqual([]);
  });

  it('stores a very large paste cut to the limit and says so after revealing it', async () => {
    await paste(`${'x'.repeat(MAX_TEXT_UNITS - 1)}😀${'y'.repeat(500_000)}`);
    const script = await only();
    expect(script.body).toBe('x'.repeat(MAX_TEXT_UNITS - 1));
    expect(revealed).toEqual([script.id]);
    expect(toasts).toEqual(['That paste was very large, so it was cut to 2,000,000 characters.']);
  });
});
