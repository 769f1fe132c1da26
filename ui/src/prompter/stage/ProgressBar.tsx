/** How far through the script the band is, as a thin bar under the stage. */
export function ProgressBar({ progress }: { progress: number }) {
  const percent = (Math.min(1, Math.max(0, progress)) * 100).toFixed(2);
  return (
    <div className="stage-progress" aria-hidden>
      <div className="stage-progress__fill" style={{ width: `${percent}%` }} />
    </div>
  );
}
