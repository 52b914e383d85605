import type { Lingua } from "./i18n/I18nProvider";

// Dates are written in the interface's language, whatever the system's locale: Italian the Italian
// way ("17 dic 2026, 15:53"), English the British way ("17 Dec 2026, 15:53").
const LOCALE: Record<Lingua, string> = { it: "it-IT", en: "en-GB" };

// A local date and time with seconds, for a log; an invalid date reads as the platform writes one.
export function scriviData(data: Date, lingua: Lingua): string {
  if (Number.isNaN(data.getTime())) return String(data);
  return new Intl.DateTimeFormat(LOCALE[lingua], {
    dateStyle: "medium",
    timeStyle: "medium",
  }).format(data);
}

// A local date and time to the minute, for a list.
export function scriviDataBreve(data: Date, lingua: Lingua): string {
  if (Number.isNaN(data.getTime())) return String(data);
  return new Intl.DateTimeFormat(LOCALE[lingua], { dateStyle: "medium", timeStyle: "short" }).format(data);
}
