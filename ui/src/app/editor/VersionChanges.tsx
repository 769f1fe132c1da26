import { useMemo } from 'react';

import { currentLanguage, useTranslation } from '../../i18n';
import { versionDiff } from './versionDiff';

export interface VersionChangesProps {
  current: string;
  version: string;
}

/** A version against the current text: each stretch of lines that differs, what restoring would bring back and take away. */
export function VersionChanges({ current, version }: VersionChangesProps) {
  const { t } = useTranslation();
  const diff = useMemo(() => versionDiff(current, version), [current, version]);
  if (diff === null) return <p className="versions__summary">{t('versions.tooManyLines')}</p>;
  if (diff.hunks.length === 0) return <p className="versions__summary">{t('versions.sameAsCurrent')}</p>;
  const count = new Intl.NumberFormat(currentLanguage());
  return (
    <div className="versions__changes selectable" tabIndex={0}>
      <p className="versions__summary">
        {t('versions.linesHere', { count: diff.added, n: count.format(diff.added) })},{' '}
        {t('versions.linesCurrent', { count: diff.removed, n: count.format(diff.removed) })}
      </p>
      {diff.hunks.map((hunk) => (
        <section key={`${hunk.line}-${hunk.onlyCurrent.length}`} className="versions__hunk">
          <h4 className="versions__line">{t('versions.line', { n: count.format(hunk.line) })}</h4>
          {hunk.onlyCurrent.map((line, index) => (
            <p key={`c${index}`} className="versions__diff-line versions__diff-line--current" title={t('versions.onlyCurrent')}>
              <span aria-label={t('versions.onlyCurrent')}>−</span> {line}
            </p>
          ))}
          {hunk.onlyVersion.map((line, index) => (
            <p key={`v${index}`} className="versions__diff-line versions__diff-line--version" title={t('versions.onlyHere')}>
              <span aria-label={t('versions.onlyHere')}>+</span> {line}
            </p>
          ))}
        </section>
      ))}
      {diff.more > 0 && <p className="versions__summary">{t('versions.moreChanges', { count: diff.more })}</p>}
    </div>
  );
}
