import { cutToUnits } from '../script/units';

/**
 * A name as a menu entry shows it: cut to `max` characters with an ellipsis.
 * A native menu's entries take no tooltip, so one long folder name or section
 * heading would otherwise widen its menu across the window.
 */
export function shortLabel(text: string, max: number): string {
  if (text.length <= max) return text;
  return `${cutToUnits(text, max - 1).trimEnd()}…`;
}
