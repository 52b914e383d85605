import type { ReactNode } from "react";

// The frame's line icons, drawn in the current text colour.
function Icona({ children, dimensione = 16 }: { children: ReactNode; dimensione?: number }) {
  return (
    <svg
      className="icona"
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

export const IconaChiudi = ({ dimensione = 14 }: { dimensione?: number }) => (
  <Icona dimensione={dimensione}>
    <path d="M6 6l12 12M18 6 6 18" />
  </Icona>
);

export const IconaScarica = () => (
  <Icona>
    <path d="M12 3v12" />
    <path d="m7 10 5 5 5-5" />
    <path d="M5 21h14" />
  </Icona>
);
