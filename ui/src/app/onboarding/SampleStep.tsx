import { useTranslation } from '../../i18n';

export function SampleStep() {
  const { t } = useTranslation();
  return (
    <>
      <h3 className="guide__heading">{t('onboarding.sampleTitle')}</h3>
      <p className="guide__hint">{t('onboarding.sampleHint')}</p>
    </>
  );
}
