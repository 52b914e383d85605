// The exit gate's banner, under the protected view: why copy, export and the chat are closed.
export function BannerUscita() {
  return null;
}
