// The parts of a file that the intake did not read, from the coverage record of a loaded document.

export type Lacuna = { tipo: string; dove: string; motivo: string };

export type Copertura = { esito: "completa" } | { esito: "parziale"; lacune?: Lacuna[] | null } | { esito: string };

export function lacuneDi(copertura: Copertura | null | undefined): Lacuna[] {
  if (!copertura || copertura.esito !== "parziale") return [];
  const lacune = (copertura as { lacune?: Lacuna[] | null }).lacune;
  return Array.isArray(lacune) ? lacune : [];
}
