import type { ReactNode } from 'react';

/** A dark pill over the stage: the lock, the hand taking over and the end of the script. */
export function StageBadge({ place, children }: { place: 'top' | 'top-right' | 'bottom'; children: ReactNode }) {
  return (
    <div className={`stage-badge stage-badge--${place}`} role="status">
      {children}
    </div>
  );
}
