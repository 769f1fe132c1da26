import type { ResizeEdge } from '../shell/contract';
import { startResizeDrag } from '../shell/windows';

/** The grips: none at the top, so a resize never moves the top edge. */
const EDGES: readonly [ResizeEdge, string][] = [
  ['West', 'overlay-edge--west'],
  ['East', 'overlay-edge--east'],
  ['South', 'overlay-edge--south'],
  ['SouthWest', 'overlay-edge--south-west'],
  ['SouthEast', 'overlay-edge--south-east'],
];

/** Invisible strips along the sides and bottom; a left press starts the system resize. */
export function ResizeEdges() {
  return EDGES.map(([edge, className]) => (
    <div
      key={edge}
      className={`overlay-edge ${className}`}
      data-edge={edge}
      aria-hidden
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.preventDefault();
        event.stopPropagation();
        void startResizeDrag(edge);
      }}
    />
  ));
}
