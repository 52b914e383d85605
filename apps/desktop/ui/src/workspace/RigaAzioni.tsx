// The action row at the end of the first tab: copy, export, attestation and restore.
export function RigaAzioni() {
  return null;
}
