import { describe, expect, it } from 'vitest';
import type { ScriptLanguage } from './language';
import { parseScript } from './markup';
import { buildPrompterWords } from './prompterWords';
import { buildVoiceWords } from './voiceWords';

const voiceWords = (body: string, language: ScriptLanguage | null, fallback: ScriptLanguage) =>
  buildVoiceWords(buildPrompterWords(parseScript(body)).blocks, language, fallback);

/** The language of each paragraph's first word. */
const paragraphLanguages = (body: string, language: ScriptLanguage | null, fallback: ScriptLanguage) => {
  const words = voiceWords(body, language, fallback);
  return words.filter((word) => word.sentence_start).map((word) => `${word.text}:${word.lang}`);
};

describe('buildVoiceWords', () => {
  it('lists every readable word in index order with its sentence flag', () => {
    expect(voiceWords('## Title\nHello, world. — Bye [PAUSE] [NOTE: smile] **now**', 'en', 'en')).toEqual([
      { text: 'Hello,', lang: 'en', sentence_start: true },
      { text: 'world.', lang: 'en', sentence_start: false },
      { text: 'Bye', lang: 'en', sentence_start: true },
      { text: 'now', lang: 'en', sentence_start: false },
    ]);
  });

  it.each<[string, string, ScriptLanguage | null, ScriptLanguage, string[]]>([
    [
      'automatic: clear paragraphs switch, unclear ones inherit',
      'Hola, gracias por venir\n\nOK\n\nThanks for coming, and see you',
      null,
      'en',
      ['Hola,:es', 'OK:es', 'Thanks:en'],
    ],
    ['automatic: an unclear first paragraph takes the fallback', 'OK. Fine.', null, 'es', ['OK.:es', 'Fine.:es']],
    ['one marker is not enough to switch', 'Hola amigo\n\nFine', null, 'en', ['Hola:en', 'Fine:en']],
    [
      'twice the other count is needed',
      'la casa y the house and\n\nOK',
      null,
      'en',
      ['la:en', 'OK:en'],
    ],
    [
      'a set language wins over the text',
      'The cat and the hat\n\nHola, gracias',
      'es',
      'en',
      ['The:es', 'Hola,:es'],
    ],
    [
      'word-less paragraphs do not change the language',
      'Hola, gracias por todo\n\n[NOTE: the and the] —\n\nOK',
      null,
      'en',
      ['Hola,:es', 'OK:es'],
    ],
  ])('%s', (_name, body, language, fallback, expected) => {
    expect(paragraphLanguages(body, language, fallback)).toEqual(expected);
  });

  it('gives the same language to every word of a paragraph', () => {
    const words = voiceWords('Thanks for coming and see you. Hola gracias', null, 'es');
    expect(new Set(words.map((word) => word.lang))).toEqual(new Set(['en']));
  });

  it('is empty for a script of headings and notes', () => {
    expect(voiceWords('## One\n[NOTE: look]\n\n## Two', null, 'en')).toEqual([]);
  });

  it('has one entry per stage word', () => {
    const blocks = buildPrompterWords(parseScript('a b\n\n## x\nc — d.\ne')).blocks;
    const indices = blocks.flatMap((block) => (block.type === 'paragraph' ? block.items : [])).flatMap((item) => (item.t === 'w' ? [item.i] : []));
    expect(buildVoiceWords(blocks, null, 'en')).toHaveLength(indices.length);
  });
});
