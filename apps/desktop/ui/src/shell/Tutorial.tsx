type Props = { onChiudi?: () => void };

export function Tutorial({ onChiudi }: Props) {
  return (
    <section className="tutorial">
      <h1>Come funziona</h1>
      {onChiudi && (
        <button type="button" onClick={onChiudi}>
          Inizia a lavorare
        </button>
      )}
    </section>
  );
}
