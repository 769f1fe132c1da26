// Takes the README's screenshots of the camera overlay on a wide screen:
// light and dark, English and Spanish, with the pointer over it so the
// toolbar shows, and four lines so the faded first line shows.
//
//   node e2e/overlay_screenshots.js docs/screenshots
import { execFile } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

process.env.SP_E2E_SCREEN = '2560x1440x24';

const { makeProfile } = await import('./harness.js');
const { By, Key, chord, storeScriptWithPreset, row, startLibrary, until } = await import('./library.js');

const out = path.resolve(process.argv[2] ?? 'screenshots');
const SCRIPT_ID = '10000000-0000-4000-8000-000000000001';
const BODIES = {
  en: '## Opening\nGood morning, everyone, and thank you for joining the call. This quarter we shipped three releases and welcomed two new teams. Let me walk you through what changed and what comes next.',
  es: '## Apertura\nBuenos días a todos y gracias por conectaros. Este trimestre publicamos tres versiones y dimos la bienvenida a dos equipos nuevos. Os cuento qué ha cambiado y qué viene ahora.',
};

function xdotool(profile, ...args) {
  return new Promise((resolve, reject) => execFile('xdotool', args, { env: profile.env }, (error) => (error ? reject(error) : resolve())));
}

async function shoot(theme, language) {
  const profile = await makeProfile();
  const app = await startLibrary(profile, {
    'ui.language': language,
    'ui.theme': theme,
    'prompter.appearance': JSON.stringify({ theme, countdownSec: 0 }),
    'overlay.prefs': JSON.stringify({ lines: 4, opacity: 0.85 }),
  });
  try {
    const { driver } = app;
    await storeScriptWithPreset(app, { id: SCRIPT_ID, title: 'All-hands', body: BODIES[language], preset: { fontSize: 40, mode: 'steady' } });
    await (await row(driver, 'All-hands')).click();
    const main = await driver.getWindowHandle();
    await chord(driver, [Key.CONTROL, Key.SHIFT], Key.ENTER);
    await driver.wait(async () => (await driver.getAllWindowHandles()).length === 2, 10000);
    const overlay = (await driver.getAllWindowHandles()).find((handle) => handle !== main);
    await driver.switchTo().window(overlay);
    await driver.wait(until.elementLocated(By.css('.overlay .prompter-text [data-w]')), 15000);
    await sleep(1500);
    // A little way in, so the faded line above the reading line has text.
    await driver.actions().sendKeys(Key.PAGE_DOWN).perform();
    await sleep(600);
    const { x, y } = (await app.invoke('window:outer_position', {})).value;
    await xdotool(profile, 'mousemove', String(x + 300), String(y + 60));
    await sleep(600);
    const name = `overlay-${theme}-${language}.png`;
    await writeFile(path.join(out, name), Buffer.from(await driver.takeScreenshot(), 'base64'));
    console.log(`wrote ${name}`);
  } finally {
    await app.quit();
    await profile.dispose();
  }
}

await mkdir(out, { recursive: true });
for (const theme of ['dark', 'light']) for (const language of ['en', 'es']) await shoot(theme, language);
