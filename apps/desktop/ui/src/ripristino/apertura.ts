// Whether the restore drawer is open. The workspace has one drawer; the action row's button
// opens it with `apriRipristino`, and the drawer closes itself.
import { useSyncExternalStore } from "react";

let aperto = false;
const ascoltatori = new Set<() => void>();

function imposta(valore: boolean) {
  if (aperto === valore) return;
  aperto = valore;
  for (const ascoltatore of [...ascoltatori]) ascoltatore();
}

export const apriRipristino = () => imposta(true);
export const chiudiRipristino = () => imposta(false);

function iscrivi(ascoltatore: () => void) {
  ascoltatori.add(ascoltatore);
  return () => {
    ascoltatori.delete(ascoltatore);
  };
}

export function useRipristinoAperto(): boolean {
  return useSyncExternalStore(iscrivi, () => aperto);
}
