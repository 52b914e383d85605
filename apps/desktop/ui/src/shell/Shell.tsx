import type { ReactNode } from "react";

import logo from "../assets/logo.png";
import { useT } from "../i18n/I18nProvider";
import type { Vista } from "../viste";

type Props = { activeView: Vista; onNavigate: (vista: Vista) => void; children: ReactNode };

const VOCI: { vista: Vista; chiave: "workspace" | "dictionaries" | "vocabulary" }[] = [
  { vista: "workspace", chiave: "workspace" },
  { vista: "dictionaries", chiave: "dictionaries" },
  { vista: "vocabulary", chiave: "vocabulary" },
];

// The window's frame: the top bar, the sidebar with the documents slot, the content area.
export function Shell({ activeView, onNavigate, children }: Props) {
  const t = useT();
  return (
    <div className="shell">
      <header className="top-bar">
        <img src={logo} alt="" width={22} height={22} />
        <span className="wordmark">Mirvessa</span>
        <span className="tagline">{t.shell.subtitle}</span>
      </header>
      <nav className="sidebar">
        {VOCI.map(({ vista, chiave }) => (
          <button
            key={vista}
            type="button"
            className={vista === activeView ? "voce-nav attiva" : "voce-nav"}
            onClick={() => onNavigate(vista)}
          >
            {t.nav[chiave]}
          </button>
        ))}
        <div id="sidebar-documenti" hidden={activeView !== "workspace"} />
      </nav>
      <main className="shell-content">{children}</main>
    </div>
  );
}
