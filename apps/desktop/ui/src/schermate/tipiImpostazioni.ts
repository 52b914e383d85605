// The records the settings' commands answer (retention, re-reading policy, audit log), in a module
// of their own: the command map of the bridge and the settings' sections both read them.

export type Retention = { tipo: "non_scelta" } | { tipo: "giorni"; giorni: number } | { tipo: "mai" };

export type StatoRetention = {
  disponibile: boolean;
  politica: Retention;
  giorni_ammessi: number[];
  giorni_predefiniti: number;
  totale_cancellati: number;
  ultima_esecuzione: number | null;
  ultima_cancellazione: number | null;
};

export type PoliticaRilettura = "sempre" | "quando_serve";

export type StatoRilettura = { disponibile: boolean; politica: PoliticaRilettura; predefinita: PoliticaRilettura };

// One line of the log as the back end read it: the record as written, or {riga_illeggibile: true}.
export type RigaRegistro = Record<string, unknown>;

export type RegistroLetto = {
  righe: RigaRegistro[];
  verifica: { righe: number; integra: boolean; prima_riga_rotta: number | null };
};
