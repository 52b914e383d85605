import { useT } from "../i18n/I18nProvider";

// The workspace: created once with the root view and only hidden while another view is shown.
export function Workspace() {
  const t = useT();
  return (
    <section className="workspace">
      <h1>{t.nav.workspace}</h1>
    </section>
  );
}
