interface ReadingLineProps {
  readingLinePct: number;
  lineH: number;
  /** Visibility (0 to 1) kept by the text above the band. */
  dim: number;
  background: string;
  text: string;
}

/** The dimmed part already read, the faint band at the reading line and its two arrows. */
export function ReadingLine({ readingLinePct, lineH, dim, background, text }: ReadingLineProps) {
  const bandTop = `calc(${readingLinePct}% - ${lineH / 2}px)`;
  return (
    <>
      <div className="stage-dim" style={{ height: bandTop, background, opacity: 1 - dim }} />
      <div className="stage-band" style={{ top: bandTop, height: lineH, background: text }} />
      <div className="stage-arrow stage-arrow--left" style={{ top: `${readingLinePct}%` }} />
      <div className="stage-arrow stage-arrow--right" style={{ top: `${readingLinePct}%` }} />
    </>
  );
}
