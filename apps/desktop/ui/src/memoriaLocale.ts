// Every key the page keeps in the web engine's local storage goes through here. The storage may
// be missing or refuse access: a read that fails is an absent key, a write that fails is skipped,
// and the screen goes on with the value it holds in memory.

export const CHIAVI = {
  tema: "mirvessa-theme",
  lingua: "mirvessa-ui-language",
  tutorialVisto: "mirvessa.tutorialVisto",
  flussoChiuso: "mirvessa.flusso.chiuso",
  selezioneChat: "mirvessa.chat.selezione",
} as const;

export type Chiave = (typeof CHIAVI)[keyof typeof CHIAVI];

// Dispatched on the window, without payload, once a retention policy was saved.
export const EVENTO_RETENTION_CAMBIATA = "mirvessa:retention-cambiata";

export function leggi(chiave: Chiave): string | null {
  return leggiConEsito(chiave).valore;
}

// Like `leggi`, and also says whether the storage answered at all: the first start is told apart
// from a storage that cannot be read.
export function leggiConEsito(chiave: Chiave): { letta: boolean; valore: string | null } {
  try {
    return { letta: true, valore: window.localStorage.getItem(chiave) };
  } catch {
    return { letta: false, valore: null };
  }
}

// True when the value was stored.
export function scrivi(chiave: Chiave, valore: string): boolean {
  try {
    window.localStorage.setItem(chiave, valore);
    return true;
  } catch {
    // Kept in memory for this run only.
    return false;
  }
}

export function rimuovi(chiave: Chiave): void {
  try {
    window.localStorage.removeItem(chiave);
  } catch {
    // Kept in memory for this run only.
  }
}
