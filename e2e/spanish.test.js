// Every screen of the Spanish interface, walked as a user walks it, holds no
// word that only the English catalogue has: visible texts, tooltips,
// accessible names, placeholders and menu entries alike. Text marked as
// English on purpose (each language's own name in the language menus) is
// left out.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { makeProfile } from './harness.js';
import { By, Key, chord, click, dialogTitle, execute, press, row, startLibrary, until } from './library.js';

const TIMEOUT = { timeout: 240000 };
const I18N = path.join(import.meta.dirname, '..', 'ui', 'src', 'i18n');

/** The words of every text a catalogue file holds (its string literals), lower-cased. */
function catalogueWords(file) {
  const source = readFileSync(path.join(I18N, file), 'utf8');
  const words = new Set();
  for (const [literal] of source.matchAll(/'(?:[^'\\]|\\.)*'|"(?:[^"\\]|\\.)*"|`(?:[^`\\]|\\.)*`/g)) {
    for (const [word] of literal.matchAll(/\p{L}{3,}/gu)) words.add(word.toLowerCase());
  }
  return words;
}

const spanish = catalogueWords('es.ts');
const ENGLISH_ONLY = new Set([...catalogueWords('en.ts')].filter((word) => !spanish.has(word)));

/** Every text of the screen a user meets, with where it was found. */
const SCREEN_TEXTS = `
  const texts = [];
  const declaredEnglish = (node) => node.closest('[lang]')?.getAttribute('lang') === 'en';
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!element || declaredEnglish(element) || node.data.trim() === '') continue;
    if (element.closest('option') || element.getClientRects().length > 0) texts.push([element.tagName, node.data]);
  }
  for (const element of document.querySelectorAll('[title], [aria-label], [placeholder]')) {
    if (declaredEnglish(element)) continue;
    for (const name of ['title', 'aria-label', 'placeholder']) {
      const value = element.getAttribute(name);
      if (value) texts.push([element.tagName + ' ' + name, value]);
    }
  }
  return texts;`;

async function englishOn(driver, screen, found) {
  for (const [where, text] of await driver.executeScript(SCREEN_TEXTS)) {
    for (const [word] of text.matchAll(/\p{L}{3,}/gu)) {
      if (ENGLISH_ONLY.has(word.toLowerCase())) found.push(`${screen}: "${word}" in ${where} "${text.trim().slice(0, 80)}"`);
    }
  }
}

async function openDialog(driver, keys, title) {
  await chord(driver, ...keys);
  await driver.wait(async () => (await dialogTitle(driver)) === title, 5000, `no dialog ${title}`);
  await sleep(300);
}

async function closeDialog(driver) {
  await press(driver, Key.ESCAPE);
  await driver.wait(async () => (await dialogTitle(driver)) === null, 5000);
}

test('no screen of the Spanish interface shows an English word outside its catalogue', TIMEOUT, async () => {
  const profile = await makeProfile();
  const app = await startLibrary(profile, { 'ui.language': 'es' });
  const { driver } = app;
  const found = [];
  try {
    // A Spanish library only: the English sample's own words are the user's text, not the interface's.
    await execute(app, "DELETE FROM scripts WHERE title = 'Welcome to Stelvane Prompter'");
    await execute(app, "INSERT INTO folders (id, name, created_at) VALUES ('f1', 'Charlas', 0)");
    await driver.navigate().refresh();
    await (await row(driver, 'Bienvenido a Stelvane Prompter')).click();
    await chord(driver, [Key.CONTROL], '2');
    await press(driver, Key.F2);
    await chord(driver, [Key.CONTROL], 's');
    await sleep(800);
    await englishOn(driver, 'la ventana principal', found);

    await click(driver, 'Exportar (Ctrl + E)');
    await englishOn(driver, 'el menú de exportar', found);
    await press(driver, Key.ESCAPE);

    const dialogs = [
      [[[Key.CONTROL], ','], 'Ajustes'],
      [[[Key.CONTROL], 'h'], 'Historial de versiones'],
      [[[Key.CONTROL], 'p'], 'Preajuste del prompter'],
      [[[Key.CONTROL, Key.SHIFT], 'v'], 'Pegar como guion nuevo'],
      [[[], Key.F1], 'Atajos de teclado'],
    ];
    for (const [keys, title] of dialogs) {
      await openDialog(driver, keys, title);
      await englishOn(driver, title, found);
      await closeDialog(driver);
    }
    await openDialog(driver, [[Key.CONTROL], ','], 'Ajustes');
    await click(driver, 'Acerca de');
    await driver.wait(async () => (await dialogTitle(driver)) === 'Acerca de Stelvane Prompter', 5000);
    await englishOn(driver, 'Acerca de', found);
    await closeDialog(driver);

    await (await driver.findElement(By.xpath("//nav//button[normalize-space(.)='Charlas']"))).click();
    await click(driver, 'Eliminar Charlas');
    await englishOn(driver, 'una confirmación', found);
    await press(driver, Key.ESCAPE);

    await chord(driver, [Key.CONTROL], Key.ENTER);
    await driver.wait(until.elementLocated(By.css('.stage-controls')), 10000, 'no prompter');
    await sleep(800);
    await englishOn(driver, 'el prompter', found);
    await chord(driver, [Key.CONTROL], ',');
    await sleep(800);
    await englishOn(driver, 'los ajustes del prompter', found);
    await press(driver, Key.ESCAPE);
    await press(driver, Key.ESCAPE);
    await driver.wait(async () => (await driver.findElements(By.css('.stage-controls'))).length === 0, 5000);

    await click(driver, 'Mover a la papelera (Ctrl + Supr)');
    await chord(driver, [Key.CONTROL, Key.SHIFT], 't');
    await (await row(driver, 'Bienvenido a Stelvane Prompter')).click();
    await sleep(500);
    await englishOn(driver, 'la papelera', found);

    await execute(app, "UPDATE settings SET value = '0' WHERE key = 'app.onboarded'");
    await driver.navigate().refresh();
    for (const step of [1, 2, 3]) {
      await driver.wait(
        async () => (await driver.executeScript(`return document.querySelector('.guide__step')?.textContent ?? ''`)).startsWith(`Paso ${step}`),
        10000,
        `no guide step ${step}`,
      );
      await sleep(500);
      await englishOn(driver, `la guía, paso ${step}`, found);
      if (step < 3) await driver.findElement(By.css('.guide__button--primary')).click();
    }
  } finally {
    await app.quit();
    await profile.dispose();
  }
  assert.deepEqual(found, []);
});
