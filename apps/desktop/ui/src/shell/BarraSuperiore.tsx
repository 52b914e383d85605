import { useEffect, useState, type MouseEvent, type ReactNode } from "react";

import logo from "../assets/logo.png";
import { invoke } from "../bridge/invoke";
import { apriUrl, finestra } from "../bridge/shell";
import { useI18n, type Lingua } from "../i18n/I18nProvider";
import { useMarchio } from "../marchio/MarchioProvider";
import { SITO_DEL_PRODUTTORE } from "../produttore";
import { useTheme, type PreferenzaTema } from "../tema/ThemeProvider";
import type { Vista } from "../viste";
import {
  IconaChiudi,
  IconaGiu,
  IconaLuna,
  IconaMassimizza,
  IconaMinimizza,
  IconaMonitor,
  IconaSole,
  IconaUtente,
} from "../icone";

// The names of the two languages are the same in both catalogues.
const LINGUE: { lingua: Lingua; nome: string }[] = [
  { lingua: "it", nome: "Italiano (IT)" },
  { lingua: "en", nome: "English (EN)" },
];

type Menu = "lingua" | "utente" | null;

function ignora(): void {
  // A window service that does not answer changes nothing on the page.
}

function Marchio() {
  const { marchio, personalizzato } = useMarchio();
  if (personalizzato) {
    return (
      <span className="marchio-personalizzato" title={marchio.name}>
        {marchio.logo && <img className="logo-marchio" src={marchio.logo} alt="" />}
        <span className="wordmark">{marchio.name}</span>
      </span>
    );
  }
  return (
    <button
      type="button"
      className="wordmark-pulsante"
      title={SITO_DEL_PRODUTTORE}
      onClick={() => apriUrl(SITO_DEL_PRODUTTORE).catch(ignora)}
    >
      <img className="logo-prodotto" src={logo} alt="" width={22} height={22} />
      <span className="wordmark">
        Mirves<span className="wordmark-accento">sa</span>
      </span>
    </button>
  );
}

// The number of loaded dictionaries, read once; null until it is known or when it cannot be read.
function useNumeroDizionari(): number | null {
  const [numero, impostaNumero] = useState<number | null>(null);
  useEffect(() => {
    let attivo = true;
    invoke("list_dictionaries").then(
      (elenco) => {
        if (attivo && Array.isArray(elenco)) impostaNumero(elenco.length);
      },
      () => {},
    );
    return () => {
      attivo = false;
    };
  }, []);
  return numero;
}

type Props = { onNavigate: (vista: Vista) => void };

