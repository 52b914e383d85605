import type { ReactNode } from "react";

type Props = {
  premuta: boolean;
  disabilitata?: boolean;
  descrittaDa?: string;
  onPremi: () => void;
  children: ReactNode;
};

// One choice button of the settings screen; the pressed one is the current value.
export function Scelta({ premuta, disabilitata = false, descrittaDa, onPremi, children }: Props) {
  return (
    <button
      type="button"
      className={premuta ? "impostazioni-scelta premuta" : "impostazioni-scelta"}
      aria-pressed={premuta}
      aria-describedby={descrittaDa}
      disabled={disabilitata}
      onClick={onPremi}
    >
      {children}
    </button>
  );
}
