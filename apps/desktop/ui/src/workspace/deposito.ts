// A small store for a reducer: it holds the current state, applies each action to it at once and
// tells its listeners when the state became another object. Read by React through
// `useSyncExternalStore`; the main thread only.

export type Deposito<S, A> = {
  leggi(): S;
  invia(azione: A): void;
  // Returns the function that stops listening.
  ascolta(ascoltatore: () => void): () => void;
};

export function creaDeposito<S, A>(riduttore: (stato: S, azione: A) => S, iniziale: S): Deposito<S, A> {
  let stato = iniziale;
  const ascoltatori = new Set<() => void>();
  return {
    leggi: () => stato,
    invia(azione) {
      const dopo = riduttore(stato, azione);
      if (dopo === stato) return;
      stato = dopo;
      // A listener added or removed while they are told takes effect from the next change.
      for (const ascoltatore of [...ascoltatori]) ascoltatore();
    },
    ascolta(ascoltatore) {
      ascoltatori.add(ascoltatore);
      return () => {
        ascoltatori.delete(ascoltatore);
      };
    },
  };
}

// The same keys with the same values, compared with Object.is: for a selector that builds an
// object of several fields.
export function stessiCampi<T extends object>(a: T, b: T): boolean {
  if (Object.is(a, b)) return true;
  const chiavi = Object.keys(a);
  if (chiavi.length !== Object.keys(b).length) return false;
  return chiavi.every(
    (k) => Object.prototype.hasOwnProperty.call(b, k) && Object.is((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k]),
  );
}
