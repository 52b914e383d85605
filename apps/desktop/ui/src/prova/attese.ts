// The tests' waits for what the page shows: the same loaded machine that slows a whole test (see
// testTimeout in vite.config.ts) makes a background step such as the file queue's analysis take
// longer than the library's one second, so a wait gives up only after ten.
import { configure } from "@testing-library/react";

configure({ asyncUtilTimeout: 10_000 });

// The page writes times in the machine's own zone; the tests' records carry instants whose day is
// the same in Italy, but not in every zone of the world (16 December at 10:00 UTC is already the
// 17th in Kiribati), so the tests read them as an Italian machine does.
process.env.TZ = "Europe/Rome";
