// Helpers for driving the main window as a user does: the application
// started on a library whose first-run guide is done, elements found by
// what a user sees (roles, labels, texts), and the library file read back
// with the sqlite3 program.
import path from 'node:path';

import webdriver from 'selenium-webdriver';

import { interfaceStarted, sqlite, startApp } from './harness.js';

const { By, Key, until } = webdriver;
export { By, Key, until };

export const databaseOf = (profile) => path.join(profile.dataFolder, 'stelvane-prompter.db');

/**
 * Starts the application on a fresh library with `app.onboarded` set (and
 * any other settings given), then reloads the document so the store starts
 * from them.
 */
export async function startLibrary(profile, settings = {}, options = {}) {
  const app = await startApp(profile, options);
  const failure = await interfaceStarted(app.driver);
  if (failure !== null) throw new Error(`the interface did not start: ${failure}`);
  for (const [key, value] of Object.entries({ 'app.onboarded': '1', ...settings })) {
    const written = await app.invoke('sql:execute', {
      db: 'sqlite:stelvane-prompter.db',
      query: 'INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT(key) DO UPDATE SET value = excluded.value',
      values: [key, value],
    });
    if (!written.ok) throw new Error(`cannot store ${key}: ${written.error}`);
  }
  await app.driver.navigate().refresh();
  await app.driver.wait(until.elementLocated(By.css('.main-frame')), 20000);
  return app;
}

/**
 * A script body of exactly `chars` characters: "## Part n" sections of one
 * long paragraph each (the sort of text that wraps over many screen lines).
 */
export function longScriptBody(chars) {
  const paragraph = 'The quick brown fox jumps over the lazy dog while the presenter reads on. ';
  const sections = [];
  let length = 0;
  for (let n = 1; length < chars; n += 1) {
    const part = `## Part ${n}\n\n${paragraph.repeat(40)}\n\n`;
    sections.push(part);
    length += part.length;
  }
  return sections.join('').slice(0, chars);
}

/**
 * Stores a script with its reading preset, opened just now, and reloads the
 * document so the library shows it.
 */
export async function storeScriptWithPreset(app, { id, title, body, preset }) {
  await execute(
    app,
    'INSERT INTO scripts (id, title, body, preset_json, search_text, created_at, updated_at, opened_at) VALUES ($1, $2, $3, $4, $3, $5, $5, $5)',
    [id, title, body, JSON.stringify(preset), Date.now()],
  );
  await app.driver.navigate().refresh();
}

/** Runs SQL on the library behind the interface's back (a read-only sqlite3 reads it after). */
export async function execute(app, query, values = []) {
  const answer = await app.invoke('sql:execute', { db: 'sqlite:stelvane-prompter.db', query, values });
  if (!answer.ok) throw new Error(answer.error);
  return answer.value;
}

export const query = (app, sql) => sqlite(databaseOf(app.profile), sql);

/** The button whose visible text or accessible name is `name`, waited for while the screen settles. */
export function button(driver, name, within = '') {
  const path = `${within}//button[normalize-space(.)=${xpathText(name)} or @aria-label=${xpathText(name)}]`;
  return driver.wait(until.elementLocated(By.xpath(path)), 5000, `no button ${name}`);
}

/** The button `name` of the topmost dialog. */
export const dialogButton = (driver, name) => button(driver, name, "(//*[@role='dialog'])[last()]");

export async function click(driver, name) {
  await (await button(driver, name)).click();
}

/** The list row showing `title`. */
export function row(driver, title) {
  return driver.wait(
    until.elementLocated(By.xpath(`//*[@role='option'][.//*[contains(@class,'script-row__title')][.=${xpathText(title)}]]`)),
    5000,
    `no row ${title}`,
  );
}

/** The titles the script list shows, top to bottom. */
export function listedTitles(driver) {
  return driver.executeScript(
    `return [...document.querySelectorAll('[role="option"] .script-row__title')].map((e) => e.textContent)`,
  );
}

export async function waitForTitles(driver, titles, timeout = 5000) {
  const wanted = JSON.stringify(titles);
  let last;
  try {
    await driver.wait(async () => JSON.stringify((last = await listedTitles(driver))) === wanted, timeout);
  } catch {
    throw new Error(`the list shows ${JSON.stringify(last)}, not ${wanted}`);
  }
}

/** The open dialog's title, or null. */
export function dialogTitle(driver) {
  return driver.executeScript(
    `const all = document.querySelectorAll('[role="dialog"] h2'); return all.length ? all[all.length - 1].textContent : null`,
  );
}

export function focusedText(driver) {
  return driver.executeScript('return document.activeElement ? document.activeElement.textContent : null');
}

/** Presses keys on whatever has the focus, as the keyboard does. */
export async function press(driver, ...keys) {
  await driver.actions().sendKeys(...keys).perform();
}

/** Holds the modifiers while pressing the key. */
export async function chord(driver, modifiers, key) {
  let actions = driver.actions();
  for (const modifier of modifiers) actions = actions.keyDown(modifier);
  actions = actions.sendKeys(key);
  for (const modifier of [...modifiers].reverse()) actions = actions.keyUp(modifier);
  await actions.perform();
}

function xpathText(text) {
  if (!text.includes("'")) return `'${text}'`;
  return `concat('${text.split("'").join(`', "'", '`)}')`;
}
