import { describe, expect, it } from 'vitest';
import { DETECTION_CHARS, detectLanguage, languageScores } from './language';

describe('languageScores', () => {
  it.each([
    ['', 0, 0],
    ['Hola, ¿qué tal?', 4, 0], // hola, ¿, que, é
    ['qué', 2, 0], // the é ends the word que and counts on its own
    ['está ', 1, 0], // no boundary after á: only the á counts
    ['más', 1, 0], // whole word, its á not counted again
    ['también', 1, 0],
    ['The cat and the hat', 0, 3],
    ['THE AND Of', 0, 3],
    ['ÑU ¡OÍD!', 3, 0], // capitals of the marker letters count
    ['pão ć', 0, 0], // other accents are not Spanish markers
    ['que\u0301 ma\u0301s', 3, 0], // decomposed input scores like composed
    ['theater island often', 0, 0], // markers only as whole words
    ['el_perro', 0, 0], // underscore is a word character
    ['de2 2de', 0, 0], // so are digits
    ['to-the', 0, 2],
    ['la casa y el perro', 3, 0],
    ['es', 1, 0],
    ['in en on', 1, 2],
  ])('%j → es %i, en %i', (text, es, en) => {
    expect(languageScores(text)).toEqual({ es, en });
  });

  it('reads only the first 20,000 characters', () => {
    const padding = 'x'.repeat(DETECTION_CHARS - 2);
    expect(languageScores(padding + ' el')).toEqual({ es: 0, en: 0 });
    expect(languageScores(padding + ' y')).toEqual({ es: 1, en: 0 });
  });
});

describe('detectLanguage', () => {
  it.each([
    ['', 'en'],
    ['Hola, ¿qué tal?', 'es'],
    ['The cat and the hat', 'en'],
    ['y the', 'en'], // a tie is English
    ['más y más', 'es'],
    ['.'.repeat(DETECTION_CHARS) + ' hola gracias por todo', 'en'],
  ])('%j → %s', (text, language) => {
    expect(detectLanguage(text)).toBe(language);
  });
});
