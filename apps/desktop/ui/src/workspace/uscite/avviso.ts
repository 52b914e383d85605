import { useCallback, useEffect, useRef } from "react";

// Shows a transient notice through `imposta`: a new notice replaces the one shown, and a
// notice's timer clears the line only while that notice is still the one shown, so a notice
// that replaced another keeps its own full time.
export function useAvvisoTemporaneo(imposta: (testo: string | null) => void): (testo: string, durataMs: number) => void {
  const ultimo = useRef(0);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );
  return useCallback(
    (testo: string, durataMs: number) => {
      const questo = ++ultimo.current;
      if (timer.current !== null) clearTimeout(timer.current);
      imposta(testo);
      timer.current = setTimeout(() => {
        if (ultimo.current === questo) imposta(null);
      }, durataMs);
    },
    [imposta],
  );
}
