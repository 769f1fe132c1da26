import type { PrompterPreset } from '../presets';
import { detectLanguage, type ScriptLanguage } from '../../script/language';
import { parseScript, scriptSections, type ScriptBlock, type Section } from '../../script/markup';
import { countReadableWords } from '../../script/prompterWords';
import { formatDuration, readingSeconds } from '../../script/readingTime';

/** What the editor shows about a body besides the text itself. */
export interface ScriptFacts {
  blocks: ScriptBlock[];
  sections: Section[];
  /** Null while a long body's count is on its way from the text worker. */
  words: number | null;
  language: ScriptLanguage;
}

export function scriptFacts(body: string): ScriptFacts {
  const blocks = parseScript(body);
  return {
    blocks,
    sections: scriptSections(blocks),
    words: countReadableWords(blocks),
    language: detectLanguage(body),
  };
}

/** The reading time at the preset's speed, as the footer shows it. */
export function readingTime(words: number, preset: PrompterPreset): string {
  return formatDuration(readingSeconds(words, preset.speedWpm));
}
