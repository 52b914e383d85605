// The page's line icons, drawn in the current text colour; decorative, hidden from assistive
// technology (every control that shows one has a text or a name of its own).
import type { ReactNode } from "react";
import "./icone.css";

function Icona({
  children,
  dimensione = 16,
  classe,
}: {
  children: ReactNode;
  dimensione?: number;
  classe?: string;
}) {
  return (
    <svg
      className={classe ? `icona ${classe}` : "icona"}
      width={dimensione}
      height={dimensione}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {children}
    </svg>
  );
}

export const IconaCasa = () => (
  <Icona>
    <path d="M3 10.5 12 3l9 7.5" />
    <path d="M5 9.5V21h14V9.5" />
    <path d="M10 21v-6h4v6" />
  </Icona>
);

export const IconaLibro = () => (
  <Icona>
    <path d="M4 4.5A2.5 2.5 0 0 1 6.5 2H20v17H6.5A2.5 2.5 0 0 0 4 21.5z" />
    <path d="M4 21.5A2.5 2.5 0 0 1 6.5 19H20v3H6.5" />
    <path d="M10 2v7l2-1.5L14 9V2" />
  </Icona>
);

export const IconaElenco = () => (
  <Icona>
    <path d="m3 6 1.5 1.5L7 5" />
    <path d="m3 12 1.5 1.5L7 11" />
    <path d="m3 18 1.5 1.5L7 17" />
    <path d="M11 6h10M11 12h10M11 18h10" />
  </Icona>
);

export const IconaSole = () => (
  <Icona>
    <circle cx="12" cy="12" r="4" />
    <path d="M12 2v2M12 20v2M4.9 4.9l1.4 1.4M17.7 17.7l1.4 1.4M2 12h2M20 12h2M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4" />
  </Icona>
);

export const IconaMonitor = () => (
  <Icona>
    <rect x="2" y="3" width="20" height="14" rx="2" />
    <path d="M8 21h8M12 17v4" />
  </Icona>
);

export const IconaLuna = () => (
  <Icona>
    <path d="M21 12.8A9 9 0 1 1 11.2 3a7 7 0 0 0 9.8 9.8z" />
  </Icona>
);

export const IconaUtente = () => (
  <Icona>
    <circle cx="12" cy="8" r="4" />
    <path d="M4 21a8 8 0 0 1 16 0" />
  </Icona>
);

export const IconaGiu = () => (
  <Icona dimensione={12}>
    <path d="m6 9 6 6 6-6" />
  </Icona>
);

export const IconaMinimizza = () => (
  <Icona dimensione={14}>
    <path d="M5 12h14" />
  </Icona>
);

export const IconaMassimizza = () => (
  <Icona dimensione={14}>
    <rect x="5" y="5" width="14" height="14" rx="1" />
  </Icona>
);

export const IconaCopia = () => (
  <Icona>
    <rect x="9" y="9" width="12" height="12" rx="2" />
    <path d="M5 15H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1h10a1 1 0 0 1 1 1v1" />
  </Icona>
);

export const IconaScarica = () => (
  <Icona>
    <path d="M12 3v12M7 10l5 5 5-5M4 21h16" />
  </Icona>
);

export const IconaFileSpuntato = () => (
  <Icona>
    <path d="M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8z" />
    <path d="M14 2v6h6M9 15l2 2 4-4" />
  </Icona>
);

export const IconaRuotaIndietro = () => (
  <Icona>
    <path d="M3 12a9 9 0 1 0 3-6.7L3 8" />
    <path d="M3 3v5h5" />
  </Icona>
);

export const IconaAvviso = () => (
  <Icona>
    <path d="M10.3 3.9 1.8 18a2 2 0 0 0 1.7 3h17a2 2 0 0 0 1.7-3L13.7 3.9a2 2 0 0 0-3.4 0z" />
    <path d="M12 9v4M12 17h.01" />
  </Icona>
);

export const IconaEvidenziatore = () => (
  <Icona>
    <path d="m9 11-6 6v3h9l3-3M22 12l-4.6 4.6a2 2 0 0 1-2.8 0l-5.2-5.2a2 2 0 0 1 0-2.8L14 4" />
  </Icona>
);

const SCUDO = "M12 22s8-4 8-10V5l-8-3-8 3v7c0 6 8 10 8 10z";

export const IconaScudo = () => (
  <Icona>
    <path d={SCUDO} />
  </Icona>
);

export const IconaScudoAvviso = () => (
  <Icona>
    <path d={SCUDO} />
    <path d="M12 8v4M12 16h.01" />
  </Icona>
);

export const IconaScudoSpunta = () => (
  <Icona>
    <path d={SCUDO} />
    <path d="m9 12 2 2 4-4" />
  </Icona>
);

export const IconaFreccia = () => (
  <Icona>
    <path d="m9 18 6-6-6-6" />
  </Icona>
);

export const IconaChiudi = ({ dimensione = 16 }: { dimensione?: number }) => (
  <Icona dimensione={dimensione}>
    <path d="M18 6 6 18M6 6l12 12" />
  </Icona>
);

export const IconaFile = () => (
  <Icona>
    <path d="M15 2H8a2 2 0 0 0-2 2v12a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V7z" />
    <path d="M15 2v5h5M4 8v12a2 2 0 0 0 2 2h10" />
  </Icona>
);

export const IconaCaricamento = () => (
  <Icona classe="icona-gira">
    <path d="M21 12a9 9 0 1 1-6.2-8.6" />
  </Icona>
);

export const IconaSpunta = () => (
  <Icona>
    <path d="M20 6 9 17l-5-5" />
  </Icona>
);

export const IconaCerchioAvviso = () => (
  <Icona>
    <circle cx="12" cy="12" r="10" />
    <path d="M12 8v4M12 16h.01" />
  </Icona>
);

export const IconaCerchioSpunta = () => (
  <Icona>
    <circle cx="12" cy="12" r="10" />
    <path d="m9 12 2 2 4-4" />
  </Icona>
);

export const IconaAnnulla = () => (
  <Icona>
    <path d="M9 14 4 9l5-5" />
    <path d="M4 9h10.5a5.5 5.5 0 0 1 0 11H11" />
  </Icona>
);

export const IconaOcchioBarrato = () => (
  <Icona>
    <path d="M9.9 4.2A10 10 0 0 1 22 12a13 13 0 0 1-1.7 2.7M6.6 6.6A13 13 0 0 0 2 12s3 7 10 7a9.7 9.7 0 0 0 5.4-1.6" />
    <path d="M9.9 9.9a3 3 0 0 0 4.2 4.2M2 2l20 20" />
  </Icona>
);

export const IconaLibroSegnalibro = () => (
  <Icona>
    <path d="M4 19.5V4.5A2.5 2.5 0 0 1 6.5 2H20v20H6.5a2.5 2.5 0 0 1 0-5H20" />
    <path d="M10 2v8l2.5-2 2.5 2V2" />
  </Icona>
);
