import { Mic } from 'lucide-react';

import { useTranslation } from '../../i18n';
import { VoiceSettingsBlock } from '../../prompter/voiceSettings/VoiceSettingsBlock';

/** The microphone choice with its test running at once; leaving the step ends the test. */
export function MicrophoneStep() {
  const { t } = useTranslation();
  return (
    <>
      <h3 className="guide__heading guide__heading--icon">
        <Mic size={20} aria-hidden />
        {t('onboarding.micTitle')}
      </h3>
      <p className="guide__hint">{t('onboarding.micHint')}</p>
      <VoiceSettingsBlock testable autoTest />
      <p className="guide__hint guide__hint--small">{t('onboarding.micPrivacy')}</p>
    </>
  );
}
