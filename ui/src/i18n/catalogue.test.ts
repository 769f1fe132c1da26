import { describe, expect, it } from 'vitest';
import { en } from './en';
import { es } from './es';

type Tree = { readonly [name: string]: string | Tree };

function flatten(tree: Tree, prefix = ''): Map<string, string> {
  const texts = new Map<string, string>();
  for (const [name, value] of Object.entries(tree)) {
    const key = prefix + name;
    if (typeof value === 'string') texts.set(key, value);
    else for (const [k, v] of flatten(value, `${key}.`)) texts.set(k, v);
  }
  return texts;
}

function placeholders(text: string): string[] {
  return [...text.matchAll(/\{\{\s*([^}]*?)\s*\}\}/g)].map((m) => m[1]).sort();
}

const catalogues = { en: flatten(en), es: flatten(es) };

// Every key the screens look up, section by section.
const EXPECTED_KEYS: Record<string, string> = {
  app: 'name',
  common: 'cancel save close delete rename create restore',
  library:
    'navigation search scripts newScript newFolder all unfiled folders tags trash emptyTrash emptyTrashConfirm_one emptyTrashConfirm_other ' +
    'deleteForeverConfirm deleteForever noScripts noResults untitled folderName deleteFolderConfirm duplicate ' +
    'copySuffix moveToTrash movedToTrash import pasteNew exportAll dropHere',
  editor:
    'titlePlaceholder placeholder edit split preview saving saved saveError words_one words_other readTime start ' +
    'pauseMark noteMark folder noFolder addTag language languageAuto sections export exportTxt exportMd pasteTruncated ' +
    'trashed nothingSelected overlay overlayHint',
  versions:
    'title saved empty restore restored reason.auto reason.manual reason.close reason.before-restore reason.initial ' +
    'length_one length_other showText showChanges loading sameAsCurrent linesHere_one linesHere_other linesCurrent_one linesCurrent_other onlyHere onlyCurrent line moreChanges tooManyLines',
  presets:
    'title useDefaults override fontFamily fontSize lineHeight marginPct speedWpm mode font.system font.serif ' +
    'font.mono font.opendyslexic modes.steady modes.timed modes.manual modes.voice',
  import:
    'pasteTitle pasteHint imported_one imported_other errors.tooLarge errors.unsupported errors.unreadable errors.tooMuchContent errors.tooSlow ' +
    'exported_one exported_other exportFailed exportedWithFailures_one exportedWithFailures_other exportProgress',
  drawingFailure: 'title body reload',
  settings: 'title language languageAuto theme dark light defaults about shortcuts',
  about: 'title version madeBy website check checking upToDate available install installing offline privacy',
  update:
    'banner later openPackage refused.badSignature refused.wrongKey refused.unsigned refused.downgrade ' +
    'refused.noPackage refused.notWritable refused.notUpdatable',
  prompter:
    'play pause exit mode speed wpm minutes finishIn elapsed remaining live locked lock lockedBlocked settings ' +
    'finished manualHint hotkeysFailed speedUp speedDown controls',
  'prompter.panel':
    'text colors theme.dark theme.light theme.highContrast theme.custom textColor backgroundColor readingLine ' +
    'mirror mirrorH mirrorV behaviour countdown fullscreen hideFromShare hideFromShareUnsupported wheelWhenLocked shortcuts ' +
    'globalShortcuts globalHint pressKeys inUse needsModifier reset',
  'prompter.actions':
    'playPause speedUp speedDown backSentence forwardSentence restart exit lock pageUp pageDown fontBigger ' +
    'fontSmaller settings linesMore linesFewer opacityUp opacityDown clickThrough',
  shortcuts:
    'title newScript newFolder search duplicate rename trash saveVersion versions importFile pasteNew ' +
    'exportScript exportAll viewEdit viewSplit viewPreview start presets settings showTrash showAll help overlay',
  overlay: 'title controls lines opacity clickThrough clickThroughOn close failed closeFirst clickThroughUnavailable',
  voice:
    'title microphone defaultMic sensitivity sensitivityHint noiseSuppression noiseSuppressionHint testMic ' +
    'stopTest meterLabel meterHint micFailed reasons.noMicrophone reasons.microphoneStopped desktopOnly unavailable ' +
    'pressPlay takenOver followRetakes followRetakesHint belowGate setFromHeard state.following state.silent state.lost',
  onboarding:
    'title step skip back next langTitle langLine langHint micTitle micHint micPrivacy sampleTitle sampleHint openSample',
  startup: 'libraryLocked',
  unsaved: 'banner restore discard restored',
  crash: 'banner view discard copy send title explain settingTitle setting settingHint abnormal notNow turnOn',
  keys: 'Ctrl Alt Shift Space Enter Escape Tab Backspace Delete Insert Home End PageUp PageDown',
  languages: 'en es inText.en inText.es',
};

