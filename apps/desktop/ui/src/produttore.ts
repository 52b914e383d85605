// The vendor's web site: its home page is the wordmark's tooltip and opens from it; the privacy
// page is its path "/privacy".
export const SITO_DEL_PRODUTTORE = "https://mirvessa.it";
export const PAGINA_PRIVACY = `${SITO_DEL_PRODUTTORE}/privacy`;
