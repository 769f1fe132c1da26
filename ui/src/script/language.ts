/**
 * Stop-word scoring of English against Spanish.
 *
 * Word boundaries are the narrow ASCII ones on purpose: an accent is not a
 * word character. Scoring runs on the decomposed (NFD) text, where an
 * accented letter is its base letter followed by the accent, so ‹qué› counts
 * both as the word que and, through its accent, as the marker é; a whole
 * marker word such as ‹más› takes its accent into the match. Decomposing also
 * makes text that arrives already decomposed score like composed text.
 */

export type ScriptLanguage = 'en' | 'es';

export interface LanguageScores {
  es: number;
  en: number;
}

/** Only the start of a text is scored, so detection stays cheap on very long bodies. */
export const DETECTION_CHARS = 20_000;

const SPANISH_WORDS = [
  'el', 'la', 'los', 'las', 'que', 'de', 'del', 'y', 'en', 'un', 'una', 'por', 'para', 'con', 'es', 'está', 'son',
  'pero', 'como', 'más', 'muy', 'también', 'hola', 'gracias',
];
const ENGLISH_WORDS = [
  'the', 'and', 'of', 'to', 'in', 'is', 'you', 'that', 'it', 'for', 'with', 'this', 'are', 'was', 'on', 'be', 'have',
  'but', 'not', 'hello', 'thanks',
];
/** ñ, á, é, í, ó, ú once decomposed: the accent right after its base letter. */
const SPANISH_LETTERS = '(?<=n)\u0303|(?<=[aeiou])\u0301|[¿¡]';

// No "u" flag: \b must stay ASCII-only; "i" covers the capitals.
const SPANISH_MARKERS = new RegExp(`\\b(?:${SPANISH_WORDS.join('|')})\\b|${SPANISH_LETTERS}`.normalize('NFD'), 'gi');
const ENGLISH_MARKERS = new RegExp(`\\b(?:${ENGLISH_WORDS.join('|')})\\b`, 'gi');

function countMatches(pattern: RegExp, text: string): number {
  const matches = new RegExp(pattern.source, pattern.flags);
  let count = 0;
  while (matches.exec(text) !== null) count++;
  return count;
}

export function languageScores(text: string): LanguageScores {
  const head = text.slice(0, DETECTION_CHARS).normalize('NFD');
  return { es: countMatches(SPANISH_MARKERS, head), en: countMatches(ENGLISH_MARKERS, head) };
}

/** "es" only on a strict Spanish majority; a tie, or no marker at all, is English. */
export function detectLanguage(text: string): ScriptLanguage {
  const { es, en } = languageScores(text);
  return es > en ? 'es' : 'en';
}
