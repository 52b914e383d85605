import { useT } from "../i18n/I18nProvider";

export function Vocabolario() {
  const t = useT();
  return (
    <section className="schermata-vocabulary">
      <h1>{t.nav.vocabulary}</h1>
    </section>
  );
}
