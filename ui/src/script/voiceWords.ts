/**
 * The word list sent to the speech side when voice-follow starts: entry k is
 * the word with index k on the stage, with its language and sentence flag.
 */
import { languageScores, type ScriptLanguage } from './language';
import type { PrompterBlock } from './prompterWords';

/** Wire form of one script word (field names are the core's). */
export interface ScriptWord {
  text: string;
  lang: ScriptLanguage;
  sentence_start: boolean;
}

/**
 * With no script language each paragraph decides for itself, and one
 * without a clear majority keeps the language of the one before.
 */
export function buildVoiceWords(
  blocks: readonly PrompterBlock[],
  language: ScriptLanguage | null,
  fallback: ScriptLanguage,
): ScriptWord[] {
  const words: ScriptWord[] = [];
  let current = language ?? fallback;
  for (const block of blocks) {
    if (block.type !== 'paragraph') continue;
    const paragraphWords = block.items.flatMap((item) => (item.t === 'w' ? [item] : []));
    if (paragraphWords.length === 0) continue;
    if (language === null) current = paragraphLanguage(paragraphWords.map((word) => word.text).join(' '), current);
    for (const word of paragraphWords) {
      words.push({ text: word.text, lang: current, sentence_start: word.s });
    }
  }
  return words;
}

/** A switch needs at least two markers and twice as many as the other language. */
function paragraphLanguage(text: string, current: ScriptLanguage): ScriptLanguage {
  const { es, en } = languageScores(text);
  if (es >= 2 && es >= 2 * en) return 'es';
  if (en >= 2 && en >= 2 * es) return 'en';
  return current;
}
