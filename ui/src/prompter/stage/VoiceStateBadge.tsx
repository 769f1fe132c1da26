import { useTranslation } from '../../i18n';
import type { BadgeState } from '../controller/prompterController';

/** What voice-follow is doing; nothing while it is off. Compact shows only the lost state's label. */
export function VoiceStateBadge({ state, compact = false }: { state: BadgeState; compact?: boolean }) {
  const { t } = useTranslation();
  if (state === 'off') return null;
  const label = t(`voice.state.${state}`);
  return (
    <span className={`voice-badge voice-badge--${state}`} role="status" title={label}>
      <span className="voice-badge__dot" aria-hidden />
      {compact && state !== 'lost' ? <span className="visually-hidden">{label}</span> : label}
    </span>
  );
}
