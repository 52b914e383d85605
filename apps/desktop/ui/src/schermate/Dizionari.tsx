import { useT } from "../i18n/I18nProvider";

export function Dizionari() {
  const t = useT();
  return (
    <section className="schermata-dictionaries">
      <h1>{t.nav.dictionaries}</h1>
    </section>
  );
}
