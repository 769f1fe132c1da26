import { describe, expect, it } from 'vitest';
import { buildSearchClause, buildSearchText, foldSearchText, textPieces } from './search';

describe('foldSearchText', () => {
  it.each([
    ['Canción Ñandú', 'cancion nandu'],
    ['CAFÉ', 'cafe'],
    // Precomposed and decomposed forms fold alike.
    ['Cafe\u0301', 'cafe'],
    ['Ångström', 'angstrom'],
    ['İstanbul', 'istanbul'],
    ['ΣΟΦΊΑ', 'σοφια'],
    ['50% a_b \\', '50% a_b \\'],
  ])('%j folds to %j', (text, folded) => {
    expect(foldSearchText(text)).toBe(folded);
  });

  it('folds both the title and the body', () => {
    expect(buildSearchText('Título', 'Él dijo')).toBe('titulo\nel dijo');
  });
});

describe('buildSearchClause', () => {
  it('answers no clause and no parameters for a query without terms', () => {
    expect(buildSearchClause(' \n\t ', 3)).toEqual({ clause: '', params: [] });
  });

  it('numbers its parameters from the given one and never puts the text in the SQL', () => {
    const { clause, params } = buildSearchClause("O'Brien  50%", 2);
    expect(clause).toBe("scripts.search_text LIKE $2 ESCAPE '\\' AND scripts.search_text LIKE $3 ESCAPE '\\'");
    expect(params).toEqual(["%o'brien%", '%50\\%%']);
  });
});

describe('textPieces', () => {
  it.each([
    ['short text stays one piece', 'one line', 10, ['one line']],
    ['nothing is one empty piece', '', 10, ['']],
    ['pieces end after the last line feed that fits', 'aaa\nbbb\nccc\nddd', 9, ['aaa\nbbb\n', 'ccc\nddd']],
    ['a long line ends a piece after a space', 'aaaa bbbb cccc dddd', 10, ['aaaa bbbb ', 'cccc dddd']],
    ['a stretch without a break runs to the next line feed', 'abcdefghijkl\nmn', 5, ['abcdefghijkl\n', 'mn']],
    ['a stretch without any break stays whole', 'abcdefghijkl', 5, ['abcdefghijkl']],
  ])('%s', (_, text, size, pieces) => {
    expect(textPieces(text, size)).toEqual(pieces);
  });
});
