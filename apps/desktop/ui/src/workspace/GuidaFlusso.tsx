// The guide "Cosa fare adesso", shown once a protected text exists.
export function GuidaFlusso() {
  return null;
}
