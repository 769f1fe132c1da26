import { useTranslation } from '../../i18n';
import { formatDuration } from '../../script/readingTime';
import type { Hud } from '../controller/prompterController';

/** Elapsed, remaining and the live reading speed. */
export function StageTimes({ hud }: { hud: Hud }) {
  const { t } = useTranslation();
  const live = hud.wpm === null ? '—' : `${Math.round(hud.wpm)} ${t('prompter.wpm')}`;
  return (
    <div className="stage-times">
      <span>
        {t('prompter.elapsed')} <strong>{formatDuration(hud.elapsed)}</strong>
      </span>
      <span>
        {t('prompter.remaining')} <strong>{formatDuration(hud.remaining)}</strong>
      </span>
      <span>
        {t('prompter.live')} <strong>{live}</strong>
      </span>
    </div>
  );
}
