// The highlighted view of the original text with the legend of the colour groups, shown while
// findings exist.
export function VistaOriginale() {
  return null;
}
