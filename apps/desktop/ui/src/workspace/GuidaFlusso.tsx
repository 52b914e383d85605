// The guide "Cosa fare adesso", shown once a protected text exists.
export { GuidaFlusso } from "../flusso/GuidaFlusso";
