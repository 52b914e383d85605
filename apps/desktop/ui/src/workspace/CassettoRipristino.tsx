// The restore drawer, an overlay over the workspace.
export function CassettoRipristino() {
  return null;
}
