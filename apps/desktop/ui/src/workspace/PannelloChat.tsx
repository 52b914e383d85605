// The chat panel of the "Chat AI" tab; created afresh whenever the session changes.
export function PannelloChat() {
  return null;
}
