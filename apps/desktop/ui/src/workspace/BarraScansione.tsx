// The scan bar below both panels: the findings counted and the final check in short.
export function BarraScansione() {
  return null;
}
