import { afterEach, describe, expect, it, vi } from "vitest";

import { guidaChiusa, ricordaGuida } from "./guida";

const CHIAVE = "mirvessa.flusso.chiuso";

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe("the guide's stored state", () => {
  it.each([
    [null, false],
    ["1", true],
    ["0", false],
    ["si", false],
  ])("with %j reads closed %s", (valore, chiusa) => {
    if (valore !== null) localStorage.setItem(CHIAVE, valore);
    expect(guidaChiusa()).toBe(chiusa);
  });

  it("closing writes 1 and opening removes the key", () => {
    ricordaGuida(false);
    expect(localStorage.getItem(CHIAVE)).toBe("1");
    ricordaGuida(true);
    expect(localStorage.getItem(CHIAVE)).toBeNull();
  });

  it("a toggle that agrees with the stored state writes nothing", () => {
    localStorage.setItem(CHIAVE, "0");
    const scrittura = vi.spyOn(Storage.prototype, "setItem");
    const rimozione = vi.spyOn(Storage.prototype, "removeItem");
    ricordaGuida(true);
    expect(scrittura).not.toHaveBeenCalled();
    expect(rimozione).not.toHaveBeenCalled();
  });

  it("storage that refuses access counts as open and is not fatal", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("negato");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("negato");
    });
    expect(guidaChiusa()).toBe(false);
    expect(() => ricordaGuida(false)).not.toThrow();
  });
});
