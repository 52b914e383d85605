export function Impostazioni() {
  return (
    <section className="schermata-settings">
      <h1>Impostazioni</h1>
    </section>
  );
}
