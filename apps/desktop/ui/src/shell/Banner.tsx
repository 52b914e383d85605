import type { ReactNode } from "react";

import { IconaChiudi } from "../icone";

type Props = {
  classe: string;
  testo: ReactNode;
  azioni: ReactNode;
  // The close button's name; closing hides the banner until the frame shows again.
  chiudi: string;
  onChiudi: () => void;
};

// A banner of the frame: its text, its actions, and the close button last.
export function Banner({ classe, testo, azioni, chiudi, onChiudi }: Props) {
  return (
    <div className={`banner ${classe}`} role="status">
      <div className="banner-testo">{testo}</div>
      <div className="banner-azioni">
        {azioni}
        <button type="button" className="banner-chiudi" title={chiudi} aria-label={chiudi} onClick={onChiudi}>
          <IconaChiudi dimensione={14} />
        </button>
      </div>
    </div>
  );
}
