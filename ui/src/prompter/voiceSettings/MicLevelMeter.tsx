import './MicLevelMeter.css';

import { useEffect, useState } from 'react';

import { useTranslation } from '../../i18n';
import { listen } from '../../shell/bridge';
import { gateFromSensitivity, meterPercent } from './voiceLevel';

/**
 * The microphone's level from the core's `voice-level` events, with a mark
 * where the gate stands for this sensitivity: speech has to pass it.
 */
export function MicLevelMeter({ sensitivity }: { sensitivity: number }) {
  const { t } = useTranslation();
  const [percent, setPercent] = useState(0);
  useEffect(() => {
    let unlisten: (() => void) | null = null;
    let gone = false;
    void listen('voice-level', ({ level }) => setPercent(meterPercent(level ?? 0))).then((stop) => {
      if (gone) stop();
      else unlisten = stop;
    });
    return () => {
      gone = true;
      unlisten?.();
    };
  }, []);
  const gatePercent = meterPercent(gateFromSensitivity(sensitivity));

  return (
    <div
      className="mic-meter"
      role="meter"
      aria-label={t('voice.meterLabel')}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={percent}
    >
      <div className="mic-meter__fill" style={{ width: `${percent}%` }} />
      <div className="mic-meter__gate" style={{ left: `${gatePercent}%` }} />
    </div>
  );
}
