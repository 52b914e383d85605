// Whether the "what to do next" guide is closed, kept across runs in the web engine's storage.
import { CHIAVI, leggi, rimuovi, scrivi } from "../memoriaLocale";

// "1" means closed; a missing key, any other value or unreadable storage means open.
export function guidaChiusa(): boolean {
  return leggi(CHIAVI.flussoChiuso) === "1";
}

// Stores a toggle only when it differs from what is stored.
export function ricordaGuida(aperta: boolean): void {
  if (aperta === !guidaChiusa()) return;
  if (aperta) rimuovi(CHIAVI.flussoChiuso);
  else scrivi(CHIAVI.flussoChiuso, "1");
}
