/** How far through the script the reading line is: a hairline near the bottom. */
export function OverlayProgress({ progress }: { progress: number }) {
  const percent = (Math.min(1, Math.max(0, progress)) * 100).toFixed(2);
  return (
    <div className="overlay-progress" aria-hidden>
      <div className="overlay-progress__fill" style={{ width: `${percent}%` }} />
    </div>
  );
}
