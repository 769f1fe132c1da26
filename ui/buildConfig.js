// Values the build configuration fixes for both halves of the program. The
// core compiles them in from the top CMakeLists.txt and src/app/config.h.in;
// the interface build and the end-to-end harness read them here from the
// same files, so each is written down once.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const ROOT = fileURLToPath(new URL('..', import.meta.url));

function valueIn(file, pattern, what) {
  const text = readFileSync(ROOT + file, 'utf8');
  const match = pattern.exec(text);
  if (match === null) throw new Error(`${file} no longer states ${what}`);
  return match[1];
}

/** The reverse-domain application identifier; it names the per-user data folder. */
export const APP_IDENTIFIER = valueIn('CMakeLists.txt', /^set\(SP_APP_IDENTIFIER\s+"([^"]+)"/m, 'SP_APP_IDENTIFIER');

/** The library database as the core's database facility names it ("sqlite:" and a file name). */
export const LIBRARY_DATABASE = valueIn(
  'src/app/config.h.in',
  /\bkDatabaseName\s*=\s*"([^"]+)"/,
  'the library database name (kDatabaseName)',
);

/** The code repository whose new-issue form a crash report opens. */
export const REPOSITORY_URL = valueIn('CMakeLists.txt', /^set\(SP_REPOSITORY_URL\s+"([^"]+)"/m, 'SP_REPOSITORY_URL');
