// Workspace states for the tests, written as the changes that make them from the initial state.
import { cambia, statoIniziale, type CambioWorkspace, type StatoWorkspace } from "../workspace/stato";

// The changes one after the other, slice by slice: a later field wins.
export function unisci(...cambi: CambioWorkspace[]): CambioWorkspace {
  const unito: Record<string, Record<string, unknown>> = {};
  for (const cambio of cambi) {
    for (const [fetta, campi] of Object.entries(cambio)) unito[fetta] = { ...unito[fetta], ...campi };
  }
  return unito as CambioWorkspace;
}

export function statoCon(...cambi: CambioWorkspace[]): StatoWorkspace {
  return cambi.reduce(cambia, statoIniziale);
}