// The window's own title bar: its bare surface moves the window, a double press maximises it.
export function BarraSuperiore({ onNavigate }: Props) {
  const { t, uiLanguage, setUiLanguage } = useI18n();
  const { preference, setPreference } = useTheme();
  const [menu, impostaMenu] = useState<Menu>(null);
  const dizionari = useNumeroDizionari();

  const premuta = (evento: MouseEvent<HTMLElement>) => {
    if (evento.target !== evento.currentTarget || evento.button !== 0) return;
    if (evento.detail >= 2) finestra.alternaMassimizzata().catch(ignora);
    else finestra.iniziaTrascinamento().catch(ignora);
  };
  const alterna = (quale: Exclude<Menu, null>) => impostaMenu((aperto) => (aperto === quale ? null : quale));
  const chiudiMenu = () => impostaMenu(null);
  const vai = (vista: Vista) => {
    chiudiMenu();
    onNavigate(vista);
  };

  const temi: { preferenza: PreferenzaTema; titolo: string; icona: ReactNode }[] = [
    { preferenza: "light", titolo: t.shell.themeLight, icona: <IconaSole /> },
    { preferenza: "auto", titolo: t.shell.themeAuto, icona: <IconaMonitor /> },
    { preferenza: "dark", titolo: t.shell.themeDark, icona: <IconaLuna /> },
  ];
  const linguaCorrente = LINGUE.find((voce) => voce.lingua === uiLanguage) ?? LINGUE[0];

  return (
    <header className="top-bar" onMouseDown={premuta}>
      <div className="top-bar-sinistra">
        <Marchio />
        <span className="tagline">{t.shell.subtitle}</span>
      </div>
      <div className="top-bar-destra">
        <div className="menu-contenitore">
          <button
            type="button"
            className="pulsante-lingua"
            aria-haspopup="menu"
            aria-expanded={menu === "lingua"}
            onClick={() => alterna("lingua")}
          >
            <span aria-hidden="true">🌐</span> {linguaCorrente.nome} <span aria-hidden="true">▼</span>
          </button>
          {menu === "lingua" && (
            <div className="menu menu-lingua" role="menu">
              {LINGUE.map(({ lingua, nome }) => (
                <button
                  key={lingua}
                  type="button"
                  role="menuitemradio"
                  aria-checked={lingua === uiLanguage}
                  className={lingua === uiLanguage ? "voce-menu corrente" : "voce-menu"}
                  onClick={() => {
                    setUiLanguage(lingua);
                    chiudiMenu();
                  }}
                >
                  {nome}
                </button>
              ))}
            </div>
          )}
        </div>

        <button
          type="button"
          className="pulsante-glossario"
          title={t.nav.dictionaries}
          onClick={() => onNavigate("dictionaries")}
        >
          {t.shell.glossary}
          {dizionari !== null && <span className="badge-dizionari">{dizionari}</span>}
        </button>

        <div className="selettore-tema" role="group">
          {temi.map(({ preferenza, titolo, icona }) => (
            <button
              key={preferenza}
              type="button"
              title={titolo}
              aria-label={titolo}
              aria-pressed={preferenza === preference}
              className={preferenza === preference ? "tema-scelto" : undefined}
              onClick={() => setPreference(preferenza)}
            >
              {icona}
            </button>
          ))}
        </div>

        <span className="pillola-stato">
          <span className="punto-verde" aria-hidden="true" />
          {t.shell.systemProtected}
        </span>

        <div className="menu-contenitore">
          <button
            type="button"
            className="pulsante-utente"
            aria-label={t.shell.userMenu}
            title={t.shell.userMenu}
            aria-haspopup="menu"
            aria-expanded={menu === "utente"}
            onClick={() => alterna("utente")}
          >
            <IconaUtente />
            <IconaGiu />
          </button>
          {menu === "utente" && (
            <div className="menu menu-utente" role="menu">
              <button type="button" role="menuitem" className="voce-menu" onClick={() => vai("tutorial")}>
                {t.shell.tutorial}
              </button>
              <button type="button" role="menuitem" className="voce-menu" onClick={() => vai("settings")}>
                {t.shell.settings}
              </button>
              <button type="button" role="menuitem" className="voce-menu" onClick={() => vai("privacy")}>
                {t.shell.privacy}
              </button>
              <hr className="separatore-menu" />
              <button type="button" role="menuitem" className="voce-menu pericolo" onClick={chiudiMenu}>
                {t.shell.logout}
              </button>
            </div>
          )}
        </div>

        <div className="pulsanti-finestra">
          <button
            type="button"
            aria-label={t.shell.minimize}
            title={t.shell.minimize}
            onClick={() => finestra.minimizza().catch(ignora)}
          >
            <IconaMinimizza />
          </button>
          <button
            type="button"
            aria-label={t.shell.maximize}
            title={t.shell.maximize}
            onClick={() => finestra.alternaMassimizzata().catch(ignora)}
          >
            <IconaMassimizza />
          </button>
          <button
            type="button"
            className="chiudi-finestra"
            aria-label={t.shell.close}
            title={t.shell.close}
            onClick={() => finestra.chiudi().catch(ignora)}
          >
            <IconaChiudi dimensione={14} />
          </button>
        </div>
      </div>
      {menu !== null && <div className="strato-menu" data-testid="strato-menu" onClick={chiudiMenu} />}
    </header>
  );
}
