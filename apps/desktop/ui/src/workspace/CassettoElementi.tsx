// The scanned-items drawer, an overlay over the workspace.
export function CassettoElementi() {
  return null;
}
