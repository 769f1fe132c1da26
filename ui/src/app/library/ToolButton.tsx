import type { LucideIcon } from 'lucide-react';

export interface ToolButtonProps {
  icon: LucideIcon;
  label: string;
  onClick(): void;
}

/** An icon button of a tool bar; its label is its name and its tooltip. */
export function ToolButton({ icon: Icon, label, onClick }: ToolButtonProps) {
  return (
    <button type="button" className="btn btn--ghost btn--icon" aria-label={label} title={label} onClick={onClick}>
      <Icon size={18} aria-hidden />
    </button>
  );
}
