import { useLayoutEffect, useRef, type ReactNode } from "react";

import { useT } from "../i18n/I18nProvider";
import type { Vista } from "../viste";
import { BannerAggiornamento } from "./BannerAggiornamento";
import { BannerRetention } from "./BannerRetention";
import { BarraSuperiore } from "./BarraSuperiore";
import { IconaCasa, IconaElenco, IconaLibro } from "../icone";

type Props = { activeView: Vista; onNavigate: (vista: Vista) => void; children: ReactNode };

const VOCI: { vista: Vista; chiave: "workspace" | "dictionaries" | "vocabulary"; icona: () => ReactNode }[] = [
  { vista: "workspace", chiave: "workspace", icona: IconaCasa },
  { vista: "dictionaries", chiave: "dictionaries", icona: IconaLibro },
  { vista: "vocabulary", chiave: "vocabulary", icona: IconaElenco },
];

// The window's frame: the top bar, the sidebar with the documents slot, and the content area with
// the two banners above the screen. Only the content area and the documents slot scroll.
export function Shell({ activeView, onNavigate, children }: Props) {
  const t = useT();
  // The content area is one scroller for every screen: a screen chosen anew starts at its top, and
  // the workspace, which lives on while hidden, comes back where it was left.
  const contenuto = useRef<HTMLElement>(null);
  const scorrimentoWorkspace = useRef(0);
  const vistaPrima = useRef(activeView);
  useLayoutEffect(() => {
    const c = contenuto.current;
    if (c === null || vistaPrima.current === activeView) return;
    if (vistaPrima.current === "workspace") scorrimentoWorkspace.current = c.scrollTop;
    vistaPrima.current = activeView;
    c.scrollTop = activeView === "workspace" ? scorrimentoWorkspace.current : 0;
  }, [activeView]);
  return (
    <div className="shell">
      <BarraSuperiore onNavigate={onNavigate} />
      <nav className="sidebar">
        <div className="sidebar-voci">
          {VOCI.map(({ vista, chiave, icona: Icona }) => (
            <button
              key={vista}
              type="button"
              className={vista === activeView ? "voce-nav attiva" : "voce-nav"}
              aria-current={vista === activeView ? "page" : undefined}
              onClick={() => onNavigate(vista)}
            >
              <Icona />
              {t.nav[chiave]}
            </button>
          ))}
        </div>
        {/* The workspace renders the stored documents into this slot once it is shown. */}
        <div id="sidebar-documenti" hidden={activeView !== "workspace"} />
        <div className="sidebar-piede">
          <span className="punto-verde" aria-hidden="true" />
          {t.nav.allFeaturesActive}
        </div>
      </nav>
      <main ref={contenuto} className="shell-content" data-vista={activeView}>
        <BannerAggiornamento />
        <BannerRetention onVaiAlleImpostazioni={() => onNavigate("settings")} />
        {children}
      </main>
    </div>
  );
}
