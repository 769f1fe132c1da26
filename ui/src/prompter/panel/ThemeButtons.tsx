import { APPEARANCE_THEMES, type AppearanceTheme } from '../../app/presets';
import { useTranslation } from '../../i18n';

/** The four colour themes as a two-column grid of toggle buttons; the current one is pressed. */
export function ThemeButtons({ theme, onChange }: { theme: AppearanceTheme; onChange(theme: AppearanceTheme): void }) {
  const { t } = useTranslation();
  return (
    <div className="panel-themes">
      {APPEARANCE_THEMES.map((choice) => (
        <button
          key={choice}
          type="button"
          className="panel-theme"
          aria-pressed={choice === theme}
          onClick={() => onChange(choice)}
        >
          {t(`prompter.panel.theme.${choice}`)}
        </button>
      ))}
    </div>
  );
}
