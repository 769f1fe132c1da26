import { afterEach, describe, expect, it } from 'vitest';
import { getScript, lastOpenedScriptId, listScripts, moveToTrash, purgeScript } from '../db';
import { openTestDatabase, type TestDatabase } from '../db/testing/sqliteConnection';
import { parseScript, scriptSections } from '../script/markup';
import { SAMPLE_SCRIPT_EN, SAMPLE_SCRIPT_ES, type SampleScript } from './samples';
import { SEEDED_SETTING, seedSampleScripts } from './seedLibrary';

describe('the sample scripts', () => {
  it.each([
    [SAMPLE_SCRIPT_EN, ['Welcome', 'How the marks work', 'Your scripts are safe', 'Ready?']],
    [SAMPLE_SCRIPT_ES, ['Bienvenida', 'Cómo funcionan las marcas', 'Tus guiones están seguros', '¿Listo?']],
  ] as [SampleScript, string[]][])('$title has four sections, each one paragraph, using every mark', (sample, headings) => {
    const blocks = parseScript(sample.body);
    expect(scriptSections(blocks).map((section) => section.title)).toEqual(headings);
    expect(blocks.map((block) => block.type)).toEqual(headings.flatMap(() => ['heading', 'paragraph']));
    const inlines = blocks.flatMap((block) => (block.type === 'paragraph' ? block.inlines : []));
    expect(inlines.filter((inline) => inline.t === 'pause')).toHaveLength(2);
    expect(inlines.filter((inline) => inline.t === 'note')).toHaveLength(1);
    expect(inlines.filter((inline) => inline.t === 'em').map((inline) => inline.t === 'em' && inline.v)).toEqual([
      'Stelvane Prompter',
      sample.language === 'es' ? 'énfasis' : 'emphasis',
      sample.language === 'es' ? 'Empezar' : 'Start',
    ]);
  });
});

describe('seedSampleScripts', () => {
  let database: TestDatabase;
  afterEach(() => database.close());

  const titles = async () =>
    (await listScripts(database.connection, { kind: 'all' })).map((row) => row.title).sort();

  it.each([
    ['es', SAMPLE_SCRIPT_ES],
    ['en', SAMPLE_SCRIPT_EN],
  ] as const)('on a %s system seeds both samples with that language current', async (language, current) => {
    database = openTestDatabase();
    await seedSampleScripts(database.connection, language);
    expect(await titles()).toEqual([SAMPLE_SCRIPT_ES.title, SAMPLE_SCRIPT_EN.title].sort());
    const currentId = await lastOpenedScriptId(database.connection);
    const script = await getScript(database.connection, currentId ?? '');
    expect(script).toMatchObject({ title: current.title, body: current.body, language, folder_id: null });
    expect(database.raw.prepare('SELECT value FROM settings WHERE key = ?').pluck().get(SEEDED_SETTING)).toBe('1');
  });

  it('seeds once per database, even after the samples are deleted', async () => {
    database = openTestDatabase();
    await seedSampleScripts(database.connection, 'en');
    await seedSampleScripts(database.connection, 'es');
    expect(await titles()).toHaveLength(2);
    for (const { id } of await listScripts(database.connection, { kind: 'all' })) {
      await moveToTrash(database.connection, id);
      await purgeScript(database.connection, id);
    }
    await seedSampleScripts(database.connection, 'en');
    expect(await titles()).toEqual([]);
  });

  it('leaves a library alone that records seeding under any value', async () => {
    database = openTestDatabase();
    database.raw.prepare('INSERT INTO settings (key, value) VALUES (?, ?)').run(SEEDED_SETTING, 'yes');
    await seedSampleScripts(database.connection, 'en');
    expect(await titles()).toEqual([]);
  });
});
