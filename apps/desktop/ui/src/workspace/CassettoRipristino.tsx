// The restore drawer, an overlay over the workspace.
export { CassettoCollegato as CassettoRipristino } from "../ripristino/CassettoCollegato";
