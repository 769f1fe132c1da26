import { Lock, MousePointerBan } from 'lucide-react';

import { appStore } from '../app/appStore';
import { useTranslation } from '../i18n';
import { comboDisplay } from '../prompter/keymap';

/** Small icons at the top left: the lock, and click-through while it is on. */
export function OverlayStatus({ locked, clickThrough }: { locked: boolean; clickThrough: boolean }) {
  const { t } = useTranslation();
  const lockCombo = appStore((state) => state.keymap.lock);
  if (!locked && !clickThrough) return null;
  return (
    <div className="overlay-status" role="status">
      {locked && (
        <span title={t('prompter.locked', { combo: comboDisplay(lockCombo) })}>
          <Lock size={14} aria-label={t('prompter.locked', { combo: comboDisplay(lockCombo) })} />
        </span>
      )}
      {clickThrough && (
        <span title={t('overlay.clickThrough')}>
          <MousePointerBan size={14} aria-label={t('overlay.clickThrough')} />
        </span>
      )}
    </div>
  );
}
