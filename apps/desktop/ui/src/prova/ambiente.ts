import { cleanup } from "@testing-library/react";
import { afterEach, beforeEach, vi, type MockInstance } from "vitest";

// Around every test of the file that calls it: the console's errors kept off the output (and kept
// in `errori` for the test to look at); afterwards what the test rendered unmounted, real timers
// back, every mock restored and the fake bridge taken away.
export function ambienteDiProva(): { errori: MockInstance<typeof console.error> } {
  const ambiente = {} as { errori: MockInstance<typeof console.error> };
  beforeEach(() => {
    ambiente.errori = vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.restoreAllMocks();
    delete window.webkit;
  });
  return ambiente;
}
