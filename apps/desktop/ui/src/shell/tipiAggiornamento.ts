// The record the update check answers, in a module of its own: the command map of the bridge and
// the update banner both read it.

// What the update check answers; only an offer with `disponibile` true is shown.
export type EsitoControllo = {
  disponibile: boolean;
  versione: string;
  note: string;
  dimensione: number;
  motivo?: string;
};
