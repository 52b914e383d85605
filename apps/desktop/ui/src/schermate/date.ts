import type { Lingua } from "../i18n/I18nProvider";

// A local date and time for the interface language; an invalid date reads as the platform writes one.
export function scriviData(data: Date, lingua: Lingua): string {
  if (Number.isNaN(data.getTime())) return String(data);
  return new Intl.DateTimeFormat(lingua === "en" ? "en-GB" : "it-IT", {
    dateStyle: "medium",
    timeStyle: "medium",
  }).format(data);
}