const expectedKeys = Object.entries(EXPECTED_KEYS)
  .flatMap(([section, names]) => names.split(' ').map((name) => `${section}.${name}`))
  .sort();

const PLACEHOLDER_NAMES = new Set(
  'count title name query time wpm lang version combo combos action reason error n total failed names'.split(' '),
);

describe('catalogue keys', () => {
  it.each(Object.entries(catalogues))('%s holds exactly the keys the screens use', (_, texts) => {
    expect([...texts.keys()].sort()).toEqual(expectedKeys);
  });

  it('gives every plural key both forms and no bare form beside them', () => {
    for (const key of catalogues.en.keys()) {
      const plural = /^(.*)_(one|other)$/.exec(key);
      if (!plural) continue;
      expect(catalogues.en.has(`${plural[1]}_one`), key).toBe(true);
      expect(catalogues.en.has(`${plural[1]}_other`), key).toBe(true);
      expect(catalogues.en.has(plural[1]), key).toBe(false);
    }
  });
});

describe('catalogue texts', () => {
  it('has the same placeholders under every key in both languages', () => {
    for (const [key, text] of catalogues.en) {
      expect(placeholders(catalogues.es.get(key) ?? ''), key).toEqual(placeholders(text));
    }
  });

  it.each(Object.entries(catalogues))('%s uses only the known placeholder names', (_, texts) => {
    for (const [key, text] of texts) {
      for (const name of placeholders(text)) expect(PLACEHOLDER_NAMES.has(name), `${key}: ${name}`).toBe(true);
    }
  });

  it.each(Object.entries(catalogues))('%s has no empty or untrimmed text', (_, texts) => {
    for (const [key, text] of texts) expect(text.trim() !== '' && text === text.trim(), key).toBe(true);
  });

  it('quotes names with curly quotes in English and « » in Spanish', () => {
    for (const [key, text] of catalogues.en) expect(/[«»]/.test(text), key).toBe(false);
    for (const [key, text] of catalogues.es) expect(/[“”]/.test(text), key).toBe(false);
    expect(catalogues.en.get('library.deleteForeverConfirm')).toContain('“{{title}}”');
    expect(catalogues.es.get('library.deleteForeverConfirm')).toContain('«{{title}}»');
  });

  it('lists the four markup constructs on six lines in the editor placeholder', () => {
    expect(en.editor.placeholder.split('\n')).toEqual([
      'Start writing your script…',
      '',
      '## Section  → jump point',
      '**word**  → emphasis',
      '[PAUSE]  → pause marker',
      '[NOTE: text]  → note, never read aloud',
    ]);
    expect(es.editor.placeholder.split('\n')).toEqual([
      'Empieza a escribir tu guion…',
      '',
      '## Sección  → punto de salto',
      '**palabra**  → énfasis',
      '[PAUSA]  → marca de pausa',
      '[NOTA: texto]  → nota, nunca se lee en voz alta',
    ]);
  });
});
