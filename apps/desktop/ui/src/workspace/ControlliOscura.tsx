// The controls of "Oscura selezione" in the detection row: the category list and the button.
export function ControlliOscura() {
  return null;
}
