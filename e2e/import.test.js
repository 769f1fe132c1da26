// Hostile files dropped on the library as a user drops them: a Markdown file
// crafted to make pattern rules search the rest of the text from every
// character, and a small .docx that unpacks to more than an import takes,
// between two ordinary files. The page answers the keyboard while they are
// read, the crafted .docx is refused with a note naming it, and the rest are
// imported.
import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { makeProfile } from './harness.js';
import { By, query, startLibrary } from './library.js';

const TIMEOUT = { timeout: 180000 };
const { strToU8, zipSync } = createRequire(path.resolve(import.meta.dirname, '..', 'ui', 'package.json'))('fflate');

/** A .docx of about 1 MB whose document part is 60 MiB of spaces. */
function bombDocx() {
  const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
  const document = new Uint8Array(60 * 1024 * 1024).fill(0x20);
  document.set(strToU8('<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>'));
  document.set(strToU8('</w:body></w:document>'), document.length - 22);
  return zipSync(
    {
      '[Content_Types].xml': strToU8(
        '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>',
      ),
      '_rels/.rels': strToU8(
        `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type="${REL}/officeDocument" Target="word/document.xml"/></Relationships>`,
      ),
      'word/document.xml': document,
    },
    { level: 9 },
  );
}

async function writeFiles(folder) {
  const files = {
    // Long enough that the keys below are typed while the files are read.
    'first.txt': 'The first file, a long one.\n'.repeat(1_000_000),
    // A heading line of 1,500,000 characters, nearly all spaces, then 100,000 link openers.
    'crafted.md': `# Crafted${' '.repeat(1_500_000)}x\n${'[x]('.repeat(100_000)}`,
    'bomb.docx': bombDocx(),
    'last.md': '# Last\n\nThe [last](x.html) file.',
  };
  for (const [name, content] of Object.entries(files)) await writeFile(path.join(folder, name), content);
  return Object.keys(files).map((name) => path.join(folder, name));
}

// The files reach the page as a user's dropped files do: File objects backed by files on disk.
const PICK_FILES = `
  const input = document.createElement('input');
  input.type = 'file';
  input.multiple = true;
  input.id = 'dropped-files';
  input.style.display = 'none';
  document.body.append(input);`;

// Records each value the search field takes, and whether the import was still running then.
const DROP = `
  window.__typed = [];
  document.addEventListener('input', (event) => window.__typed.push({
    value: event.target.value,
    importing: document.querySelector('.toast-region').textContent === '',
  }), true);
  const data = new DataTransfer();
  for (const file of document.getElementById('dropped-files').files) data.items.add(file);
  const target = document.querySelector('.script-list__rows');
  for (const type of ['dragenter', 'dragover', 'drop'])
    target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }));`;

test('a hostile import keeps the page answering, refuses the crafted .docx by name and imports the rest', TIMEOUT, async () => {
  const folder = await mkdtemp(path.join(os.tmpdir(), 'sp-hostile-import-'));
  const profile = await makeProfile();
  const app = await startLibrary(profile, { 'ui.language': 'en' });
  const { driver } = app;
  try {
    await driver.executeScript(PICK_FILES);
    await (await driver.findElement(By.id('dropped-files'))).sendKeys((await writeFiles(folder)).join('\n'));
    await driver.executeScript(DROP);
    // Typed while the files are read: each key is answered as it comes.
    await (await driver.findElement(By.css('[role="searchbox"]'))).sendKeys('last');
    const typed = await driver.executeScript('return window.__typed');
    assert.deepEqual(typed.map((entry) => entry.value), ['l', 'la', 'las', 'last']);
    // The first key lands straight after the drop; on a fast machine the last may come after the toast.
    assert.ok(typed[0].importing, 'a key was answered while the import ran');
    await driver.wait(async () => (await driver.executeScript(`return document.querySelector('.toast-region').textContent`)) !== '', 120000);
    assert.equal(
      await driver.executeScript(`return document.querySelector('.toast-region').textContent`),
      'Imported 3 scripts. That paste was very large, so it was cut to 2,000,000 characters. “bomb.docx” holds too much to import.',
    );
    assert.equal(await query(app, 'SELECT title FROM scripts WHERE deleted_at IS NULL AND title IN (\'first\', \'crafted\', \'last\', \'bomb\') ORDER BY title'), 'crafted\nfirst\nlast\n');
    assert.equal(await query(app, "SELECT body FROM scripts WHERE title = 'last'"), '## Last\n\nThe last file.\n');
    // The heading keeps its inner spaces; the unclosed openers stay as they were.
    assert.equal(
      await query(app, "SELECT substr(body, 1, 10) || '|' || length(body) || '|' || substr(body, -8) FROM scripts WHERE title = 'crafted'"),
      `## Crafted|${'## Crafted'.length + 1_500_000 + 'x\n'.length + 400_000}|[x]([x](\n`,
    );
  } finally {
    await app.quit();
    await profile.dispose();
    await rm(folder, { recursive: true, force: true });
  }
});
