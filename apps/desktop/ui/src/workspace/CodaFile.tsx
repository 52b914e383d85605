// The file queue: the files picked or dropped, the one open and those analysed in the background.
export function CodaFile() {
  return null;
}
