import { t } from '../../i18n';

// The core's failure texts a user meets most, in the interface's language;
// any other text is shown as the core words it.
const KNOWN_REASONS = {
  'no microphone found': 'voice.reasons.noMicrophone',
  'microphone stopped': 'voice.reasons.microphoneStopped',
} as const;

/** Why the microphone could not start, as the interface says it. */
export function micFailureReason(reason: string): string {
  const key = KNOWN_REASONS[reason as keyof typeof KNOWN_REASONS];
  return key === undefined ? reason : t(key);
}
